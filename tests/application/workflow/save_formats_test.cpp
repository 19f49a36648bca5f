#include "support/folder_lock.h"
#include "support/full_file_system.h"
#include "kiv/metadata/exiftool.h"
#include "workflow/save_formats.h"
#include <FreeImage.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

using image_photo = kiv::image_unified<kiv::image_freeimage>;

namespace {

// A 32-bit picture with every colour channel varying and a few alpha levels.
image_photo test_picture(int w, int h)
{
    image_photo img(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned a = (x % 4 == 0) ? 0u : (x % 4 == 1 ? 128u : 255u);
            img.get(x, y) = a << 24 | (x * 7 % 256) << 16 | (y * 11 % 256) << 8 | ((x + y) * 5 % 256);
        }
    return img;
}

// A picture no writer makes much smaller than its pixels.
image_photo noise_picture(int w, int h)
{
    image_photo img(w, h, false);
    std::uint32_t v = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1664525u + 1013904223u;
            img.get(x, y) = 0xff000000u | (v >> 8);
        }
    return img;
}

// Decodes a written file with FreeImage itself (libpng, libtiff, libjpeg), top row first, as 32-bit ARGB.
std::vector<uint32_t> decode(const QString& path, int& w, int& h)
{
    const QByteArray name = QFile::encodeName(path);
    FIBITMAP* raw = FreeImage_Load(FreeImage_GetFileType(name.constData()), name.constData());
    if (!raw)
        return {};
    FIBITMAP* b = FreeImage_ConvertTo32Bits(raw);
    FreeImage_Unload(raw);
    w = int(FreeImage_GetWidth(b));
    h = int(FreeImage_GetHeight(b));
    std::vector<uint32_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w], FreeImage_GetScanLine(b, h - 1 - y), size_t(w) * 4);
    FreeImage_Unload(b);
    return out;
}

// Which writer made a PNG: the zlib header's level bits of the first IDAT
// chunk (0 fastest .. 3 best), and "+pHYs" when the file has the resolution
// chunk that only the library's writer adds.
std::string png_writer_marks(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable";
    const QByteArray bytes = f.readAll();
    const int at = bytes.indexOf("IDAT");
    if (at < 0)
        return "no IDAT";
    return "level " + std::to_string(static_cast<unsigned char>(bytes[at + 5]) >> 6) +
           (bytes.contains("pHYs") ? "+pHYs" : "");
}

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(output_formats, writer_table)
{
    struct {
        int compression;
        kiv::save_libraries library;
        int quality;
    } cases[] = {{0, kiv::save_libraries::fpng, 100}, {1, kiv::save_libraries::fpng, 0},
                 {2, kiv::save_libraries::freeimage, 22}, {9, kiv::save_libraries::freeimage, 99}};
    for (const auto& c : cases) {
        const output_format f = png_format(c.compression);
        EXPECT_EQ(f.library, c.library) << c.compression;
        EXPECT_EQ(f.quality, c.quality) << c.compression;
        EXPECT_EQ(f.extension, ".png");
    }

    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    auto extensions = [&] {
        QStringList list;
        for (const auto& f : enabled_output_formats(settings))
            list << f.extension + (f.drops_transparent_part ? "-" : "");
        return list.join(' ');
    };
    EXPECT_EQ(extensions(), ".png"); // defaults: PNG only, the smaller fast mode
    EXPECT_EQ(enabled_output_formats(settings)[0].quality, 0);
    settings.setValue("settings_format_tiff", true);
    settings.setValue("settings_format_jpeg", true);
    settings.setValue("settings_format_bmp", true);
    settings.setValue("settings_format_jpeg_quality", 85);
    EXPECT_EQ(extensions(), ".png .tif .jpg- .bmp-");
    EXPECT_EQ(enabled_output_formats(settings)[2].quality, 85);
    settings.setValue("settings_format_png", false);
    EXPECT_EQ(extensions(), ".tif .jpg- .bmp-");
}

// A hand-edited store may hold any compression: it is held to 0-9 when read,
// never passed on as quality 42 x 11.
TEST(output_formats, stored_png_compression_is_held_to_its_range)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    const std::vector<std::pair<QVariant, int>> cases{
        {QVariant(), 1}, {42, 9}, {-3, 0}, {"7", 7}, {"strong", 1}, {10, 9}, {0, 0}};
    for (const auto& c : cases) {
        if (c.first.isValid())
            settings.setValue("settings_format_png_compression", c.first);
        else
            settings.remove("settings_format_png_compression");
        EXPECT_EQ(png_compression_setting(settings), c.second) << c.first.toString().toStdString();
        EXPECT_EQ(enabled_output_formats(settings)[0].quality, png_format(c.second).quality)
            << c.first.toString().toStdString();
    }
}

