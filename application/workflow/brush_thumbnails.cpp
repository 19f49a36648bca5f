// Strip thumbnails read from the brush files of a photo's folder, once per
// newly visited folder.
#include "kiv/base/profiling_timer.h"
#include "kiv/base/regular_file.h"
#include "kiv/metadata/exiftool.h"
#include "workflow/photo_workflow.h"
#include "workflow/brush_record.h"
#include <QDir>
#include <QFileInfo>

// Walks the folder's entries, takes the record out of each accepted brush file's tags and stores
// its PNG, decoded, in thumbnails under the path without extension.
void photo_workflow::load_thumbnails(const QString& photo_path_loaded)
{
    if (photo_path_loaded.isEmpty())
        return;
    const QString folder = QFileInfo(photo_path_loaded).absolutePath();
    if (folder == thumbnails_folder)
        return;
    // Set before the scan, so a folder that yields no thumbnails is not scanned again on the next
    // load from it.
    thumbnails_folder = folder;
    kiv::profiling_timer timer("load_thumbnails", true);
    const QFileInfoList entries = QDir(folder).entryInfoList();
    for (const QFileInfo& entry : entries) {
        std::string why;
        if (entry.suffix() != QLatin1String("brush") || !entry.isFile() ||
            !kiv::regular_file_within(entry.filePath(), kiv::max_brush_file_bytes, why))
            continue;
        const kiv::exif_tag_map tags = kiv::exiftool::read_tags(entry.filePath(), false, false);
        const auto description = tags.find(QStringLiteral("Description"));
        if (description == tags.end())
            continue;
        const std::optional<kiv::packet> record = extract_brush_record(description->second.toStdString());
        // A sound record's last string is "end": with only three strings, index 2 would be that
        // marker, not a picture.
        if (!record || record->string_values.size() < 4)
            continue;
        // /a/IMG_1.brush gives /a/IMG_1, the key /a/IMG_1.jpg has too.
        const QString key = thumbnail_key(entry.filePath());
        // emplace keeps an existing entry, so the old one goes first.
        thumbnails.erase(key);
        thumbnails.emplace(key, QImage::fromData(QByteArray::fromStdString(record->string_values[2])));
    }
}
