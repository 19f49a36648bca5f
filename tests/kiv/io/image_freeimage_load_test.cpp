#include "kiv/image/icc.h"
#include "kiv/image/image_unified.h"
#include "kiv/io/isolated_decode.h"
#include "support/camera_tiff.h"
#include "support/damaged_pictures.h"
#include "support/dng_fixture.h"
#include "support/freeimage_fixture.h"
#include "support/lossless_dng.h"
#include "support/std_stream_capture.h"
#include "support/file_bytes.h"
#include "support/tiff_fixture.h"
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <tiffio.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

QByteArray bytes_of(cmsHPROFILE profile)
{
    const QByteArray bytes = kiv::profile_bytes(profile);
    cmsCloseProfile(profile);
    return bytes;
}

// An ICC header whose illuminant says D65 instead of D50.
QByteArray with_d65_header(QByteArray profile)
{
    const std::int32_t d65[3] = {kiv::cmsDoubleTo15Fixed16(0.9505), kiv::cmsDoubleTo15Fixed16(1.0),
                                 kiv::cmsDoubleTo15Fixed16(1.089)};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            profile[68 + i * 4 + b] = static_cast<char>(std::uint32_t(d65[i]) >> (24 - 8 * b));
    return profile;
}

QByteArray grey_profile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    const QByteArray bytes = bytes_of(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    return bytes;
}

QString block_description(const kiv::image_freeimage& img)
{
    FIICCPROFILE* block = img.get_icc_profile();
    if (!block || !block->data || block->size <= 0)
        return QString();
    cmsHPROFILE p = cmsOpenProfileFromMem(block->data, static_cast<cmsUInt32Number>(block->size));
    const QString text = kiv::get_profile_info(p, cmsInfoDescription);
    if (p)
        cmsCloseProfile(p);
    return text;
}

QByteArray block_bytes(const kiv::image_freeimage& img)
{
    FIICCPROFILE* block = img.get_icc_profile();
    return block && block->data ? QByteArray(static_cast<const char*>(block->data), int(block->size)) : QByteArray();
}

// Saves a bitmap whose scan line `top` is the picture's top row (FreeImage
// writes scan line 0 as the bottom row) and unloads it.
void save_bitmap(FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif, const QString& path, int flags = 0,
                 const QByteArray& profile = QByteArray())
{
    if (!profile.isEmpty())
        FreeImage_CreateICCProfile(bitmap, const_cast<char*>(profile.constData()), profile.size());
    ASSERT_TRUE(FreeImage_Save(fif, bitmap, path.toUtf8().constData(), flags)) << path.toStdString();
    FreeImage_Unload(bitmap);
}

// w x h 8-bit bitmap with a grey or colour palette; the picture's top row
// holds index `top`, every other row index `rest`.
FIBITMAP* indexed_bitmap(int w, int h, bool grey, unsigned char top, unsigned char rest)
{
    FIBITMAP* b = FreeImage_Allocate(w, h, 8);
    RGBQUAD* palette = FreeImage_GetPalette(b);
    for (int i = 0; i < 256; ++i)
        palette[i] = grey ? RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0} : RGBQUAD{BYTE(i / 2), BYTE(255 - i), BYTE(i), 0};
    for (int y = 0; y < h; ++y)
        std::memset(FreeImage_GetScanLine(b, y), y == h - 1 ? top : rest, FreeImage_GetPitch(b));
    return b;
}

FIBITMAP* rgb_bitmap(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    FIBITMAP* bitmap = FreeImage_Allocate(w, h, 24);
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < w; ++x) {
            row[x * 3 + FI_RGBA_RED] = r;
            row[x * 3 + FI_RGBA_GREEN] = g;
            row[x * 3 + FI_RGBA_BLUE] = b;
        }
    }
    return bitmap;
}

// A dark 16-bit grey picture: the top row holds 17990, 18118, 18119 and
// 65535 (70, 70.498, 70.502 and 255 times 257); the row below 25700 (100).
FIBITMAP* grey16_bitmap()
{
    FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, 4, 2);
    const std::uint16_t top[4] = {17990, 18118, 18119, 65535};
    for (int x = 0; x < 4; ++x) {
        reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(b, 1))[x] = top[x];
        reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(b, 0))[x] = 25700;
    }
    return b;
}

void check_grey16(const freeimage& img)
{
    EXPECT_EQ(img.get(0, 0), 0xff464646u); // 70
    EXPECT_EQ(img.get(1, 0), 0xff464646u);
    EXPECT_EQ(img.get(2, 0), 0xff474747u); // 71
    EXPECT_EQ(img.get(3, 0), 0xffffffffu);
    EXPECT_EQ(img.get(3, 1), 0xff646464u); // 100
}

// 16-bit RGB TIFF; the top row holds `top`, the others `rest`.
void write_tiff16(const QString& path, int w, int h, const std::uint16_t top[3], const std::uint16_t rest[3])
{
    TIFF* t = TIFFOpen(path.toUtf8().constData(), "w");
    ASSERT_NE(t, nullptr);
    kiv_test::set_rgb_fields(t, w, h, 16, PHOTOMETRIC_RGB, h);
    std::vector<std::uint16_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + c] = (y == 0 ? top : rest)[c];
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
}