TEST(output_formats, written_files_read_back_with_their_tags)
{
    QTemporaryDir dir;
    const image_photo picture = test_picture(37, 13);
    struct {
        const char* name;
        output_format format;
        bool exact;     // lossless with alpha
        bool has_tags;  // the metadata tool writes into the format
        const char* png_marks; // PNG only
    } cases[] = {
        {"fast.png", png_format(0), true, true, "level 0"},
        {"small.png", png_format(1), true, true, "level 3"},
        {"level9.png", png_format(9), true, true, "level 3+pHYs"},
        {"lzw.tif", {".tif", -1, kiv::save_libraries::freeimage, false}, true, true, nullptr},
        {"photo.jpg", {".jpg", 100, kiv::save_libraries::freeimage, true}, false, true, nullptr},
        {"plain.bmp", {".bmp", -1, kiv::save_libraries::freeimage, true}, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_EQ(write_output_file(picture, path, c.format).toStdString(), "");
        int w = 0, h = 0;
        const auto pixels = decode(path, w, h);
        ASSERT_EQ(w, 37);
        ASSERT_EQ(h, 13);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t want = picture.get(x, y), got = pixels[size_t(y) * w + x];
                if (c.exact) {
                    ASSERT_EQ(got, want) << x << "," << y;
                } else if (c.format.extension == ".bmp") {
                    ASSERT_EQ(got & 0xffffffu, want & 0xffffffu) << x << "," << y; // colour kept, alpha dropped
                } else {
                    for (int shift : {0, 8, 16}) // JPEG: close, alpha dropped
                        ASSERT_NEAR(int(got >> shift & 255), int(want >> shift & 255), 40) << x << "," << y;
                    ASSERT_EQ(got >> 24, 255u);
                }
            }
        if (c.png_marks) {
            EXPECT_EQ(png_writer_marks(path), c.png_marks);
        }
        if (c.has_tags) {
            auto tags = kiv::exiftool::read_specific_tags(path, {"Orientation", "ExifImageWidth", "ExifImageHeight"});
            EXPECT_EQ(tags["ExifImageWidth"].toStdString(), "37");
            EXPECT_EQ(tags["ExifImageHeight"].toStdString(), "13");
            EXPECT_TRUE(tags["Orientation"].startsWith("Horizontal")) << tags["Orientation"].toStdString();
        }
        if (c.format.extension == ".tif") {
            auto tags = kiv::exiftool::read_specific_tags(path, {"Compression"});
            EXPECT_EQ(tags["Compression"].toStdString(), "LZW");
        }
    }
    // JPEG at 4:2:2: the chroma planes are half as wide, as high as the picture.
    FILE* f = std::fopen(QFile::encodeName(dir.filePath("photo.jpg")).constData(), "rb");
    ASSERT_TRUE(f);
    std::vector<unsigned char> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    bool found = false;
    for (size_t i = 0; i + 12 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // baseline start of frame: luma sampling 2x1
            EXPECT_EQ(bytes[i + 11], 0x21);
            found = true;
            break;
        }
    EXPECT_TRUE(found);
    // Nothing but the finished files: no temporary names, no backups of the tool.
    EXPECT_EQ(leftovers(dir.path()).join(' ').toStdString(), "fast.png level9.png lzw.tif photo.jpg plain.bmp small.png");
}

