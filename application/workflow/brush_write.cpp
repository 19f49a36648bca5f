#include "workflow/brush_write.h"
#include "kiv/base/regular_file.h"
#include "kiv/io/grey_palette_png.h"
#include "kiv/io/image_save.h"
#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/png_tag_splice.h"
#include "workflow/brush_record.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* const layer_format = "PNG";
constexpr int layer_quality = 83;

// A hidden name in the same folder: folder listings skip it, and the final
// rename stays on one file system. The metadata tool writes PNG files by suffix.
QString temporary_path(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".writing.png");
}

brush_write_result replace_with(const QString& temporary, const QString& path)
{
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return {false, reason};
    }
    return {true, QString()};
}

} // namespace

brush_write_result write_brush_file(const QString& path,
                                    const kiv::image_unified<kiv::image_simple<1, unsigned char>>& layer,
                                    const std::string& description)
{
    if (!layer.data || layer.width <= 0 || layer.height <= 0)
        return {false, QStringLiteral("the brush layer is empty")};
    const QString temporary = temporary_path(path);
    QFile::remove(temporary);
    // The tags travel with the pixels: one request to the metadata tool.
    auto& tagged = const_cast<kiv::image_unified<kiv::image_simple<1, unsigned char>>&>(layer);
    const kiv::exif_tag_map kept = tagged.tags;
    tagged.tags[QStringLiteral("Description")] = QString::fromStdString(description);
    const bool saved =
        tagged.save(temporary, layer_format, layer_quality, kiv::save_libraries::freeimage, true, true, false);
    tagged.tags = kept;
    if (!saved) {
        QFile::remove(temporary);
        return {false, QStringLiteral("the folder cannot be written or the disk is full")};
    }
    return replace_with(temporary, path);
}

void prepare_untouched_brush_file(int width, int height)
{
    kiv::prepare_uniform_grey_palette(width, height, neutral_brush_value, layer_format, layer_quality);
}

void prepare_brush_file(const kiv::image_unified<kiv::image_simple<1, unsigned char>>& layer)
{
    kiv::prepare_grey_palette(layer.data, layer.width, layer.height, layer_format, layer_quality);
}

brush_write_result write_brush_description(const QString& path, const std::string& description)
{
    const QString temporary = temporary_path(path);
    QFile::remove(temporary);
    if (!QFile::copy(path, temporary))
        return {false, QStringLiteral("the brush file cannot be copied for writing")};
    const kiv::exif_tag_map tags{{QStringLiteral("Description"), QString::fromStdString(description)}};
    if (!kiv::write_file_tags(temporary, tags)) {
        QFile::remove(temporary);
        return {false, QStringLiteral("the metadata tool could not write the settings")};
    }
    return replace_with(temporary, path);
}

bool has_png_signature(const QString& path)
{
    static const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8) == png_signature;
}

bool is_written_brush_file(const QString& path)
{
    std::string why;
    if (!kiv::regular_file_within(path, kiv::max_brush_file_bytes, why) || !has_png_signature(path))
        return false;
    const kiv::exif_tag_map tags = kiv::exiftool::read_tags(path, false, false);
    const auto description = tags.find(QStringLiteral("Description"));
    return description != tags.end() && extract_brush_record(description->second.toStdString()).has_value();
}
