/*
 * Builds and checks output names by working on path texts; no file is opened or created here.
 * output_folder_path gives the folder its closing "/", which output_stem relies on when it joins
 * folder, base name and postfix by plain appending. output_postfix_problem belongs before that
 * step and lies_in_folder after it, as a base name can still lead elsewhere.
 */
#include "workflow/output_naming.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <numeric>

const char* const default_output_postfix = "_mv";

QString output_folder_path(const QString& folder, const QString& fallback)
{
    const QString chosen = folder.isEmpty() ? fallback : folder;
    QString path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    // cleanPath drops a closing "/" except for the root, so "/a/b/../c/" becomes "/a/c/" and "/"
    // stays "/".
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

QString file_base_name(const QString& path)
{
    // The dot is searched in the name alone, so "/p.d/photo" gives "photo"; "a.b.jpg" gives "a.b"
    // and ".jpg" an empty text.
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QString output_postfix_problem(const QString& postfix)
{
    if (postfix.contains('/'))
        return QCoreApplication::translate("output_naming", "The output postfix must not contain \"/\".");
    if (postfix.contains(".."))
        return QCoreApplication::translate("output_naming", "The output postfix must not contain \"..\".");
    // The line and paragraph separators have Unicode categories of their own, so the two category
    // tests do not cover them.
    for (const QChar c : postfix)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QCoreApplication::translate("output_naming",
                                               "The output postfix must not contain control characters.");
    return QString();
}

QString output_stem(const QString& folder, const QString& photo_path, const QString& postfix)
{
    if (photo_path.isEmpty())
        return folder;
    return folder + file_base_name(photo_path) + postfix;
}

bool lies_in_folder(const QString& name, const QString& folder)
{
    const QString clean_folder = QDir::cleanPath(folder);
    const QString parent = QFileInfo(QDir::cleanPath(name)).absolutePath();
    // The file name is taken from the uncleaned text: cleaning "/out/" gives "/out", which would
    // seem to name a file "out".
    return !QFileInfo(name).fileName().isEmpty() && parent == clean_folder;
}

QString keep_original_size_caption(int width, int height)
{
    // The divisor is zero only when both sizes are zero, and would then be divided by. For 6000 x
    // 4000 it is 2000, giving 3:2.
    const int g = std::gcd(width, height);
    if (g == 0)
        return QCoreApplication::translate("MainWindow", "Keep original size");
    return QCoreApplication::translate("MainWindow", "Keep original size (%1x%2 - aspect ratio: %3:%4)")
        .arg(width)
        .arg(height)
        .arg(width / g)
        .arg(height / g);
}

QString output_file_name(const QString& name, const QString& extension)
{
    // Only the file's own name loses the part: a folder that happens to be
    // named with it stays the folder the stem names.
    const int slash = name.lastIndexOf('/');
    // Without a slash the index is -1, so the whole name is the file part and the folder part is
    // empty.
    QString file = name.mid(slash + 1);
    if (extension == "jpg" || extension == "bmp")
        file.remove("_transparent_background");
    return name.left(slash + 1) + file + "." + extension;
}