const std::uint16_t* rgba16(const kiv::image_freeimage& img, int x, int y)
{
    return reinterpret_cast<const std::uint16_t*>(img.data_row(y)) + size_t(x) * 4;
}

class FreeImageLoad : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // A file written with these bytes, loaded through the decoder child.
    struct load_case {
        const char* name;
        QByteArray bytes;
        int width; // of the picture it loads as; 0: refused
        bool camera_raw;
        const char* why; // of a refusal; null: none is said (as of a file that is no picture)
    };
    void expect_loads(const load_case& c)
    {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        kiv_test::write_file(file, c.bytes);
        freeimage img;
        std_stream_capture capture;
        img.load(file, {});
        const QString said = QString::fromUtf8(capture.take().err);
        EXPECT_EQ(static_cast<bool>(img), c.width > 0) << said.toStdString();
        if (c.width > 0) {
            EXPECT_EQ(kiv::last_isolated_decode_was_camera_raw(), c.camera_raw);
            EXPECT_EQ(img.width(), c.width);
        } else if (c.why) {
            EXPECT_TRUE(said.contains(QStringLiteral("Can't load ") + file + ". " + c.why)) << said.toStdString();
        } else {
            EXPECT_FALSE(said.contains(QStringLiteral("Can't load ") + file)) << said.toStdString();
        }
    }
    void TearDown() override
    {
        kiv::image_freeimage::non_d50_profile_fallback = 0;
    }
};

