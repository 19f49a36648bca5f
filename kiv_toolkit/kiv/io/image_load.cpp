#include "kiv/io/image_load.h"
#include "kiv/base/regular_file.h"
#include "kiv/io/isolated_decode.h"
#include "kiv/io/load_refusal.h"
#include "kiv/metadata/exiftool.h"
#include "kiv/ops/geometry/image_orientation.h"
#include "kiv/ops/tone/image_tone.h"
#include "kiv/image/shared_qimage.h"
#include <FreeImage.h>
#include <QFileInfo>
#include <cstring>
#include <iostream>

namespace kiv {

const QStringList& raw_file_patterns()
{
    static const QStringList patterns = {
        "*.3fr", "*.arw", "*.bay", "*.bmq", "*.cap", "*.cine", "*.cr2", "*.crw", "*.cs1", "*.dc2", "*.dcr",
        "*.dng", "*.drf", "*.dsc", "*.erf", "*.fff", "*.hdr", "*.ia",  "*.iiq", "*.k25", "*.kc2", "*.kdc",
        "*.mdc", "*.mef", "*.mos", "*.mrw", "*.nef", "*.nrw", "*.orf", "*.pef", "*.ptx", "*.pxn", "*.qtk",
        "*.raf", "*.raw", "*.rdc", "*.rw2", "*.rwz", "*.sr2", "*.srf", "*.sti", "*.x3f"};
    return patterns;
}

int orientation_argument(const QString& text)
{
    // Longer texts before the shorter ones they contain; the first found decides.
    static const struct {
        const char* text;
        int argument;
    } table[] = {
        {"Rotate 180", 3},
        {"Mirror vertical", 4},
        {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 270 CW", 6},
        {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 90 CW", 8},
        {"Mirror horizontal", 2},
    };
    for (const auto& row : table)
        if (text.contains(QLatin1String(row.text)))
            return row.argument;
    return 0;
}

namespace {

const float raw_gamma = 0.45454544f; // the float nearest to 1 / 2.2
const float raw_clip_percent = 0.1f;

bool is_raw_suffix(const QString& suffix)
{
    for (const QString& pattern : raw_file_patterns())
        if (pattern.midRef(2) == suffix)
            return true;
    return false;
}

bool has_pixels(const image_unified<image_freeimage>& img) { return static_cast<bool>(img); }
bool has_pixels(const image_unified<image_crossbreed>& img) { return !img.isNull(); }
template <int N>
bool has_pixels(const image_unified<image_simple<N, unsigned char>>& img)
{
    return img.size != 0;
}

// The shared road of the five types. decode fills the pixels and says whether
// they already stand upright whatever the tag says.
template <class Impl, class Decode>
bool load_with_tags(image_unified<Impl>& img, const QString& path, bool without_tags, bool apply_orientation,
                    bool qt_decoded, Decode decode)
{
    // A JPEG loaded into an image that held a camera RAW file must not get the
    // RAW tone curve.
    img.is_raw = false;
    if (path.startsWith(QLatin1Char(':')) || without_tags) {
        // Nothing of the previous picture may travel on: its tags would be
        // copied into this picture's saved files.
        img.tags.clear();
        img.is_jpeg = false;
        img.is_tiff = false;
        decode(img, path);
    } else if (std::string why; !regular_file_within(path, max_picture_file_bytes, why)) {
        // Neither the metadata tool nor a decoder is handed a device, a pipe
        // or a file too large to read: nothing of it is read. A missing file
        // is the caller's to report.
        if (QFileInfo::exists(path))
            tell_load_refusal(path, why);
        img.tags.clear();
        img.is_jpeg = false;
        img.is_tiff = false;
        decode(img, QString());
    } else {
        const QString suffix = QFileInfo(path).suffix().toLower();
        img.is_jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
        img.is_tiff = suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
        img.is_raw = is_raw_suffix(suffix);
        img.tags = exiftool::read_tags(path, false, false);
        const QString orientation = img.tags[QStringLiteral("Orientation")];
        const bool already_upright = decode(img, path);
        if (apply_orientation && !(qt_decoded && img.is_tiff) && !already_upright && has_pixels(img))
            img.correct_orientation(orientation_argument(orientation));
    }
    if (img.is_raw && has_pixels(img)) {
        img.gamma(raw_gamma);
        img.adjust_black_white(raw_clip_percent);
    }
    return has_pixels(img);
}

// Qt decode into a plain buffer: grey is the mean of the three colours.
template <int N>
bool decode_simple(image_unified<image_simple<N, unsigned char>>& img, const QString& path)
{
    const auto argb = convert_shared_qimage(load_shared_qimage(path.trimmed()), QImage::Format_ARGB32);
    const int w = argb->isNull() ? 0 : argb->width();
    const int h = argb->isNull() ? 0 : argb->height();
    static_cast<image_simple<N, unsigned char>&>(img) = image_simple<N, unsigned char>(w, h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* from = argb->constScanLine(y);
        unsigned char* to = img.row(y);
        for (int x = 0; x < w; ++x, from += 4, to += N) {
            if (N == 1) {
                to[0] = static_cast<unsigned char>((from[0] + from[1] + from[2]) / 3);
            } else if (N == 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            } else {
                std::memcpy(to, from, 4);
            }
        }
    }
    return false;
}

template <int N>
bool load_simple(image_unified<image_simple<N, unsigned char>>& img, const QString& path, bool without_tags,
                 bool apply_orientation)
{
    return load_with_tags(img, path, without_tags, apply_orientation, true,
                          [](image_unified<image_simple<N, unsigned char>>& i, const QString& p) {
                              return decode_simple(i, p);
                          });
}

// LibRaw turns camera RAW pictures by their orientation while it decodes them;
// FreeImage's own decoders leave every picture as stored. The decoder says
// which it was: asking FreeImage here would parse the file in this process.
bool decoded_upright_by_libraw()
{
    return last_isolated_decode_was_camera_raw();
}

} // namespace

template <>
bool image_unified<image_simple<1, unsigned char>>::load(const QString& path, bool without_tags, bool,
                                                         bool apply_orientation)
{
    return load_simple(*this, path, without_tags, apply_orientation);
}

template <>
bool image_unified<image_simple<3, unsigned char>>::load(const QString& path, bool without_tags, bool,
                                                         bool apply_orientation)
{
    return load_simple(*this, path, without_tags, apply_orientation);
}

template <>
bool image_unified<image_simple<4, unsigned char>>::load(const QString& path, bool without_tags, bool,
                                                         bool apply_orientation)
{
    return load_simple(*this, path, without_tags, apply_orientation);
}

template <>
bool image_unified<image_crossbreed>::load(const QString& path, bool without_tags, bool, bool apply_orientation)
{
    return load_with_tags(*this, path, without_tags, apply_orientation, true,
                          [](image_unified<image_crossbreed>& img, const QString& p) {
                              static_cast<image_crossbreed&>(img) = image_crossbreed(p);
                              return false;
                          });
}

template <>
bool image_unified<image_freeimage>::load(const QString& path, bool without_tags, bool, bool apply_orientation)
{
    return load_with_tags(*this, path, without_tags, apply_orientation, false,
                          [](image_unified<image_freeimage>& img, const QString& p) {
                              // The tags guide the colour-profile guess.
                              img.image_freeimage::load(p, img.tags);
                              return static_cast<bool>(img) && decoded_upright_by_libraw();
                          });
}

} // namespace kiv
