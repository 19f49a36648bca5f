/*
 * Keeps the list of drawing families and writes their images to disk. Each family object adds a
 * name and a draw function to one shared list; the function is later handed a writer, which saves
 * below its root and tallies successes and failures.
 */
#include "artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <cstdio>

namespace artwork {

writer::writer(QString root) : root_(std::move(root)) {}

bool writer::save(const QString& relative_path, const QImage& image, const char* format)
{
    const QString path = QDir(root_).filePath(relative_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (!argb.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures_;
        // A failed image is counted but left out of written_, and the run can go on.
        return false;
    }
    written_ << relative_path;
    return true;
}

std::vector<family_entry>& families()
{
    // Built on the first call, so static family objects in other source files can register in
    // whatever order they are initialised.
    static std::vector<family_entry> list;
    return list;
}

family::family(const char* name, draw_function draw)
{
    families().push_back({QString::fromLatin1(name), std::move(draw)});
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and drawings leave parts of it unpainted.
    image.fill(Qt::transparent);
    return image;
}

QFont sans_font(int pixel_size, bool bold)
{
    static const QString family = [] {
        const char* folder = "/usr/share/fonts/truetype/freefont/";
        const int regular = QFontDatabase::addApplicationFont(QString::fromLatin1(folder) + "FreeSans.ttf");
        QFontDatabase::addApplicationFont(QString::fromLatin1(folder) + "FreeSansBold.ttf");
        const QStringList names = QFontDatabase::applicationFontFamilies(regular);
        // A font that failed to load has id -1 and yields no names.
        return names.isEmpty() ? QStringLiteral("Sans Serif") : names.first();
    }();
    QFont font(family);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace artwork