// Only these writes leave the picture untouched while they run, so only they
// may run beside another write of the same picture.
TEST(output_formats, writes_that_only_read_the_picture)
{
    const image_photo picture = test_picture(9, 5);
    const struct {
        const char* name;
        output_format format;
        bool only_reads;
    } cases[] = {
        {"fast PNG", png_format(0), true},
        {"small PNG", png_format(1), true},
        {"FreeImage PNG", png_format(6), false},
        {"JPEG of a 32-bit picture", {".jpg", 100, kiv::save_libraries::freeimage, true}, true},
        {"TIFF", {".tif", -1, kiv::save_libraries::freeimage, false}, false},
        {"BMP", {".bmp", -1, kiv::save_libraries::freeimage, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(only_reads_image(picture, c.format), c.only_reads) << c.name;
}

TEST(output_formats, failed_write_leaves_nothing_and_keeps_the_old_file)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old_file = folder + "/result.png";
    {
        QFile f(old_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier result");
    }
    {
        kiv_test::folder_lock lock(folder);
        if (!lock.ok)
            GTEST_SKIP() << "the folder cannot be made read-only here";
        for (const output_format& format :
             {png_format(1), png_format(6), output_format{".jpg", 90, kiv::save_libraries::freeimage, true}}) {
            const QString path = folder + "/result" + format.extension;
            const QString error = write_output_file(test_picture(9, 5), path, format);
            EXPECT_FALSE(error.isEmpty()) << path.toStdString();
        }
    }
    EXPECT_EQ(leftovers(folder).join(' ').toStdString(), "result.png");
    QFile f(old_file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "earlier result");

    // A missing folder is a failure too, never a file somewhere else.
    EXPECT_FALSE(write_output_file(test_picture(9, 5), dir.filePath("missing/result.png"), png_format(0)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// A full disk is told as such, whether it is full before the file starts (a
// small picture, whose bytes a writer holds back until the file is closed) or
// fills up during its data, by every writer; nothing is left behind.
TEST(output_formats, a_full_disk_is_told_as_such)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("card");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto freeimage = kiv::save_libraries::freeimage;
    const struct {
        const char* name;
        output_format format;
    } formats[] = {
        {"fast PNG", png_format(0)},
        {"small PNG", png_format(1)},
        {"FreeImage PNG", png_format(6)},
        {"JPEG", {".jpg", 90, freeimage, true}},
        {"TIFF", {".tif", -1, freeimage, false}},
        {"BMP", {".bmp", -1, freeimage, true}},
    };
    const struct {
        const char* name;
        long room;
        image_photo picture;
    } disks[] = {
        {"full before the file", 0, test_picture(9, 5)},
        {"full during its data", 8192, noise_picture(300, 200)},
    };
    for (const auto& disk : disks) {
        const kiv_test::full_file_system full(folder, disk.room);
        if (!full.ok)
            GTEST_SKIP() << full.why;
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(disk.name) + ", " + f.name);
            const QString error = write_output_file(disk.picture, folder + "/result" + f.format.extension, f.format);
            EXPECT_EQ(error.toStdString(), "the file could not be written: the disk is full");
            EXPECT_EQ(leftovers(folder).join(' ').toStdString(), kiv_test::full_file_system::filler_name);
        }
    }
}

// The hidden file holds the pixels and the tags before its rename: a file
// whose tags cannot be written keeps its picture, and says why it has no tags.
TEST(output_formats, the_hidden_file_has_its_tags_before_it_is_renamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("result.jpg");
    const output_format jpeg{".jpg", 90, kiv::save_libraries::freeimage, true};
    for (bool writable : {true, false}) {
        SCOPED_TRACE(testing::Message() << "writable " << writable);
        image_photo picture = test_picture(37, 13);
        picture.tags[QStringLiteral("Artist")] = writable ? QStringLiteral("A. Person") : QStringLiteral("A.\nPerson");
        const hidden_output written = write_hidden_output(picture, path, jpeg);
        EXPECT_TRUE(written.error.isEmpty()) << written.error.toStdString();
        if (!writable) {
            EXPECT_EQ(written.tags_missing.toStdString(), "the metadata tool could not write them");
            ASSERT_TRUE(finish_output_file(written, path).isEmpty());
            image_photo back;
            EXPECT_TRUE(back.load(path, false, false, false));
            EXPECT_EQ(back.width(), 37);
            EXPECT_EQ(leftovers(dir.path()).join(' ').toStdString(), "result.jpg");
            ASSERT_TRUE(QFile::remove(path));
            continue;
        }
        EXPECT_TRUE(written.tags_missing.isEmpty()) << written.tags_missing.toStdString();
        auto hidden = kiv::exiftool::read_specific_tags(written.temporary, {"Artist", "ExifImageWidth"});
        EXPECT_EQ(hidden["Artist"].toStdString(), "A. Person");
        EXPECT_EQ(hidden["ExifImageWidth"].toStdString(), "37");
        const QString error = finish_output_file(written, path);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        auto tags = kiv::exiftool::read_specific_tags(path, {"Artist", "ExifImageWidth", "ExifImageHeight"});
        EXPECT_EQ(tags["Artist"].toStdString(), "A. Person");
        EXPECT_EQ(tags["ExifImageWidth"].toStdString(), "37");
        EXPECT_EQ(tags["ExifImageHeight"].toStdString(), "13");
        EXPECT_EQ(leftovers(dir.path()).join(' ').toStdString(), "result.jpg");
        ASSERT_TRUE(QFile::remove(path));
    }
}
