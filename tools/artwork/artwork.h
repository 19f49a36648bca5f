#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <vector>

// The artwork generator's shared pieces. Each widget family lives in its own
// source file and registers one drawing function with a static
// artwork::family object; main() runs them all (or those named on the
// command line) and writes their PNGs below the output root.
namespace artwork {

// Collects the images of one run; paths are relative to the output root,
// e.g. "gui/button/dark_normal.png".
class writer {
public:
    explicit writer(QString root);
    // Writes a 32-bit PNG (or another format Qt writes, such as "ICO");
    // returns false (and reports it) when writing fails.
    bool save(const QString& relative_path, const QImage& image, const char* format = "PNG");
    const QStringList& written() const { return written_; }
    int failures() const { return failures_; }

private:
    QString root_;
    QStringList written_;
    int failures_ = 0;
};

using draw_function = std::function<void(writer&)>;

struct family_entry {
    QString name;
    draw_function draw;
};
std::vector<family_entry>& families();

// Registers a family from a static object in its source file.
struct family {
    family(const char* name, draw_function draw);
};

// A transparent ARGB32 canvas of the given size.
QImage canvas(int width, int height);

// The dark theme's colours, shared by the drawings.
namespace colors {
inline QColor background() { return QColor(47, 47, 47); }
inline QColor text() { return QColor(198, 213, 210); }
inline QColor border() { return QColor(99, 99, 99); }
inline QColor hover_text() { return QColor(240, 240, 240); }
inline QColor field() { return QColor(38, 38, 38); }
} // namespace colors

// The icons' two tints: white for the shapes that a button re-tints, and the
// grey of a two-colour icon's fixed part (the buttons' normal tint).
const QColor icon_white(255, 255, 255);
const QColor icon_grey(0x81, 0x88, 0x85);

// A painter on `image` with antialiasing on, as the icons are drawn.
struct smooth_painter : QPainter {
    explicit smooth_painter(QImage* image) : QPainter(image) { setRenderHint(QPainter::Antialiasing); }
};

// FreeSans from the system's font folder (fonts-freefont-ttf), so that text in
// the artwork does not depend on the desktop's fonts; falls back to the
// default sans font when the files are missing.
QFont sans_font(int pixel_size, bool bold);

} // namespace artwork
