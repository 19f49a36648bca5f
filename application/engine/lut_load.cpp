/*
 * Decides whether a look file has to be read, parses it into a temporary table and expands that
 * before the caller's look is replaced. The decision rests on `source`, which the caller must keep
 * between calls.
 */
#include "engine/lut_load.h"
#include "engine/lut_full.h"
#include "engine/lut_text_files.h"
#include <QFileInfo>
#include <exception>

namespace kiv {

namespace {

QDateTime modification_time(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.lastModified() : QDateTime();
}

} // namespace

lut_load_result load_lut(const QString& path, lut_source& source, lut_rgba_variable& lut, lut_words& lut_full,
                         QString* error)
{
    if (!source.modified_known) {
        source.modified = modification_time(source.path);
        source.modified_known = true;
    }
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return lut_load_result::unchanged;
    // Taken before the file is read, so a change made during reading carries a later time and
    // triggers another load.
    const QDateTime modified = info.lastModified();
    // An invalid stored time, as when the earlier file did not exist, does not count as unchanged
    // and leads to a read.
    if (path == source.path && source.modified.isValid() && !(source.modified < modified))
        return lut_load_result::unchanged;

    lut_rgba_variable next;
    try {
        if (path.endsWith(".kivlut"))
            next.load_kivlut(path);
        else if (path.endsWith(".cube"))
            load_cube_lut(next, path);
        else
            load_3dl_lut(next, path);
        calc_lut_full(next, lut_full);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return lut_load_result::failed;
    }
    lut = std::move(next);
    source.path = path;
    source.modified = modified;
    return lut_load_result::loaded;
}

} // namespace kiv
