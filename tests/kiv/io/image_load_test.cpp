#include "kiv/metadata/exiftool.h"
#include "kiv/io/image_load.h"
#include "support/dng_fixture.h"
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using crossbreed = kiv::image_unified<kiv::image_crossbreed>;
using simple1 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
using simple3 = kiv::image_unified<kiv::image_simple<3, unsigned char>>;
using simple4 = kiv::image_unified<kiv::image_simple<4, unsigned char>>;

// The number the next metadata request will get: requests made in between
// show as a gap.
int next_request_id()
{
    return std::make_unique<kiv::exif_response>()->id + 1;
}

QRgb pixel_of(freeimage& img, int x, int y)
{
    QRgb v;
    std::memcpy(&v, img.data_row(y) + size_t(x) * 4, 4);
    return v;
}
QRgb pixel_of(crossbreed& img, int x, int y) { return img.pixel(x, y); }
QRgb pixel_of(simple4& img, int x, int y)
{
    QRgb v;
    std::memcpy(&v, img.row(y) + size_t(x) * 4, 4);
    return v;
}

int width_of(freeimage& img) { return img.width(); }
int width_of(crossbreed& img) { return img.width(); }
int width_of(simple4& img) { return img.width; }
int height_of(freeimage& img) { return img.height(); }
int height_of(crossbreed& img) { return img.height(); }
int height_of(simple4& img) { return img.height; }

// Which of the photo's four colours a pixel shows (lossy files are near it).
char colour_name(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > 200 && g > 200 && b > 200)
        return 'w';
    if (r > 150 && g < 100 && b < 100)
        return 'r';
    if (g > 150 && r < 100 && b < 100)
        return 'g';
    if (b > 150 && r < 100 && g < 100)
        return 'b';
    return '?';
}

// Colours near the corners: top left, top right, bottom left, bottom right.
template <class Image>
std::string corners(Image& img)
{
    const int w = width_of(img), h = height_of(img);
    const int in = 3;
    return {colour_name(pixel_of(img, in, in)), colour_name(pixel_of(img, w - 1 - in, in)),
            colour_name(pixel_of(img, in, h - 1 - in)), colour_name(pixel_of(img, w - 1 - in, h - 1 - in))};
}