TEST_F(FreeImageLoad, DepthsAndRowOrder)
{
    struct cas {
        const char* name;
        std::function<void(const QString&)> make;
        int bits;
        std::function<void(const freeimage&)> check;
    };
    const std::uint16_t top16[3] = {1000, 2000, 3000};
    const std::uint16_t rest16[3] = {40000, 50000, 60000};
    const cas cases[] = {
        {"palette.png", [](const QString& p) { save_bitmap(indexed_bitmap(5, 3, false, 10, 200), FIF_PNG, p); }, 32,
         [](const freeimage& img) {
             EXPECT_EQ(img.get(4, 0), 0xff0af505u); // index 10: red 10, green 245, blue 5
             EXPECT_EQ(img.get(0, 2), 0xffc83764u);
         }},
        {"grey.png", [](const QString& p) { save_bitmap(indexed_bitmap(5, 3, true, 200, 50), FIF_PNG, p); }, 32,
         [](const freeimage& img) {
             EXPECT_EQ(img.get(2, 0), 0xffc8c8c8u);
             EXPECT_EQ(img.get(2, 1), 0xff323232u);
         }},
        // 16-bit grey keeps its brightness: v / 257, rounded, not stretched
        // to the picture's own darkest and brightest values.
        {"grey16.png", [](const QString& p) { save_bitmap(grey16_bitmap(), FIF_PNG, p); }, 32, check_grey16},
        {"grey16.tif", [](const QString& p) { save_bitmap(grey16_bitmap(), FIF_TIFF, p); }, 32, check_grey16},
        {"rgb16.tif", [&](const QString& p) { write_tiff16(p, 3, 2, top16, rest16); }, 64,
         [](const freeimage& img) {
             const std::uint16_t* t = rgba16(img, 2, 0);
             EXPECT_EQ(t[0], 1000);
             EXPECT_EQ(t[1], 2000);
             EXPECT_EQ(t[2], 3000);
             EXPECT_EQ(t[3], 65535);
             EXPECT_EQ(rgba16(img, 0, 1)[0], 40000);
             EXPECT_EQ(rgba16(img, 0, 1)[3], 65535);
         }},
        {"float.pfm",
         [](const QString& p) {
             FIBITMAP* b = FreeImage_AllocateT(FIT_RGBF, 2, 2);
             for (int y = 0; y < 2; ++y) {
                 auto* row = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(b, y));
                 for (int x = 0; x < 2; ++x)
                     row[x] = y == 1 ? FIRGBF{1.5f, -0.2f, 0.5f} : FIRGBF{0.25f, 0.25f, 0.25f};
             }
             save_bitmap(b, FIF_PFM, p);
         },
         // FreeImage's writer puts the bitmap's top row first in the file,
         // where the format keeps its bottom row: the row written as the top
         // is the picture's bottom row.
         64,
         [](const freeimage& img) {
             const std::uint16_t* t = rgba16(img, 1, 1);
             EXPECT_EQ(t[0], 65535);
             EXPECT_EQ(t[1], 0);
             EXPECT_EQ(t[2], 32767);
             EXPECT_EQ(t[3], 65535);
             EXPECT_EQ(rgba16(img, 1, 0)[0], 16383);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        c.make(file);
        freeimage img(file, false, kiv::exif_tag_map());
        ASSERT_TRUE(static_cast<bool>(img));
        EXPECT_EQ(img.bits_per_pixel(), c.bits);
        EXPECT_NE(img.get_icc_profile_transform(), nullptr);
        EXPECT_NE(img.get_icc_profile_transform_reverse(), nullptr);
        c.check(img);
    }
}

TEST_F(FreeImageLoad, ProfileDetection)
{
    const QByteArray srgb = bytes_of(kiv::create_srgb_profile());
    struct cas {
        const char* name;
        bool grey_pixels;
        QByteArray embedded;
        kiv::exif_tag_map tags;
        bool from_data;
        std::string expected_output; // with %1 for the path
        QString expected_description;
        bool keeps_embedded_bytes;
    };
    const cas cases[] = {
        {"embedded.png", false, srgb, {}, false, "%1 has embedded ICC profile. Description: sRGB built-in\n",
         "sRGB built-in", true},
        {"embedded_data.tif", false, srgb, {}, true, "Image has embedded ICC profile. Description: sRGB built-in\n",
         "sRGB built-in", true},
        {"none.tif", false, {}, {}, false,
         "%1 has no embedded ICC profile. Trying EXIF... EXIF profile detection failed or not available. Assuming "
         "sRGB\n",
         "sRGB built-in", false},
        {"exif_srgb.tif", false, {}, {{"ColorSpace", "sRGB"}}, false, "sRGB profile detected\n", "sRGB built-in",
         false},
        {"uncalibrated.tif", false, {}, {{"ColorSpace", "Uncalibrated"}}, false,
         "Can't figure out color profile via EXIF! Assuming sRGB\n", "sRGB built-in", false},
        {"d65.tif", false, with_d65_header(srgb), {}, false,
         "Profile does NOT have a D50 illuminant. Converting to sRGB.\n", "sRGB built-in", false},
        // A grey profile cannot describe the RGB pixels the loader makes: it
        // is ignored (with a D65 header it must not reach a transform either).
        {"grey_d65.tif", true, with_d65_header(grey_profile()), {}, false,
         "does not describe RGB pixels and is ignored. Trying EXIF... EXIF profile detection failed", "sRGB built-in",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        // PNG where libpng accepts the profile; TIFF takes any profile unchecked.
        save_bitmap(c.grey_pixels ? indexed_bitmap(4, 4, true, 7, 9) : rgb_bitmap(4, 4, 200, 100, 50),
                    file.endsWith(".png") ? FIF_PNG : FIF_TIFF, file, 0, c.embedded);
        freeimage img;
        std_stream_capture capture;
        if (c.from_data) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            img.loadFromData(f.readAll(), c.tags);
        } else {
            img.load(file, c.tags);
        }
        const auto out = capture.take();
        const QString expected = QString::fromStdString(c.expected_output).replace("%1", file);
        EXPECT_TRUE(QString::fromUtf8(out.out).contains(expected)) << out.out.toStdString();
        ASSERT_TRUE(static_cast<bool>(img));
        EXPECT_EQ(img.bits_per_pixel(), 32);
        EXPECT_EQ(block_description(img), c.expected_description);
        EXPECT_TRUE(img.profile_is_d50()) << out.err.toStdString() << out.out.toStdString();
        EXPECT_NE(img.get_icc_profile_transform(), nullptr);
        if (c.keeps_embedded_bytes) {
            EXPECT_EQ(block_bytes(img), c.embedded);
        }
    }
}

TEST_F(FreeImageLoad, AdobeRgbFromExifAndAsFallback)
{
    if (!QFile::exists(QStringLiteral(":/data/icc/AdobeRGB1998.icc")))
        GTEST_SKIP() << "the Adobe RGB resource is not built in";
    const QString plain = path("plain.png");
    save_bitmap(rgb_bitmap(4, 4, 200, 100, 50), FIF_PNG, plain);
    {
        SCOPED_TRACE("EXIF says Adobe RGB");
        freeimage img(plain, false,
                      {{"ColorSpace", "Uncalibrated"}, {"InteropIndex", "R03 - DCF option file (Adobe RGB)"}});
        EXPECT_TRUE(block_description(img).contains("Adobe")) << block_description(img).toStdString();
    }
    {
        SCOPED_TRACE("non-D50 profile, fallback 1");
        const QString d65 = path("d65_adobe.tif");
        save_bitmap(rgb_bitmap(4, 4, 200, 100, 50), FIF_TIFF, d65, 0,
                    with_d65_header(bytes_of(kiv::create_srgb_profile())));
        kiv::image_freeimage::non_d50_profile_fallback = 1;
        std_stream_capture capture;
        freeimage img(d65, false, {});
        const auto out = capture.take();
        EXPECT_TRUE(out.out.contains("Profile does NOT have a D50 illuminant. Converting to AdobeRGB.\n"));
        EXPECT_TRUE(block_description(img).contains("Adobe"));
    }
}

TEST_F(FreeImageLoad, FailuresLeaveAnEmptyImage)
{
    // A valid JPEG to cut short.
    const QString jpeg = path("whole.jpg");
    save_bitmap(rgb_bitmap(64, 64, 10, 120, 240), FIF_JPEG, jpeg, JPEG_QUALITYGOOD);
    QFile whole(jpeg);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray jpeg_bytes = whole.readAll();

    struct cas {
        const char* name;
        QByteArray contents; // null: no file at all
        bool silent;
    };
    const cas cases[] = {
        {"missing.png", QByteArray(), true},
        {"empty.png", QByteArray("", 0), true},
        {"header_only.jpg", jpeg_bytes.left(100), false},
        {"garbage.png", QByteArray(500, '\x5a'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        if (!c.contents.isNull()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contents);
        }
        // Start from a loaded picture: nothing of it may survive.
        freeimage img(jpeg, false, {});
        ASSERT_TRUE(static_cast<bool>(img));
        std_stream_capture capture;
        img.load(file, {});
        const auto out = capture.take();
        EXPECT_FALSE(static_cast<bool>(img));
        EXPECT_EQ(img.get_profile(), nullptr);
        EXPECT_EQ(img.get_icc_profile_transform(), nullptr);
        EXPECT_EQ(img.get_icc_profile_transform_reverse(), nullptr);
        if (c.silent) {
            EXPECT_TRUE(out.out.isEmpty() && out.err.isEmpty()) << out.out.toStdString() << out.err.toStdString();
        }
    }

    {
        SCOPED_TRACE("cut in the middle of the scan: refused, not filled up with grey");
        // A busy picture, so that most of the file is scan data and the cut
        // lands inside it, past every header.
        QImage busy(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                busy.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) * 2 & 255));
        QByteArray busy_bytes;
        {
            QBuffer buffer(&busy_bytes);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            ASSERT_TRUE(busy.save(&buffer, "JPEG", 95));
        }
        const QByteArray cut_bytes = busy_bytes.left(busy_bytes.size() * 2 / 3);
        const QString cut = path("cut.jpg");
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cut_bytes);
        f.close();
        for (bool from_data : {false, true}) {
            freeimage img(jpeg, false, {});
            std_stream_capture capture;
            if (from_data)
                img.loadFromData(cut_bytes, {});
            else
                img.load(cut, {});
            const auto out = capture.take();
            EXPECT_FALSE(static_cast<bool>(img)) << from_data;
            EXPECT_TRUE(QString::fromUtf8(out.err).contains("The file ends before its picture does."))
                << out.err.toStdString();
        }
        // The flag belongs to one load: the whole file still loads afterwards.
        freeimage again(jpeg, false, {});
        EXPECT_TRUE(static_cast<bool>(again));
    }
    {
        // (1-bit PNG files load: libspng expands them.)
        SCOPED_TRACE("1-bit picture: refused, saying its bits");
        const QString mono = path("mono.bmp");
        FIBITMAP* b = FreeImage_Allocate(9, 3, 1);
        save_bitmap(b, FIF_BMP, mono);
        std_stream_capture capture;
        freeimage img(mono, false, {});
        const auto out = capture.take();
        EXPECT_FALSE(static_cast<bool>(img));
        EXPECT_TRUE(QString::fromUtf8(out.err).contains("Can't load " + mono + ". Unsupported bits per pixel 1\n"))
            << out.err.toStdString();
    }
    {
        // The decoder refuses the TIFFs of these itself; a decoder that
        // still sends such a bitmap must not leave it in the image, where
        // the steps after the load assert on its layout.
        const struct {
            const char* name;
            FREE_IMAGE_TYPE type;
            int bpp;
            const char* why;
        } sent[] = {
            {"signed 16-bit grey", FIT_INT16, 16, "Its samples are signed numbers, which this program does not read."},
            {"signed 32-bit grey", FIT_INT32, 32, "Its samples are signed numbers, which this program does not read."},
            {"complex", FIT_COMPLEX, 128, "Its samples are complex numbers, which this program does not read."},
        };
        for (const auto& c : sent) {
            SCOPED_TRACE(c.name);
            kiv::detail::isolated_header h{};
            std::memcpy(h.magic, kiv::detail::isolated_magic, 8);
            h.format = FIF_TIFF;
            h.type = c.type;
            h.bpp = c.bpp;
            h.width = 4;
            h.height = 3;
            FIBITMAP* like = FreeImage_AllocateT(c.type, 4, 3, c.bpp);
            ASSERT_NE(like, nullptr);
            h.line_bytes = FreeImage_GetLine(like);
            h.pitch = FreeImage_GetPitch(like);
            FreeImage_Unload(like);
            const QString reply = path("reply"), program = path("samples-decoder");
            {
                QFile f(reply);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(reinterpret_cast<const char*>(&h), sizeof h);
                f.write(QByteArray(int(h.pitch * h.height), '\x11'));
            }
            {
                // It answers once the file is in, as the decoder does.
                QFile f(program);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("#!/bin/sh\nhead -c 1 <&4 >/dev/null\nexec cat '" + reply.toUtf8() + "'\n");
            }
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const QString file = path("samples.tif");
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(64, 'b'));
            }
            freeimage img(jpeg, false, {});
            ASSERT_TRUE(static_cast<bool>(img));
            qputenv("KIV_DECODER", program.toUtf8());
            std_stream_capture capture;
            img.load(file, {});
            const auto out = capture.take();
            qunsetenv("KIV_DECODER");
            EXPECT_FALSE(static_cast<bool>(img));
            EXPECT_EQ(img.get_bitmap(), nullptr);
            EXPECT_TRUE(QString::fromUtf8(out.err).contains("Can't load " + file + ". " + QLatin1String(c.why) + "\n"))
                << out.err.toStdString();
        }
    }
}

