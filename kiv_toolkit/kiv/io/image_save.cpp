#include "kiv/io/image_save.h"
#include "kiv/base/event_turns.h"
#include "kiv/io/fpng.h"
#include "kiv/io/grey_palette_png.h"
#include "kiv/io/write_error.h"
#include "kiv/metadata/exif_tags.h"
#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/png_tag_splice.h"
#include "kiv/metadata/tag_failure.h"
#include "kiv/image/shared_qimage.h"
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <vector>
#include <iostream>

namespace kiv {

namespace {

bool tool_writes_into(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    return exiftool_data::writable_file_extensions.count(std::string_view(suffix.constData(), size_t(suffix.size()))) >
           0;
}

// The metadata tool reads one argument per line and refuses such a path.
bool refused_for_tags(const QString& path)
{
    if (!tool_writes_into(path) || (!path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r'))))
        return false;
    std::cerr << "Can't save " << QString(path).replace(QLatin1Char('\n'), QLatin1String("\\n"))
                                     .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                                     .toStdString()
              << ". The path holds a line break." << std::endl;
    return true;
}

// The tags a saved picture of that size gets.
exif_tag_map saved_tag_map(const exif_tag_map& image_tags, int width, int height, bool copy_tags,
                           bool reset_orientation)
{
    exif_tag_map tags = copy_tags ? image_tags : exif_tag_map();
    if (reset_orientation) {
        // The pixels were turned upright at load; "#" makes the tool take the number as it is.
        tags.erase(QStringLiteral("Orientation"));
        tags[QStringLiteral("Orientation#")] = QStringLiteral("1");
    }
    tags[QStringLiteral("ExifImageWidth")] = QString::number(width);
    tags[QStringLiteral("ExifImageHeight")] = QString::number(height);
    return exiftool::remove_nonwriteable_tags(tags, false);
}

// The tag step of a save: the tags (of saved_tag_map) written into the
// picture file at path, whose size and path the save has checked already.
// The picture stays whatever becomes of its tags: a failed tag write is noted
// (tag_failure.h) for the caller to tell. False when the tool left the
// picture damaged: the caller writes it again, without tags.
bool write_saved_tags(const QString& path, const exif_tag_map& tags)
{
    // Formats the tool cannot write into (BMP) simply carry no tags.
    if (!tool_writes_into(path))
        return true;
    const QString backup = path + QStringLiteral("_original");
    const bool backup_was_there = QFileInfo::exists(backup);
    bool damaged = false;
    const bool written = write_file_tags(path, tags, &damaged);
    // Only the tool's own backup of this save goes; a file of that name that
    // was there before is not ours to delete.
    if (!backup_was_there && QFileInfo::exists(backup))
        QFile::remove(backup);
    if (!written) {
        std::cerr << "The tags could not be written into " << path.toStdString() << "." << std::endl;
        // A failure of the stub's own file, say: the tool was not the cause.
        note_tag_failure(tag_failure::refused);
    }
    return !damaged;
}

// Writes the pixels through write(), then the tags: true once the pixels are
// written, whatever becomes of the tags.
template <class Impl, class Write>
bool save_with_tags(const image_unified<Impl>& img, int width, int height, const QString& path, bool copy_tags,
                    bool reset_orientation, bool no_tags, Write write)
{
    clear_write_error();
    clear_tag_failure();
    if (width <= 0 || height <= 0)
        return false;
    // Refused here, before a picture file is written for a save that fails.
    if (!no_tags && refused_for_tags(path))
        return false;
    if (!write())
        return false;
    if (!no_tags && !write_saved_tags(path, saved_tag_map(img.tags, width, height, copy_tags, reset_orientation)))
        return write();
    return true;
}

const char* format_name(const std::string& format) { return format.empty() ? nullptr : format.c_str(); }

// Fills an ARGB32 image row by row from a plain buffer; a null image (failed
// allocation) receives nothing.
template <int N, class Pixel>
void copy_into(const image_simple<N, unsigned char>& from, QImage& to, Pixel pixel)
{
    if (to.isNull())
        return;
    const int w = std::min(from.width, to.width());
    const int h = std::min(from.height, to.height());
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = from.row(y);
        auto* d = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < w; ++x, s += N)
            d[x] = pixel(s);
    }
}

struct free_block {
    void operator()(unsigned char* p) const { std::free(p); }
};

// The encoded file with the tagged chunks around its image data, when they fit.
bool write_framed_png(const QString& path, const unsigned char* png, size_t size,
                      const png_tag_splice::tagged_frame& frame)
{
    size_t begin = 0, end = 0;
    if (!png_tag_splice::image_data_of(frame, reinterpret_cast<const char*>(png), size, &begin, &end))
        return false;
    const auto bytes_of = [](const QByteArray& b) {
        return fpng::byte_span{reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<size_t>(b.size())};
    };
    return fpng::write_png_file(QFile::encodeName(path).constData(),
                                {bytes_of(frame.tagged_head), fpng::byte_span{png + begin, end - begin},
                                 bytes_of(frame.tagged_tail)});
}

// A fast-encoder PNG and its tags in one go: while the pixels are encoded,
// the metadata tool tags the stubs of the heads the file may begin with, and
// the file is then written once, tagged (the same bytes as a file written and
// then tagged). Where the tags cannot be put in that way, the encoded file is
// written and tagged after.
bool save_png_tagged_ahead(const image_unified<image_freeimage>& img, const QString& path, int quality,
                           bool copy_tags, bool reset_orientation)
{
    clear_write_error();
    clear_tag_failure();
    // Refused here, before a picture file is written for a save that fails.
    if (refused_for_tags(path))
        return false;
    const exif_tag_map tags = saved_tag_map(img.tags, img.width(), img.height(), copy_tags, reset_orientation);
    std::vector<QByteArray> heads;
    for (const std::vector<unsigned char>& h : img.fpng_heads(quality))
        heads.emplace_back(reinterpret_cast<const char*>(h.data()), static_cast<int>(h.size()));
    std::vector<png_tag_splice::tagged_frame> frames;
    exiftool_worker_init(); // the bridge's thread object belongs to a thread that lives on
    // Why the tool failed on the stubs, when it did: the file is then
    // written without asking it again.
    tag_failure ahead_failure = tag_failure::none;
    std::future<bool> tagging = std::async(std::launch::async, [&] {
        clear_tag_failure();
        const bool framed = exiftool::tags_may_be_written(path, tags) &&
                            png_tag_splice::tag_frames_ahead(heads, tags, &exiftool::write_tags, path, &frames);
        ahead_failure = last_tag_failure();
        return framed;
    });
    unsigned char* encoded = nullptr;
    size_t size = 0;
    const bool ok = img.encode_fpng(quality, &encoded, &size);
    const std::unique_ptr<unsigned char, free_block> png(encoded);
    // The tool may keep the tags for as long as its limit: the window stays
    // drawn and answering meanwhile.
    wait_letting_events_run(tagging);
    const bool tagged = tagging.get();
    if (ok && tagged)
        for (const png_tag_splice::tagged_frame& frame : frames)
            if (write_framed_png(path, png.get(), size, frame))
                return true;
    if (!ok || !fpng::write_png_file(QFile::encodeName(path).constData(), png.get(), size)) {
        // A write the system refused is noted for the caller to tell.
        if (last_write_error() == 0)
            std::cerr << "Can't save " << path.toStdString() << ". Writing the PNG failed." << std::endl;
        return false;
    }
    if (ahead_failure == tag_failure::tool_failed || ahead_failure == tag_failure::tool_stuck) {
        std::cerr << "The tags could not be written into " << path.toStdString() << "." << std::endl;
        note_tag_failure(ahead_failure);
        return true;
    }
    if (!write_saved_tags(path, tags))
        return fpng::write_png_file(QFile::encodeName(path).constData(), png.get(), size);
    return true;
}

} // namespace

template <>
bool image_unified<image_simple<1, unsigned char>>::save(const QString& path, std::string format, int quality,
                                                         save_libraries, bool copy_tags, bool reset_orientation,
                                                         bool no_tags) const
{
    return save_with_tags(*this, width, height, path, copy_tags, reset_orientation, no_tags,
                          [&] { return write_grey_palette(data, width, height, path, format_name(format), quality); });
}

template <>
bool image_unified<image_simple<3, unsigned char>>::save(const QString& path, std::string format, int quality,
                                                         save_libraries, bool copy_tags, bool reset_orientation,
                                                         bool no_tags) const
{
    return save_with_tags(*this, width, height, path, copy_tags, reset_orientation, no_tags, [&] {
        auto argb = make_shared_qimage(QSize(width, height), QImage::Format_ARGB32);
        copy_into(*this, *argb, [](const unsigned char* s) {
            return 0xff000000u + s[0] * 0x10000u + s[1] * 0x100u + s[2];
        });
        return convert_shared_qimage(argb, QImage::Format_RGB888)->save(path, format_name(format), quality);
    });
}

template <>
bool image_unified<image_simple<4, unsigned char>>::save(const QString& path, std::string format, int quality,
                                                         save_libraries, bool copy_tags, bool reset_orientation,
                                                         bool no_tags) const
{
    return save_with_tags(*this, width, height, path, copy_tags, reset_orientation, no_tags, [&] {
        auto argb = make_shared_qimage(QSize(width, height), QImage::Format_ARGB32);
        copy_into(*this, *argb, [](const unsigned char* s) {
            QRgb word;
            std::memcpy(&word, s, 4);
            return word;
        });
        return argb->save(path, format_name(format), quality);
    });
}

template <>
bool image_unified<image_crossbreed>::save(const QString& path, std::string format, int quality, save_libraries,
                                           bool copy_tags, bool reset_orientation, bool no_tags) const
{
    return save_with_tags(*this, width(), height(), path, copy_tags, reset_orientation, no_tags, [&] {
        // Qt writes back the text chunks and comments it read with the picture
        // (other programs keep XMP, camera and position there): the tags are
        // the metadata tool's to write, so the pixels go without them.
        if (textKeys().isEmpty())
            return QImage::save(path, format_name(format), quality);
        QImage plain(size(), QImage::format());
        if (plain.isNull())
            return false;
        for (int y = 0; y < height(); ++y)
            std::memcpy(plain.scanLine(y), constScanLine(y), size_t(std::min(bytesPerLine(), plain.bytesPerLine())));
        plain.setDotsPerMeterX(dotsPerMeterX());
        plain.setDotsPerMeterY(dotsPerMeterY());
        plain.setColorSpace(colorSpace());
        return plain.save(path, format_name(format), quality);
    });
}

template <>
bool image_unified<image_freeimage>::save(const QString& path, std::string, int quality, save_libraries library,
                                          bool copy_tags, bool reset_orientation, bool no_tags) const
{
    if (library == save_libraries::fpng && !no_tags && fpng_encodable() &&
        QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return save_png_tagged_ahead(*this, path, quality, copy_tags, reset_orientation);
    return save_with_tags(*this, width(), height(), path, copy_tags, reset_orientation, no_tags,
                          [&] { return image_freeimage::save(path, quality, library); });
}

} // namespace kiv