class image_load : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // A 16 x 12 photo: red top left, green top right, blue bottom left, white
    // bottom right.
    QString make_photo(const QString& name, const char* format)
    {
        QImage image(16, 12, QImage::Format_RGB32);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixel(x, y, y < 6 ? (x < 8 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                           : (x < 8 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
        const QString file = path(name);
        if (std::strcmp(format, "TIFF") != 0) {
            EXPECT_TRUE(image.save(file, format, 100));
            return file;
        }
        // Qt here has no TIFF writer.
        freeimage bitmap(16, 12, false);
        for (int y = 0; y < 12; ++y)
            std::memcpy(bitmap.data_row(y), image.constScanLine(y), 16 * 4);
        EXPECT_TRUE(bitmap.image_freeimage::save(file, 0, kiv::save_libraries::freeimage));
        return file;
    }
};

TEST_F(image_load, turns_each_type_upright_by_the_orientation_text)
{
    struct row {
        const char* suffix;
        const char* orientation; // written with the metadata tool; null: none
        const char* freeimage_corners;
        const char* qt_corners; // image_crossbreed and image_simple<4>
    };
    const row table[] = {
        {"jpg", nullptr, "rgbw", "rgbw"},
        {"jpg", "Horizontal (normal)", "rgbw", "rgbw"},
        {"jpg", "Rotate 90 CW", "brwg", "brwg"},
        {"jpg", "Rotate 270 CW", "gwrb", "gwrb"},
        {"jpg", "Rotate 180", "wbgr", "wbgr"},
        {"jpg", "Mirror horizontal", "grwb", "grwb"},
        {"jpg", "Mirror horizontal and rotate 270 CW", "rbgw", "rbgw"},
        // Qt-decoded TIFF files are left as they are; FreeImage ones are turned.
        {"tif", "Rotate 90 CW", "brwg", "rgbw"},
    };
    int n = 0;
    for (const row& r : table) {
        const std::string what = std::string(r.suffix) + " " + (r.orientation ? r.orientation : "(no tag)");
        SCOPED_TRACE(what);
        const QString file = make_photo(QStringLiteral("photo%1.%2").arg(n++).arg(r.suffix),
                                        std::strcmp(r.suffix, "jpg") == 0 ? "JPEG" : "TIFF");
        if (r.orientation) {
            ASSERT_TRUE(kiv::exiftool::write_tags(file, {{QStringLiteral("Orientation"), r.orientation}}));
        }

        auto check = [&](auto& img, const char* expected_corners, const char* type) {
            SCOPED_TRACE(type);
            ASSERT_TRUE(img.load(file, false, false, true));
            EXPECT_EQ(corners(img), expected_corners);
            const bool turned = std::string(expected_corners) != "rgbw" && std::string(expected_corners) != "grwb" &&
                                std::string(expected_corners) != "wbgr";
            EXPECT_EQ(width_of(img), turned ? 12 : 16);
            // The entry is there even when the file has no such tag.
            ASSERT_EQ(img.tags.count(QStringLiteral("Orientation")), 1u);
            EXPECT_EQ(img.tags[QStringLiteral("Orientation")], r.orientation ? r.orientation : "");
            EXPECT_EQ(img.is_jpeg, std::strcmp(r.suffix, "jpg") == 0);
            EXPECT_EQ(img.is_tiff, std::strcmp(r.suffix, "tif") == 0);
            EXPECT_FALSE(img.is_raw);
        };
        freeimage fi;
        check(fi, r.freeimage_corners, "image_freeimage");
        if (!QImageReader::supportedImageFormats().contains(QByteArray(r.suffix).replace("tif", "tiff")))
            continue; // Qt cannot read that format here
        crossbreed qt;
        check(qt, r.qt_corners, "image_crossbreed");
        simple4 plain;
        check(plain, r.qt_corners, "image_simple<4>");
    }

    // Without the orientation step the pixels stay as stored, and the tags are still read.
    const QString file = make_photo(QStringLiteral("kept.jpg"), "JPEG");
    ASSERT_TRUE(kiv::exiftool::write_tags(file, {{QStringLiteral("Orientation"), QStringLiteral("Rotate 90 CW")}}));
    freeimage fi;
    ASSERT_TRUE(fi.load(file, false, false, false));
    EXPECT_EQ(corners(fi), "rgbw");
    EXPECT_EQ(fi.tags[QStringLiteral("Orientation")], QStringLiteral("Rotate 90 CW"));
}

// LibRaw turns a portrait camera RAW picture itself; the tag must not turn it
// once more. The RAW tone follows, and the next picture loaded into the same
// object must not inherit it.
TEST_F(image_load, camera_raw_is_turned_once_and_toned_and_the_next_load_is_not)
{
    const QString dng = path(QStringLiteral("portrait.dng"));
    ASSERT_TRUE(kiv_test::write_linear_dng(dng, 64, 48, 6)); // EXIF 6: "Rotate 90 CW"
    freeimage img;
    ASSERT_TRUE(img.load(dng, false, false, true));
    EXPECT_EQ(img.tags[QStringLiteral("Orientation")], QStringLiteral("Rotate 90 CW"));
    ASSERT_EQ(img.width(), 48);
    ASSERT_EQ(img.height(), 64);
    EXPECT_EQ(img.bits_per_pixel(), 64);
    EXPECT_TRUE(img.is_raw);
    // The file's dark top half is now the right half.
    auto channel = [&img](int x, int y, int c) {
        return reinterpret_cast<const std::uint16_t*>(img.data_row(y))[x * 4 + c];
    };
    EXPECT_LT(channel(44, 32, 1) + 10000, channel(3, 32, 1));
    // The 0.1 % points put the darkest channels at black and the brightest at white.
    int lowest = 65535, highest = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x)
            for (int c = 0; c < 3; ++c) {
                lowest = std::min<int>(lowest, channel(x, y, c));
                highest = std::max<int>(highest, channel(x, y, c));
            }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 65535);

    const QString jpeg = make_photo(QStringLiteral("after_raw.jpg"), "JPEG");
    ASSERT_TRUE(img.load(jpeg, false, false, true));
    EXPECT_FALSE(img.is_raw);
    freeimage fresh;
    ASSERT_TRUE(fresh.load(jpeg, false, false, true));
    ASSERT_EQ(img.width(), fresh.width());
    ASSERT_EQ(img.bits_per_pixel(), fresh.bits_per_pixel());
    for (int y = 0; y < img.height(); ++y)
        ASSERT_EQ(0, std::memcmp(img.data_row(y), fresh.data_row(y), size_t(img.width()) * 4)) << "row " << y;
}

