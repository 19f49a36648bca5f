#pragma once
// The one place where the golden-output program reaches into the window.
// Everything else in the program speaks to this class; when the window's
// state moves to other owners, only golden_window.cpp follows it.
#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <memory>

class MainWindow;
class QWidget;

class golden_window {
public:
    golden_window();
    ~golden_window();
    golden_window(const golden_window&) = delete;
    golden_window& operator=(const golden_window&) = delete;

    QWidget& widget();

    // Opens the photo as the window opens any file (with its brush file when
    // there is one) and waits for the keyed refresh; false when it never came.
    bool open_photo(const QString& path);
    void key_green();
    // Output folder and the save panel's "keep original size".
    void set_output_folder(const QString& folder);
    void keep_original_size();
    // The background panel's type buttons: 0 transparent, 1 white, 2 black, 3 picture.
    static constexpr int background_types = 4;
    void background_type(int type);
    bool load_background(const QString& path);
    // A theme tile of the two files, added to the strip and applied.
    bool apply_theme(const QString& background, const QString& look);
    // The header bar's view modes.
    static constexpr int view_modes = 5;
    void view_mode(int mode);
    // The main view's scene as it is shown, at the scene's own size.
    QImage view_image();
    // The save panel's save of the current photo; waits until it ended.
    bool save();
    // The folder batch with the current settings; waits until it ended.
    bool save_folder();

    // Edits, as the panels and view tools make them.
    void brush_stroke(const QRectF& area, unsigned char value); // area in fractions of the photo
    void polygon(const QPolygonF& points, bool add);            // points in fractions of the photo
    void stain_removal(int dust, int holes);
    void crop(const QRectF& area); // fractions of the photo
    void rotation(int thousandths_of_degree);
    bool look(const QString& cube_path, int strength_thousandths);
    void shadow(bool on, const QString& intensity, const QString& blur, const QString& offset);
    void enlarge_blur(const QString& enlarge, const QString& blur);
    void recover_colors(int value);
    void desaturate_key(int value);
    void refresh();
    // Runs what the window would run on its own shortly (the exact subject
    // box, the refresh it posts), so what is shown no longer depends on timers.
    void settle();

    // Brush files.
    bool save_brush(const QString& path);
    bool load_brush(const QString& path);

private:
    std::unique_ptr<MainWindow> window_;
};