TEST_F(FreeImageLoad, CameraRawThroughLibRaw)
{
    const QString dng = path("tiny.dng");
    ASSERT_TRUE(kiv_test::write_linear_dng(dng, 64, 48));
    freeimage img(dng, false, {});
    ASSERT_TRUE(static_cast<bool>(img));
    EXPECT_EQ(img.bits_per_pixel(), 64);
    EXPECT_EQ(img.width(), 64);
    EXPECT_EQ(img.height(), 48);
    EXPECT_EQ(rgba16(img, 10, 5)[3], 65535);
    // The dark half of the file is its top half.
    EXPECT_LT(rgba16(img, 32, 2)[1], rgba16(img, 32, 45)[1]);
    EXPECT_NE(img.get_icc_profile_transform(), nullptr);
}

// LibRaw takes data of some exact sizes for headerless camera formats. Data
// of such a size that another reader knows by its signature (a WebP, padded
// to that size) is that reader's picture, whatever its name; data that shows
// another format (a TIFF cut there, its directory lost) or nothing at all (the
// zeros of a file not yet written) is no camera file, and neither is any data
// named as another picture (text, one byte repeated, noise). A camera RAW
// with its own header, and headerless data of such a size named as a camera
// RAW, still load.
TEST_F(FreeImageLoad, DataOfASizeLibRawKnowsIsNoCameraRawWhenItShowsAnotherFormatOrNothing)
{
    constexpr int known = 62464; // a headerless camera format's file
    kiv_test::tiff_layout l;
    l.width = 160;
    l.height = 160;
    l.bits = 8;
    l.rows_per_strip = 16;
    ASSERT_TRUE(kiv_test::write_tiff(path("whole.tif"), l));
    const QByteArray tiff = kiv_test::file_bytes(path("whole.tif"));
    ASSERT_GT(tiff.size(), known);
    QByteArray noise(known, '\0');
    std::uint32_t state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 23);
    }
    QByteArray text;
    while (text.size() < known)
        text += "A photo's caption, written as plain text, line after line.\n";
    text.truncate(known);
    save_bitmap(rgb_bitmap(37, 13, 200, 40, 90), FIF_WEBP, path("small.webp"), WEBP_LOSSLESS);
    QByteArray webp = kiv_test::file_bytes(path("small.webp"));
    ASSERT_GT(webp.size(), 0);
    ASSERT_LT(webp.size(), known);
    webp += QByteArray(known - webp.size(), '\0');
    ASSERT_TRUE(kiv_test::write_linear_dng(path("camera.dng"), 64, 48));
    const load_case cases[] = {
        {"cut.tif", tiff.left(known), 0, false, "The file ends before its header does."},
        {"cut.dng", tiff.left(known), 0, false, "The file ends before its header does."},
        {"zeros.jpg", QByteArray(known, '\0'), 0, false, nullptr},
        {"zeros.tif", QByteArray(known, '\0'), 0, false, nullptr},
        {"zeros.raw", QByteArray(known, '\0'), 0, false, "Camera RAW decoding failed: "},
        {"padded.webp", webp, 37, false, nullptr},
        {"padded_webp.jpg", webp, 37, false, nullptr},
        {"padded_webp.raw", webp, 37, false, nullptr},
        {"text.jpg", text, 0, false, nullptr},
        {"text.png", text, 0, false, nullptr},
        {"text.jfif", text, 0, false, nullptr},
        {"text.jfi", text, 0, false, nullptr},
        {"noise.jfi", noise, 0, false, nullptr},
        {"zeros.jfif", QByteArray(known, '\0'), 0, false, nullptr},
        {"ones.tif", QByteArray(known, '\x01'), 0, false, nullptr},
        {"noise.jpg", noise, 0, false, nullptr},
        {"headerless.raw", noise, 321, true, nullptr},
        {"camera.dng", kiv_test::file_bytes(path("camera.dng")), 64, true, nullptr},
    };
    for (const load_case& c : cases)
        expect_loads(c);
}

