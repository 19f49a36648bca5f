/*
 * Gathers the paths to delete with a photo: the photo and its brush path go in unchecked, followed
 * by result files found on disk by exact name.
 */
#include "workflow/delete_list.h"
#include <QDir>
#include <QFileInfo>
#include <QSet>

QStringList results_of_stem(const QString& stem, const QString& background_name)
{
    const QFileInfo stem_info(stem);
    const QString base = stem_info.fileName();
    if (base.isEmpty() || stem.endsWith('/'))
        return {};
    QStringList parts = {QString(), "_white_background", "_black_background", "_transparent_background"};
    if (!background_name.isEmpty())
        parts << "_" + background_name;
    QSet<QString> names;
    // Stem "out/IMG_1" with background "Beach" gives twenty names, "img_1.png" to
    // "img_1_beach.bmp".
    for (const QString& part : parts)
        for (const char* extension : {".png", ".tif", ".jpg", ".bmp"})
            names.insert((base + part + extension).toLower());

    QDir dir(stem_info.absolutePath());
    dir.setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    QStringList found;
    // Listing the folder returns names as spelled on disk, so "IMG_1.PNG" is found on
    // case-sensitive systems too.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (info.isFile() && !info.isSymLink() && names.contains(info.fileName().toLower()))
            found << info.absoluteFilePath();
    return found;
}

QStringList deletion_list(const QString& photo, const QString& stem, const QString& background_name)
{
    const QFileInfo info(photo);
    // Only the last suffix is replaced: "a.b.jpg" gives "a.b.brush".
    QStringList list = {photo, info.absolutePath() + "/" + info.completeBaseName() + ".brush"};
    // A result may be the photo itself; this exact comparison recognises it only if photo is an
    // absolute path.
    for (const QString& result : results_of_stem(stem, background_name))
        if (!list.contains(result))
            list << result;
    return list;
}
