#include "workflow/folder_listing.h"
#include "kiv/io/file_patterns.h"
#include <QFileInfo>
#include <algorithm>

namespace {

void apply_listing_filters(QDir& dir)
{
    // Without QDir::System, pipes and device nodes named like pictures stay
    // out: opening a pipe would block the window.
    dir.setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name);
    dir.setNameFilters(kiv::freeimage_file_extensions::filter_normal());
}

} // namespace

void setup_qdir_filters(QSettings&, QDir& dir)
{
    apply_listing_filters(dir);
}

void filter_out_brush_entries(QFileInfoList& entries)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const QFileInfo& info) { return info.suffix().toLower() == "brush"; }),
                  entries.end());
}

std::set<QString> photo_folder_listing(const QString& folder)
{
    std::set<QString> listing;
    if (folder.isEmpty())
        return listing;
    QDir dir(folder);
    if (!dir.exists())
        return listing;
    apply_listing_filters(dir);
    QFileInfoList entries = dir.entryInfoList();
    filter_out_brush_entries(entries);
    for (const QFileInfo& info : entries) {
        // A name filter matches the name only; a hidden name (".x.jpg") or a
        // link that slipped through the flags is still not a photo of the folder.
        if (info.isHidden() || info.isSymLink() || !info.isFile())
            continue;
        listing.insert(dir.absolutePath() == "/" ? "/" + info.fileName()
                                                 : dir.absolutePath() + "/" + info.fileName());
    }
    return listing;
}

QStringList list_photo_folder(const QString& folder)
{
    const std::set<QString> listing = photo_folder_listing(folder);
    return QStringList(listing.begin(), listing.end());
}

QString listing_neighbour(const std::set<QString>& listing, const QString& current, bool previous)
{
    if (listing.empty())
        return QString();
    const auto at = listing.find(current);
    if (previous) {
        if (at == listing.end() || at == listing.begin())
            return *listing.rbegin();
        return *std::prev(at);
    }
    if (at == listing.end())
        return *listing.begin();
    const auto next = std::next(at);
    return next == listing.end() ? *listing.begin() : *next;
}
