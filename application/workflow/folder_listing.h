#pragma once
// The listing of a photo folder that stepping, the newcomer detector and the
// thumbnail strip share: regular, visible files matching the picture patterns,
// without brush files, ordered by full path.
#include <QDir>
#include <QFileInfoList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <set>

// Files only (no symbolic links, no devices, pipes or sockets, no hidden
// files), sorted by name, the picture patterns matched case-insensitively.
// The settings store is not read.
void setup_qdir_filters(QSettings& settings, QDir& dir);

// Removes every entry whose suffix is "brush" in any case.
void filter_out_brush_entries(QFileInfoList& entries);

// The full paths of the folder's listed files in QString order (UTF-16 code
// units, case-sensitive). Empty for a folder that does not exist.
std::set<QString> photo_folder_listing(const QString& folder);
// The same as a list, in the same order.
QStringList list_photo_folder(const QString& folder);

// The entry after (or before, when previous) the current path, wrapping at
// both ends. A current path that is not listed gives the last entry going
// back and the first going forward. Empty for an empty listing.
QString listing_neighbour(const std::set<QString>& listing, const QString& current, bool previous);