TEST_F(image_load, resources_and_tagless_loads_make_no_metadata_request_and_drop_old_tags)
{
    QString resource;
    QDirIterator it(QStringLiteral(":/qt-project.org/styles/commonstyle/images"), {QStringLiteral("*.png")},
                    QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext())
        resource = it.next();
    ASSERT_FALSE(resource.isEmpty()) << "no PNG among Qt's own resources";
    const QString photo = make_photo(QStringLiteral("tagless.jpg"), "JPEG");
    ASSERT_TRUE(kiv::exiftool::write_tags(photo, {{QStringLiteral("Orientation"), QStringLiteral("Rotate 90 CW")}}));

    auto check = [&](auto& img, const QString& file, bool without_tags, int expected_width) {
        SCOPED_TRACE(file.toStdString());
        img.tags = {{QStringLiteral("Make"), QStringLiteral("Camera")}};
        img.is_tiff = true;
        img.is_raw = true;
        const int before = next_request_id();
        EXPECT_TRUE(img.load(file, without_tags, false, true));
        EXPECT_EQ(next_request_id(), before + 1); // only the probe's own number went
        EXPECT_EQ(width_of(img), expected_width); // not turned
        // The previous picture's tags and file kind are gone, not carried over.
        EXPECT_TRUE(img.tags.empty());
        EXPECT_FALSE(img.is_tiff);
        EXPECT_FALSE(img.is_raw);
    };
    const int resource_width = QImage(resource).width();
    ASSERT_GT(resource_width, 0);
    freeimage fi;
    check(fi, resource, false, resource_width);
    check(fi, photo, true, 16);
    crossbreed qt;
    check(qt, resource, false, resource_width);
    simple4 plain;
    check(plain, photo, true, 16);
}

TEST_F(image_load, qt_decoded_buffers_take_their_channels_from_the_argb_pixel)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 31, 255));
    const QString file = path(QStringLiteral("colour.png"));
    ASSERT_TRUE(image.save(file, "PNG"));

    simple1 grey;
    ASSERT_TRUE(grey.load(file, false, false, true));
    ASSERT_EQ(grey.width, 3);
    EXPECT_EQ(grey.data[5], 20); // (10 + 20 + 31) / 3
    simple3 rgb;
    ASSERT_TRUE(rgb.load(file, false, false, true));
    EXPECT_EQ(std::vector<unsigned char>(rgb.data + 15, rgb.data + 18), (std::vector<unsigned char>{10, 20, 31}));
    simple4 argb;
    ASSERT_TRUE(argb.load(file, false, false, true));
    EXPECT_EQ(pixel_of(argb, 2, 1), qRgba(10, 20, 31, 255));

    simple4 missing;
    EXPECT_FALSE(missing.load(path(QStringLiteral("none.png")), false, false, true));
    EXPECT_EQ(missing.size, 0);
    EXPECT_EQ(missing.data, nullptr);
}

TEST_F(image_load, devices_and_pipes_are_refused_before_anything_reads_them)
{
    // A pipe without a writer would hold the metadata tool and any reader for
    // ever; /dev/zero would be read until memory runs out.
    const QString fifo = path(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString photo = make_photo(QStringLiteral("before.png"), "PNG");
    for (const QString& file : {QStringLiteral("/dev/zero"), fifo, dir.path()}) {
        SCOPED_TRACE(file.toStdString());
        auto check = [&](auto& img) {
            ASSERT_TRUE(img.load(photo, true, false, true));
            const int before = next_request_id();
            EXPECT_FALSE(img.load(file, false, false, true));
            EXPECT_EQ(next_request_id(), before + 1); // the metadata tool was not asked
            EXPECT_TRUE(img.tags.empty());
        };
        freeimage fi;
        check(fi);
        EXPECT_FALSE(fi);
        crossbreed qt;
        check(qt);
        simple1 grey;
        check(grey);
        simple4 plain;
        check(plain);
        // The file constructor of the FreeImage type reads through the same check.
        kiv::image_freeimage direct(file.toStdString());
        EXPECT_FALSE(direct);
    }
}

TEST(orientation_argument, first_matching_text_decides)
{
    const std::pair<const char*, int> table[] = {
        {"Horizontal (normal)", 0}, {"", 0},
        {"Mirror horizontal", 2},   {"Rotate 180", 3},
        {"Mirror vertical", 4},     {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 270 CW", 6},       {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 90 CW", 8},        {"rotate 90 cw", 0},
    };
    for (const auto& r : table)
        EXPECT_EQ(kiv::orientation_argument(QString::fromLatin1(r.first)), r.second) << r.first;
}

} // namespace