// A camera file copied off a card too early, or damaged: the tags are there,
// the picture data is not (or only partly). Refused, never an all-black or
// garbage picture at full size.
TEST_F(FreeImageLoad, CameraRawCutShortIsRefused)
{
    const QString whole = path("whole.dng");
    ASSERT_TRUE(kiv_test::write_linear_dng(whole, 64, 48, 1, true));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    const int picture_bytes = 64 * 48 * 3 * 2;
    const int data_start = bytes.size() - picture_bytes; // the directory comes first
    ASSERT_GT(data_start, 8);
    // Some cameras give no byte count for their picture: the same file with a
    // count of 0 in its directory.
    QByteArray uncounted = bytes;
    {
        const int ifd = int(qFromLittleEndian<quint32>(bytes.constData() + 4));
        const int entries = qFromLittleEndian<quint16>(bytes.constData() + ifd);
        bool found = false;
        for (int i = 0; i < entries; ++i) {
            const int entry = ifd + 2 + 12 * i;
            if (qFromLittleEndian<quint16>(bytes.constData() + entry) == TIFFTAG_STRIPBYTECOUNTS) {
                std::memset(uncounted.data() + entry + 8, 0, 4);
                found = true;
            }
        }
        ASSERT_TRUE(found);
    }
    auto write = [this](const QByteArray& contents) {
        const QString file = path("cut.dng");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(contents);
        return file;
    };
    for (const QByteArray& file : {bytes, uncounted}) {
        freeimage img(write(file), false, {});
        ASSERT_TRUE(static_cast<bool>(img)) << "the whole file loads";
        EXPECT_EQ(img.width(), 64);
    }
    const struct {
        const char* name;
        const QByteArray& source;
        int keep;
    } cases[] = {
        {"after the directory", bytes, data_start},
        {"a few rows in", bytes, data_start + picture_bytes / 10},
        {"half the picture", bytes, data_start + picture_bytes / 2},
        {"one byte short", bytes, bytes.size() - 1},
        {"no byte count, after the directory", uncounted, data_start},
        {"no byte count, a few bytes in", uncounted, data_start + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray cut = c.source.left(c.keep);
        const QString file = write(cut);
        for (bool from_data : {false, true}) {
            freeimage img;
            std_stream_capture capture;
            if (from_data)
                img.loadFromData(cut, {});
            else
                img.load(file, {});
            const auto output = capture.take();
            EXPECT_FALSE(static_cast<bool>(img)) << from_data;
            EXPECT_TRUE(QString::fromUtf8(output.err).contains("The file ends before its picture does."))
                << output.err.toStdString();
        }
    }
}

// A camera's file copied into place before its end was written, as a card
// reader or a tethered camera leaves it: the last tile (the picture's
// bottom-right corner) lies past the file's end, or ends in the zeros of a
// copy into space taken beforehand. LibRaw decodes these into a garbled
// corner without a word: refused. A phone's DNG (JPEG tiles) and a DSLR's
// (lossless JPEG tiles); each whole file loads, and so does one padded with
// zeros after its last tile's end.
TEST_F(FreeImageLoad, CameraRawWhoseLastTileIsCutOrZerosIsRefused)
{
    const QByteArray phone = kiv_test::file_bytes(kiv_test::phone_dng_path());
    ASSERT_GT(phone.size(), 4096);
    const QByteArray dslr = kiv_test::lossless_tiled_dng(128, 128);
    const auto cut = [](const QByteArray& whole, int n) { return whole.left(whole.size() - n); };
    const auto zeroed = [&](const QByteArray& whole, int n) { return cut(whole, n) + QByteArray(n, '\0'); };
    const char* const ends_early = "The file ends before its picture does.";
    const load_case cases[] = {
        {"phone.dng", phone, 600, true, nullptr},
        {"phone_padded.dng", phone + QByteArray(256, '\0'), 600, true, nullptr},
        {"phone_cut_97.dng", cut(phone, 97), 0, true, ends_early},
        {"phone_cut_1024.dng", cut(phone, 1024), 0, true, ends_early},
        {"phone_zeros_97.dng", zeroed(phone, 97), 0, true, ends_early},
        {"phone_zeros_4096.dng", zeroed(phone, 4096), 0, true, ends_early},
        {"dslr.dng", dslr, 128, true, nullptr},
        {"dslr_padded.dng", dslr + QByteArray(256, '\0'), 128, true, nullptr},
        {"dslr_cut_256.dng", cut(dslr, 256), 0, true, ends_early},
        {"dslr_zeros_256.dng", zeroed(dslr, 256), 0, true, ends_early},
    };
    for (const load_case& c : cases)
        expect_loads(c);
}

// A camera file built on TIFF is judged by the strips and tiles its own
// directories name. Its tiles' table past the middle of the file (a DNG
// tagged by exiftool with a large XMP packet), its directory after its tiles
// (as a tag editor leaves a DNG, with a large XMP packet), or byte counts stored as SHORT (a DNG, or a
// maker's raw), hold the whole picture and load. A DNG still being written,
// cut inside its directory at its end or inside the tables there, is
// refused as ending before its picture does; one whose zeros took the
// values there (a copy into space taken beforehand), or only the place of
// a tile where the places come last, as damaged.
TEST_F(FreeImageLoad, CameraFileIsJudgedByTheStripsAndTilesItsDirectoriesName)
{
    const auto dng = [](bool tiled, bool short_counts, bool directory_last, int xmp_bytes) {
        kiv_test::camera_tiff_layout l;
        l.tiled = tiled;
        l.short_counts = short_counts;
        l.directory_last = directory_last;
        l.xmp_bytes = xmp_bytes;
        return kiv_test::write_camera_tiff(l);
    };
    const auto maker = [](const char* make, const char* model) {
        kiv_test::camera_tiff_layout l;
        l.tiled = false;
        l.short_counts = true;
        l.dng = false;
        l.make = make;
        l.model = model;
        return kiv_test::write_camera_tiff(l);
    };
    // The phone's DNG tagged by exiftool with a description of n bytes: its
    // XMP packet goes before the tiles' table, which moves past the middle.
    const auto tagged = [this](int n) {
        const QString file = path("tagged.dng"), text = path("description.txt");
        kiv_test::write_file(file, kiv_test::file_bytes(kiv_test::phone_dng_path()));
        kiv_test::write_file(text, QByteArray(n, 'x'));
        EXPECT_EQ(QProcess::execute("perl", {"/usr/bin/exiftool", "-q", "-overwrite_original",
                                             "-XMP-dc:Description<=" + text, file}),
                  0);
        return kiv_test::file_bytes(file);
    };
    const QByteArray last = dng(true, false, true, 0);
    const int directory = int(qFromLittleEndian<quint32>(last.constData() + 4));
    const int entries = qFromLittleEndian<quint16>(last.constData() + directory);
    const int values = directory + 2 + 12 * entries + 4;
    // The tiles' table moved to the file's end, as a writer of the places last leaves it.
    QByteArray places_last = kiv_test::with_entry(last, 324, 8, std::uint32_t(last.size()), 4);
    places_last += last.mid(int(kiv_test::entry_field(last, 324)), 4 * 4);
    const char* const ends_early = "The file ends before its picture does.";
    const char* const damaged = "Its header is damaged.";
    const load_case cases[] = {
        {"tiles.dng", dng(true, false, false, 0), 128, true, nullptr},
        {"tiles_xmp.dng", dng(true, false, false, 300000), 128, true, nullptr},
        {"phone_xmp_100k.dng", tagged(100000), 600, true, nullptr},
        {"phone_xmp_200k.dng", tagged(200000), 600, true, nullptr},
        {"phone_xmp_400k.dng", tagged(400000), 600, true, nullptr},
        {"tiles_directory_last.dng", last, 128, true, nullptr},
        {"tiles_directory_last_xmp_200k.dng", dng(true, false, true, 200000), 128, true, nullptr},
        {"tiles_directory_last_xmp_400k.dng", dng(true, false, true, 400000), 128, true, nullptr},
        {"strips.dng", dng(false, false, false, 0), 128, true, nullptr},
        {"strips_short_counts.dng", dng(false, true, false, 0), 128, true, nullptr},
        {"strips_short_counts_directory_last.dng", dng(false, true, true, 0), 128, true, nullptr},
        {"tiles_short_counts_directory_last.dng", dng(true, true, true, 0), 128, true, nullptr},
        // (LibRaw leaves out a Nikon's last four columns.)
        {"nikon_short_counts.nef", maker("NIKON CORPORATION", "NIKON D3"), 124, true, nullptr},
        {"pentax_short_counts.pef", maker("PENTAX Corporation", "PENTAX K-5"), 128, true, nullptr},
        {"sony_short_counts.arw", maker("SONY", "DSLR-A900"), 128, true, nullptr},
        {"canon_short_counts.cr2", maker("Canon", "Canon EOS 40D"), 128, true, nullptr},
        {"tiles_directory_last_cut_in_its_entries.dng", last.left(directory + 2 + 12 * 5), 0, true,
         "The file ends before its header does."},
        {"tiles_directory_last_cut_before_its_link.dng", last.left(values - 2), 0, true, ends_early},
        {"tiles_directory_last_cut_in_its_values.dng", last.left(values + 40), 0, true, ends_early},
        {"tiles_directory_last_one_byte_short.dng", last.left(last.size() - 1), 0, true, ends_early},
        // Its end zeros, as a copy into space taken beforehand leaves it: the
        // white balance, the colour matrix, the tiles' tables taken.
        {"tiles_directory_last_zeros_8.dng", kiv_test::last_bytes_zeroed(last, 8), 0, true, damaged},
        {"tiles_directory_last_zeros_60.dng", kiv_test::last_bytes_zeroed(last, 60), 0, true, damaged},
        {"tiles_directory_last_zeros_140.dng", kiv_test::last_bytes_zeroed(last, 140), 0, true, damaged},
        {"strips_directory_last_zeros_8.dng", kiv_test::last_bytes_zeroed(dng(false, true, true, 0), 8), 0, true,
         damaged},
        // Its tiles' places written last, and the zeros took the last one only.
        {"tiles_places_last.dng", places_last, 128, true, nullptr},
        {"tiles_places_last_zeros_4.dng", kiv_test::last_bytes_zeroed(places_last, 4), 0, true, damaged},
    };
    for (const load_case& c : cases)
        expect_loads(c);
}

// A DNG stripped of its picture, as sample sets ship one for its tags: its
// tables of tiles or strips cut to their first, or one 22-byte tile named
// for a picture of 3474 x 2314. LibRaw showed it as a black photo (and what
// follows the first tile as garbage): refused, saying what is missing.
// Whole, each loads.
TEST_F(FreeImageLoad, CameraFileWhoseStripsOrTilesCannotHoldItsPictureIsRefused)
{
    const auto dng = [](bool tiled) {
        kiv_test::camera_tiff_layout l;
        l.tiled = tiled;
        return kiv_test::write_camera_tiff(l);
    };
    const QByteArray tiles = dng(true), strips = dng(false);
    // The picture's size and (one_tile) its tile's set to 3474 x 2314, its
    // one tile 22 bytes; the rest of the file as it was.
    const auto tags_only = [&](bool one_tile) {
        QByteArray b = kiv_test::units_cut_to_the_first(tiles, true);
        b = kiv_test::with_entry(kiv_test::with_entry(b, 256, 8, 3474, 4), 257, 8, 2314, 4);
        if (one_tile)
            b = kiv_test::with_entry(kiv_test::with_entry(b, 322, 8, 3474, 4), 323, 8, 2314, 4);
        return kiv_test::with_entry(b, 325, 8, 22, 4);
    };
    const char* const no_tile = "A tile of its picture has no data in the file.";
    const load_case cases[] = {
        {"tiles.dng", tiles, 128, true, nullptr},
        {"strips.dng", strips, 128, true, nullptr},
        {"tiles_cut_to_the_first.dng", kiv_test::units_cut_to_the_first(tiles, true), 0, true, no_tile},
        {"strips_cut_to_the_first.dng", kiv_test::units_cut_to_the_first(strips, false), 0, true,
         "A strip of its picture has no data in the file."},
        {"tags_only.dng", tags_only(false), 0, true, no_tile},
        {"tags_only_one_tile.dng", tags_only(true), 0, true, no_tile},
    };
    for (const load_case& c : cases)
        expect_loads(c);
}

// A DNG whose tags were edited (a description set, as tiffset sets it:
// libtiff writes the directory again at the file's end, its values after
// it) and which is then copied: cut or still zeros inside its maker's name,
// LibRaw no longer takes it for a camera's file, and it was shown as the
// grey mosaic of its sensor's data. Refused as ending early, or as damaged
// where the zeros took its colour matrix too; zeros that take its
// description only, the last of its values, leave its picture whole.
TEST_F(FreeImageLoad, EditedCameraFileCutInItsLastValuesIsRefused)
{
    kiv_test::camera_tiff_layout l;
    l.tiled = false;
    const QString file = path("edited.dng");
    kiv_test::write_file(file, kiv_test::write_camera_tiff(l));
    TIFF* t = TIFFOpen(file.toUtf8().constData(), "r+");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "A description longer than the camera's, set after the shot");
    EXPECT_EQ(TIFFRewriteDirectory(t), 1);
    TIFFClose(t);
    const QByteArray edited = kiv_test::file_bytes(file);
    const int directory = int(qFromLittleEndian<quint32>(edited.constData() + 4));
    const int make = int(kiv_test::entry_field(edited, 271)), description = int(kiv_test::entry_field(edited, 270));
    ASSERT_GT(make, directory);
    ASSERT_GT(description, make);
    const load_case cases[] = {
        {"edited.dng", edited, 128, true, nullptr},
        {"edited_cut_in_its_maker.dng", edited.left(make + 4), 0, false, "The file ends before its picture does."},
        {"edited_zeros_from_its_maker.dng", kiv_test::last_bytes_zeroed(edited, edited.size() - make - 4), 0, false,
         "Its header is damaged."},
        {"edited_zeros_in_its_description.dng", kiv_test::last_bytes_zeroed(edited, edited.size() - description - 4),
         128, true, nullptr},
    };
    for (const load_case& c : cases)
        expect_loads(c);
}

TEST_F(FreeImageLoad, LargeImagesDoNotOverflow)
{
    // Only the header of a 30000 x 10000 16-bit RGBA PNG: the size without the 2.4 GB of pixels.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [](std::uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    auto chunk = [&png, &be32](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        const std::uint32_t n = std::uint32_t(data.size());
        const std::uint32_t crc = libdeflate_crc32(0, body.constData(), size_t(body.size()));
        png += be32(n) + body + be32(crc);
    };
    chunk("IHDR", QByteArray("\x00\x00\x75\x30\x00\x00\x27\x10\x10\x06\x00\x00\x00", 13));
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", QByteArray());
    const QString file = path("large.png");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    freeimage img = kiv_test::adopt_bitmap(FreeImage_Load(FIF_PNG, file.toUtf8().constData(), FIF_LOAD_NOPIXELS));
    ASSERT_NE(img.get_bitmap(), nullptr);
    EXPECT_EQ(img.size(), std::int64_t(30000) * 10000 * 8);
}

} // namespace
