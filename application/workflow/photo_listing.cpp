#include "workflow/photo_listing.h"
#include <QDir>
#include <algorithm>

QStringList list_photo_folder(const QString& folder)
{
    static const QStringList patterns = {
        "*.png", "*.jpg", "*.jpeg", "*.jif", "*.jfif", "*.jfi", "*.jpe", "*.gif", "*.bmp", "*.tif", "*.tiff", "*.psd",
        "*.tga", "*.targa", "*.jp2", "*.j2k", "*.j2c", "*.ico", "*.hdr", "*.cut", "*.dds", "*.exr", "*.g3", "*.iff",
        "*.lbm", "*.jng", "*.jxr", "*.wdp", "*.hdp", "*.koa", "*.mng", "*.pbm", "*.pcd", "*.pcx", "*.pfm", "*.pgm",
        "*.pct", "*.pict", "*.pic", "*.ppm", "*.ras", "*.sgi", "*.wap", "*.wbmp", "*.wbm", "*.webp", "*.xbm", "*.xpm"};
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    dir.setNameFilters(patterns);
    QStringList paths;
    for (const QFileInfo& info : dir.entryInfoList()) {
        if (info.suffix().toLower() == QLatin1String("brush"))
            continue;
        paths << info.absoluteFilePath();
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

QString photo_after(const QStringList& listing, const QString& current, const QString& folder)
{
    if (listing.isEmpty())
        return folder;
    const int at = listing.indexOf(current);
    if (at < 0 || at + 1 >= listing.size())
        return listing.front();
    return listing[at + 1];
}
