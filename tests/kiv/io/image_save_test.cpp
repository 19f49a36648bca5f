#include "kiv/metadata/exiftool.h"
#include "kiv/metadata/tag_failure.h"
#include "kiv/io/image_load.h"
#include "kiv/io/grey_palette_png.h"
#include "kiv/io/image_save.h"
#include "support/fake_metadata_tool.h"
#include "support/file_bytes.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using crossbreed = kiv::image_unified<kiv::image_crossbreed>;
using simple1 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
using simple3 = kiv::image_unified<kiv::image_simple<3, unsigned char>>;
using simple4 = kiv::image_unified<kiv::image_simple<4, unsigned char>>;

int next_request_id()
{
    return std::make_unique<kiv::exif_response>()->id + 1;
}

class image_save : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // A 16 x 12 JPEG stored sideways ("Rotate 90 CW") whose EXIF size is that
    // of the camera's full picture.
    QString make_sideways_photo()
    {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(qRgb(90, 140, 200));
        const QString file = path(QStringLiteral("camera.jpg"));
        EXPECT_TRUE(image.save(file, "JPEG", 95));
        EXPECT_TRUE(kiv::exiftool::write_tags(file, {{QStringLiteral("Orientation"), QStringLiteral("Rotate 90 CW")},
                                                     {QStringLiteral("ExifImageWidth"), QStringLiteral("4000")},
                                                     {QStringLiteral("ExifImageHeight"), QStringLiteral("3000")},
                                                     {QStringLiteral("Make"), QStringLiteral("Norvath")}}));
        return file;
    }
};

TEST_F(image_save, written_file_stands_upright_with_its_own_size_and_the_source_tags)
{
    const QString source = make_sideways_photo();
    struct row {
        const char* name;
        std::function<bool(const QString&)> load_and_save;
    };
    auto through = [&source](auto img, const char* format, kiv::save_libraries library) {
        return [img, source, format, library](const QString& out) mutable {
            if (!img.load(source, false, false, true))
                return false;
            return img.save(out, format, 90, library, true, true, false);
        };
    };
    const row table[] = {
        {"out.jpg", through(freeimage(), "", kiv::save_libraries::freeimage)},
        {"out.tif", through(freeimage(), "", kiv::save_libraries::freeimage)},
        {"out_fpng.png", through(freeimage(), "", kiv::save_libraries::fpng)},
        {"out_crossbreed.png", through(crossbreed(), "PNG", kiv::save_libraries::freeimage)},
        {"out_grey.png", through(simple1(), "PNG", kiv::save_libraries::fpng)},
        {"out_rgb.png", through(simple3(), "PNG", kiv::save_libraries::freeimage)},
        {"out_argb.png", through(simple4(), "PNG", kiv::save_libraries::freeimage)},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(r.name);
        const QString out = path(QString::fromLatin1(r.name));
        ASSERT_TRUE(r.load_and_save(out));
        freeimage back;
        ASSERT_TRUE(back.load(out, false, false, false));
        ASSERT_EQ(QSize(back.width(), back.height()), QSize(12, 16));
        bool ok = false;
        auto tags = kiv::exiftool::read_specific_tags(
            out, {QStringLiteral("Orientation"), QStringLiteral("ExifImageWidth"), QStringLiteral("ExifImageHeight"),
                  QStringLiteral("Make")},
            &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(tags[QStringLiteral("Orientation")], QStringLiteral("Horizontal (normal)"));
        EXPECT_EQ(tags[QStringLiteral("ExifImageWidth")], QStringLiteral("12"));
        EXPECT_EQ(tags[QStringLiteral("ExifImageHeight")], QStringLiteral("16"));
        EXPECT_EQ(tags[QStringLiteral("Make")], QStringLiteral("Norvath"));
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("_original")));
    }

    // 8-bit images are written as grey palette images; Qt's PNG writer stores
    // a grey ramp as a grey PNG: either way the stored values come back.
    simple1 mask(3, 1, false);
    mask.data[0] = 0;
    mask.data[1] = 127;
    mask.data[2] = 255;
    const QString out = path(QStringLiteral("mask.png"));
    ASSERT_TRUE(mask.save(out, "PNG", 100, kiv::save_libraries::fpng, true, true, false));
    const QImage back(out);
    ASSERT_TRUE(back.format() == QImage::Format_Indexed8 || back.format() == QImage::Format_Grayscale8);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(back.pixel(x, 0), 0xff000000u + mask.data[x] * 0x010101u);
}

TEST_F(image_save, failures_are_reported_and_only_the_tools_own_backup_is_removed)
{
    simple4 picture(4, 3, true);
    struct row {
        const char* what;
        std::function<bool(const QString&)> save;
        const char* file;
        bool result;
        bool file_written;
        bool request_made;
        kiv::tag_failure noted = kiv::tag_failure::none; // why the tags are missing
    };
    const row table[] = {
        {"image without columns", [](const QString& p) { return simple4(0, 5, false).save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, false); },
         "empty.png", false, false, false},
        {"null crossbreed", [](const QString& p) { return crossbreed().save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, false); },
         "null.png", false, false, false},
        {"empty FreeImage image", [](const QString& p) { return freeimage().save(p, "", 90, kiv::save_libraries::freeimage, true, true, false); },
         "empty.jpg", false, false, false},
        // A value the tool cannot take on one line: the tag write fails, the
        // picture stays.
        {"tag write refused",
         [&picture](const QString& p) {
             auto copy = picture;
             copy.tags[QStringLiteral("ImageDescription")] = QStringLiteral("two\nlines");
             return copy.save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, false);
         },
         "refused.png", true, true, false, kiv::tag_failure::refused},
        {"no tags", [&picture](const QString& p) { return picture.save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, true); },
         "plain.png", true, true, false},
        // The tool writes no BMP files: nothing to write is not a failure.
        {"format without tags", [](const QString& p) { return freeimage(4, 3, true).save(p, "", 90, kiv::save_libraries::freeimage, true, true, false); },
         "picture.bmp", true, true, false},
        {"tags written", [&picture](const QString& p) { return picture.save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, false); },
         "tagged.png", true, true, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        const QString out = path(QString::fromLatin1(r.file));
        // Someone else's file of the backup's name is not ours to delete.
        const QString backup = out + QStringLiteral("_original");
        {
            QFile f(backup);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not ours");
        }
        const int before = next_request_id();
        EXPECT_EQ(r.save(out), r.result);
        EXPECT_EQ(int(kiv::last_tag_failure()), int(r.noted));
        EXPECT_EQ(next_request_id() > before + 1, r.request_made);
        EXPECT_EQ(QFileInfo::exists(out), r.file_written);
        EXPECT_TRUE(QFileInfo::exists(backup));
    }
}

// Only the tags the call asks for reach the written file: none of the
// source's camera, capture time or position unless copy_tags, nothing at all
// with no_tags, whichever writer wrote the pixels.
TEST_F(image_save, no_source_tag_reaches_a_file_that_did_not_ask_for_it)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(qRgb(90, 140, 200));
    const QString source = path(QStringLiteral("phone.jpg"));
    ASSERT_TRUE(image.save(source, "JPEG", 95));
    ASSERT_TRUE(kiv::exiftool::write_tags(source, {{QStringLiteral("Make"), QStringLiteral("Norvath")},
                                                   {QStringLiteral("Model"), QStringLiteral("Bench 1")},
                                                   {QStringLiteral("DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09")},
                                                   {QStringLiteral("GPSLatitude"), QStringLiteral("48.8584")},
                                                   {QStringLiteral("GPSLatitudeRef"), QStringLiteral("N")},
                                                   {QStringLiteral("GPSLongitude"), QStringLiteral("2.2945")},
                                                   {QStringLiteral("GPSLongitudeRef"), QStringLiteral("E")}}));
    const char* const private_tags[] = {"Make", "Model", "DateTimeOriginal", "GPSLatitude", "GPSLongitude"};
    {
        const auto tags = kiv::exiftool::read_tags(source);
        for (const char* tag : private_tags)
            ASSERT_EQ(tags.count(QString::fromLatin1(tag)), 1u) << tag;
    }

    struct row {
        const char* file;
        std::function<bool(const QString&, bool copy_tags, bool no_tags)> load_and_save;
    };
    auto through = [&source](auto img, const char* format, kiv::save_libraries library) {
        return [img, source, format, library](const QString& out, bool copy_tags, bool no_tags) mutable {
            if (!img.load(source, false, false, true))
                return false;
            return img.save(out, format, 90, library, copy_tags, true, no_tags);
        };
    };
    const row table[] = {
        {"freeimage.jpg", through(freeimage(), "", kiv::save_libraries::freeimage)},
        {"freeimage.tif", through(freeimage(), "", kiv::save_libraries::freeimage)},
        {"freeimage.png", through(freeimage(), "", kiv::save_libraries::freeimage)},
        {"fpng.png", through(freeimage(), "", kiv::save_libraries::fpng)},
        {"crossbreed.jpg", through(crossbreed(), "JPEG", kiv::save_libraries::freeimage)},
        {"rgb.jpg", through(simple3(), "JPEG", kiv::save_libraries::freeimage)},
    };
    int n = 0;
    for (const row& r : table)
        for (bool copy_tags : {false, true})
            for (bool no_tags : {false, true}) {
                SCOPED_TRACE(std::string(r.file) + (copy_tags ? " copy_tags" : "") + (no_tags ? " no_tags" : ""));
                const QString out = path(QStringLiteral("%1_%2").arg(n++).arg(QString::fromLatin1(r.file)));
                ASSERT_TRUE(r.load_and_save(out, copy_tags, no_tags));
                bool ok = false;
                auto tags = kiv::exiftool::read_tags(out, false, false, &ok);
                ASSERT_TRUE(ok);
                for (const char* tag : private_tags)
                    EXPECT_EQ(tags.count(QString::fromLatin1(tag)), copy_tags && !no_tags ? 1u : 0u) << tag;
                if (!no_tags) {
                    EXPECT_EQ(tags[QStringLiteral("Orientation")], QStringLiteral("Horizontal (normal)"));
                }
            }
}

// Qt keeps a PNG's text chunks (XMP among them) with the pixels it reads and
// would write them back.
TEST_F(image_save, text_chunks_read_with_the_pixels_are_not_written_back)
{
    QImage image(16, 12, QImage::Format_ARGB32);
    image.fill(qRgb(90, 140, 200));
    image.setText(QStringLiteral("Comment"), QStringLiteral("Studio 4, Mrs Example"));
    const QString source = path(QStringLiteral("edited.png"));
    ASSERT_TRUE(image.save(source, "PNG"));
    ASSERT_TRUE(kiv::exiftool::write_tags(source, {{QStringLiteral("XMP-tiff:Make"), QStringLiteral("Norvath")},
                                                   {QStringLiteral("XMP-exif:GPSLatitude"), QStringLiteral("48.8584")},
                                                   {QStringLiteral("XMP-exif:GPSLatitudeRef"), QStringLiteral("N")}}));
    const char* const private_tags[] = {"Comment", "Make", "GPSLatitude"};
    crossbreed img;
    ASSERT_TRUE(img.load(source, false, false, true));
    ASSERT_FALSE(img.textKeys().isEmpty()); // what Qt read with the pixels
    int n = 0;
    for (const char* file : {"out.png", "out.jpg"})
        for (bool copy_tags : {false, true})
            for (bool no_tags : {false, true}) {
                SCOPED_TRACE(std::string(file) + (copy_tags ? " copy_tags" : "") + (no_tags ? " no_tags" : ""));
                const QString out = path(QStringLiteral("%1_%2").arg(n++).arg(QString::fromLatin1(file)));
                ASSERT_TRUE(img.save(out, out.endsWith(QLatin1String("png")) ? "PNG" : "JPEG", 90,
                                     kiv::save_libraries::freeimage, copy_tags, true, no_tags));
                bool ok = false;
                const auto tags = kiv::exiftool::read_tags(out, false, false, &ok);
                ASSERT_TRUE(ok);
                for (const char* tag : private_tags)
                    EXPECT_EQ(tags.count(QString::fromLatin1(tag)), copy_tags && !no_tags ? 1u : 0u) << tag;
                const QImage back(out);
                EXPECT_EQ(back.size(), QSize(16, 12));
                EXPECT_NEAR(qBlue(back.pixel(5, 5)), 200, 4);
            }
}

// A phone JPEG whose EXIF block is broken (its ExifIFD pointer points past
// the end) still saves: the written file gets a sound block of its own with
// the orientation and size, not a copy of the broken one.
TEST_F(image_save, photo_with_a_broken_exif_block_saves_with_its_own_tags)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(qRgb(200, 120, 40));
    const QString source = path(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(image.save(source, "JPEG", 95));
    ASSERT_TRUE(kiv::exiftool::write_tags(source, {{QStringLiteral("Make"), QStringLiteral("Norvath")},
                                                   {QStringLiteral("Orientation#"), QStringLiteral("1")},
                                                   {QStringLiteral("DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09")}}));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int tiff = bytes.indexOf(QByteArray("Exif\0\0", 6)) + 6;
    ASSERT_GT(tiff, 6);
    const bool big_endian = bytes.mid(tiff, 2) == "MM";
    auto get = [&](int at, int size) {
        quint32 v = 0;
        for (int i = 0; i < size; ++i)
            v |= quint32(quint8(bytes[at + i])) << (8 * (big_endian ? size - 1 - i : i));
        return v;
    };
    const int ifd0 = tiff + int(get(tiff + 4, 4));
    bool patched = false;
    for (int i = 0, entries = int(get(ifd0, 2)); i < entries; ++i) {
        const int entry = ifd0 + 2 + 12 * i;
        if (get(entry, 2) != 0x8769) // ExifIFD pointer
            continue;
        for (int b = 0; b < 4; ++b) // 0x00fffff0, far past the end of the block
            bytes[entry + 8 + b] = char(big_endian ? "\x00\xff\xff\xf0"[b] : "\xf0\xff\xff\x00"[b]);
        patched = true;
    }
    ASSERT_TRUE(patched);
    file.seek(0);
    file.write(bytes);
    file.close();

    freeimage img;
    ASSERT_TRUE(img.load(source, false, false, true));
    EXPECT_EQ(img.tags[QStringLiteral("Make")], QStringLiteral("Norvath"));
    for (bool copy_tags : {true, false}) {
        SCOPED_TRACE(copy_tags ? "copy_tags" : "own tags only");
        const QString out = path(copy_tags ? QStringLiteral("copied.jpg") : QStringLiteral("own.jpg"));
        ASSERT_TRUE(img.save(out, "", 90, kiv::save_libraries::freeimage, copy_tags, true, false));
        bool ok = false;
        auto tags = kiv::exiftool::read_specific_tags(
            out, {QStringLiteral("Orientation"), QStringLiteral("ExifImageWidth"), QStringLiteral("ExifImageHeight")},
            &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(tags[QStringLiteral("Orientation")], QStringLiteral("Horizontal (normal)"));
        EXPECT_EQ(tags[QStringLiteral("ExifImageWidth")], QStringLiteral("16"));
        EXPECT_EQ(tags[QStringLiteral("ExifImageHeight")], QStringLiteral("12"));
        EXPECT_EQ(QImage(out).size(), QSize(16, 12));
    }
}

// The metadata tool reads one argument per line: a path with a line break
// cannot take the tags, so nothing is written at all (not a picture file
// that the call then reports as failed).
TEST_F(image_save, path_with_a_line_break_is_refused_before_anything_is_written)
{
    freeimage fi(4, 3, true);
    crossbreed qt(4, 3, true);
    simple4 plain(4, 3, true);
    struct row {
        const char* name;
        std::function<bool(const QString&)> save;
    };
    const row table[] = {
        {"bad\nname.jpg", [&](const QString& p) { return fi.save(p, "", 90, kiv::save_libraries::freeimage, true, true, false); }},
        {"bad\rname.tif", [&](const QString& p) { return fi.save(p, "", 90, kiv::save_libraries::freeimage, true, true, false); }},
        {"bad\r\nname.png", [&](const QString& p) { return fi.save(p, "", 90, kiv::save_libraries::fpng, false, true, false); }},
        {"bad\nname.png", [&](const QString& p) { return qt.save(p, "PNG", 90, kiv::save_libraries::freeimage, false, false, false); }},
        {"bad\nname.jpg", [&](const QString& p) { return plain.save(p, "JPEG", 90, kiv::save_libraries::freeimage, true, true, false); }},
    };
    QDir folder(dir.path());
    for (const row& r : table) {
        SCOPED_TRACE(QString::fromLatin1(r.name).replace('\n', "\\n").replace('\r', "\\r").toStdString());
        EXPECT_FALSE(r.save(path(QString::fromLatin1(r.name))));
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

// A tool that keeps a backup of every file it writes: the backup made during
// the save goes, and the save still succeeds.
TEST_F(image_save, backup_the_tool_makes_during_the_save_is_removed)
{
    const QString script = path(QStringLiteral("backup_tool.pl"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("use strict; use warnings; $| = 1;\n"
                "my @args;\n"
                "while (my $line = <STDIN>) {\n"
                "    chomp $line;\n"
                "    if ($line =~ /^-execute(\\d+)$/) {\n"
                "        for my $file (grep { m{^/} } @args) {\n"
                "            open(my $in, '<:raw', $file) or next;\n"
                "            open(my $out, '>:raw', \"${file}_original\") or next;\n"
                "            local $/; my $data = <$in>; print {$out} $data;\n"
                "        }\n"
                "        print \"    1 image files updated\\n{ready$1}\\n\";\n"
                "        @args = ();\n"
                "    } else { push @args, $line; }\n"
                "}\n");
    }
    kiv::exiftool::shutdown();
    QSettings().setValue(QStringLiteral("exiftool_script"), script);

    simple4 picture(4, 3, true);
    const QString out = path(QStringLiteral("backed_up.png"));
    const bool saved = picture.save(out, "PNG", 90, kiv::save_libraries::freeimage, true, true, false);

    kiv::exiftool::shutdown();
    QSettings().remove(QStringLiteral("exiftool_script"));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("_original")));
}

// A metadata tool that fails on the tags -- it ends, answers words that are
// not its own, or writes garbage into the file and says it updated it --
// never costs the picture: every writer's file is the one it writes without
// tags, byte for byte, and why the tags are missing is noted. A PNG whose
// stub the tool failed on, or damaged, is written without asking it again.
TEST_F(image_save, a_tool_that_fails_on_the_tags_leaves_the_untagged_file)
{
    const QString source = make_sideways_photo();
    auto photo = std::make_shared<freeimage>();
    ASSERT_TRUE(photo->load(source, false, false, true));
    auto photo32 = std::make_shared<freeimage>(*photo);
    photo32->convert_to_32_bits();
    auto layer = std::make_shared<simple1>(83, 61, false);
    for (int i = 0; i < 83 * 61; ++i)
        layer->data[i] = static_cast<unsigned char>((i * 131) & 255);
    layer->tags[QStringLiteral("Description")] = QStringLiteral("a brush record");
    struct writer {
        const char* file;
        std::function<bool(const QString&, bool no_tags)> save;
    };
    const writer writers[] = {
        // Without the photo's file times, its tags are written ahead, into
        // stubs, while its pixels are encoded.
        {"fast.png", [&](const QString& p, bool no_tags) { return photo32->save(p, "", 90, kiv::save_libraries::fpng, false, true, no_tags); }},
        {"freeimage.png", [&](const QString& p, bool no_tags) { return photo->save(p, "", 90, kiv::save_libraries::freeimage, true, true, no_tags); }},
        {"freeimage.tif", [&](const QString& p, bool no_tags) { return photo->save(p, "", -1, kiv::save_libraries::freeimage, true, true, no_tags); }},
        {"freeimage.jpg", [&](const QString& p, bool no_tags) { return photo->save(p, "", 90, kiv::save_libraries::freeimage, true, true, no_tags); }},
        {"layer.png", [&](const QString& p, bool no_tags) { return layer->save(p, "PNG", 83, kiv::save_libraries::freeimage, true, true, no_tags); }},
    };
    using tool = kiv_test::fake_metadata_tool;
    const struct {
        const char* what;
        tool::on_write behaviour;
        kiv::tag_failure noted;
    } tools[] = {
        {"ends", tool::on_write::crash, kiv::tag_failure::tool_failed},
        {"answers nonsense", tool::on_write::nonsense, kiv::tag_failure::refused},
        {"writes garbage", tool::on_write::garbage, kiv::tag_failure::tool_failed},
    };
    for (const auto& t : tools) {
        tool fake(dir.path(), t.behaviour);
        ASSERT_TRUE(fake.ok);
        for (const writer& w : writers) {
            SCOPED_TRACE(std::string(t.what) + " / " + w.file);
            const QString untagged = path(QStringLiteral("untagged_") + QLatin1String(w.file));
            const QString out = path(QLatin1String(w.file));
            ASSERT_TRUE(w.save(untagged, true));
            const int writes = fake.writes();
            ASSERT_TRUE(w.save(out, false));
            EXPECT_EQ(int(kiv::last_tag_failure()), int(t.noted));
            EXPECT_TRUE(kiv_test::file_bytes(out) == kiv_test::file_bytes(untagged));
            // Asked once: a tool that failed on the stub or damaged it is not
            // handed the file.
            if (t.behaviour != tool::on_write::nonsense) {
                EXPECT_EQ(fake.writes() - writes, 1);
            }
        }
    }
}

// A PNG gets its tags without the metadata tool copying its pixels: the saved
// file must be the one the tool gives when it rewrites the untagged file whole.
TEST_F(image_save, png_tags_give_the_file_the_tools_whole_rewrite_gives)
{
    const QString source = make_sideways_photo();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The tags a save hands the tool: the source's (when copied), upright,
    // with the written size, filtered.
    auto handed = [](kiv::exif_tag_map tags, bool copy_tags, int w, int h) {
        if (!copy_tags)
            tags.clear();
        tags.erase(QStringLiteral("Orientation"));
        tags[QStringLiteral("Orientation#")] = QStringLiteral("1");
        tags[QStringLiteral("ExifImageWidth")] = QString::number(w);
        tags[QStringLiteral("ExifImageHeight")] = QString::number(h);
        return kiv::exiftool::remove_nonwriteable_tags(tags, false);
    };
    // Each picture is made once and saved twice: a decoded photo gets a
    // profile stamped with the time it was made.
    struct picture {
        kiv::exif_tag_map tags; // what the save hands the tool
        std::function<bool(const QString&, bool no_tags)> save;
    };
    auto photo = [&](kiv::save_libraries library, int quality, bool bits32, bool profile, bool copy_tags) {
        auto img = std::make_shared<freeimage>();
        EXPECT_TRUE(img->load(source, false, false, true));
        if (bits32)
            img->convert_to_32_bits();
        if (profile)
            img->set_icc_profile(static_cast<void*>(srgb));
        return picture{handed(img->tags, copy_tags, img->width(), img->height()),
                       [=](const QString& out, bool no_tags) {
                           return img->save(out, "", quality, library, copy_tags, true, no_tags);
                       }};
    };
    auto brush = [&] {
        auto layer = std::make_shared<simple1>(83, 61, false);
        for (int i = 0; i < 83 * 61; ++i)
            layer->data[i] = static_cast<unsigned char>(i % 5 == 0 ? 127 : (i * 131) & 255);
        layer->tags[QStringLiteral("Description")] = QStringLiteral("{\"strokes\":[1,2,3],\"name\":\"\u00fc = x\"}");
        return picture{handed(layer->tags, true, 83, 61), [=](const QString& out, bool no_tags) {
                           return layer->save(out, "PNG", 83, kiv::save_libraries::freeimage, true, true, no_tags);
                       }};
    };
    const struct {
        const char* name;
        picture made;
    } table[] = {
        {"fast PNG, RGBA", photo(kiv::save_libraries::fpng, 90, true, false, true)},
        {"fast PNG, RGBA with a profile", photo(kiv::save_libraries::fpng, 90, true, true, true)},
        {"fast PNG, slower mode, no source tags", photo(kiv::save_libraries::fpng, 0, true, true, false)},
        {"fast PNG, slower mode, no profile, no source tags", photo(kiv::save_libraries::fpng, 0, true, false, false)},
        {"fast PNG with a profile, no source tags", photo(kiv::save_libraries::fpng, 90, true, true, false)},
        {"FreeImage PNG, RGB with a profile", photo(kiv::save_libraries::freeimage, 90, false, true, true)},
        {"brush layer, grey palette", brush()},
    };
    auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const auto& r : table) {
        SCOPED_TRACE(r.name);
        const QString saved = path(QStringLiteral("saved.png")), theirs = path(QStringLiteral("theirs.png"));
        ASSERT_TRUE(r.made.save(saved, false));
        ASSERT_TRUE(r.made.save(theirs, true));
        const QByteArray untagged = bytes(theirs);
        ASSERT_TRUE(kiv::exiftool::write_tags(theirs, r.made.tags));
        EXPECT_FALSE(bytes(theirs) == untagged);
        EXPECT_TRUE(bytes(saved) == bytes(theirs)) << bytes(saved).size() << " against " << bytes(theirs).size();
        // A copied photo's tags carry its file's time and rights, which the
        // tool gives the written file.
        EXPECT_EQ(QFileInfo(saved).permissions(), QFileInfo(theirs).permissions());
        if (r.made.tags.count(QStringLiteral("FileModifyDate"))) {
            EXPECT_EQ(QFileInfo(saved).lastModified(), QFileInfo(theirs).lastModified());
        }
    }
    cmsCloseProfile(srgb);
}

} // namespace

namespace {

// The file Qt writes for an ARGB32 grey copy of the layer converted to the
// 256-grey palette.
QByteArray converted_grey_copys_file(const simple1& layer, int quality, const QString& path)
{
    QImage grey(layer.width, layer.height, QImage::Format_ARGB32);
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            grey.setPixel(x, y, 0xff000000u + layer.data[y * layer.width + x] * 0x010101u);
    QVector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = 0xff000000u + static_cast<unsigned>(i) * 0x010101u;
    EXPECT_TRUE(grey.convertToFormat(QImage::Format_Indexed8, ramp).save(path, "PNG", quality));
    return kiv_test::file_bytes(path);
}

// A brush layer goes out as a grey palette PNG: byte for byte the file that
// an ARGB32 grey copy converted to the 256-grey palette gives.
TEST(image_save_grey, palette_png_is_the_converted_grey_copys_file)
{
    QTemporaryDir dir;
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{640, 3}}) {
        simple1 layer(w, h, false);
        for (int i = 0; i < w * h; ++i)
            layer.data[i] = static_cast<unsigned char>(i % 7 == 0 ? 127 : (i * 37) & 255);
        const QString ours = dir.filePath("ours.png");
        ASSERT_TRUE(layer.save(ours, "PNG", 83, kiv::save_libraries::freeimage, false, false, true));
        EXPECT_TRUE(kiv_test::file_bytes(ours) == converted_grey_copys_file(layer, 83, dir.filePath("theirs.png")))
            << w << " x " << h;
    }
}

// A layer of one value everywhere gives the same file each time: the kept
// file is written again only for the same size, value, format and quality,
// never for a layer that differs in one pixel, and a write that cannot be
// made still fails.
TEST(image_save_grey, a_uniform_layer_is_written_again_from_its_kept_file_only_when_nothing_differs)
{
    QTemporaryDir dir;
    struct row {
        const char* what;
        int w, h;
        unsigned char value;
        int quality;
        int odd_pixel; // -1: none; else this pixel is value + 1
        bool reused;
    };
    const row rows[] = {
        {"first uniform layer", 37, 23, 127, 83, -1, false},
        {"the same again", 37, 23, 127, 83, -1, true},
        {"another value", 37, 23, 128, 83, -1, false},
        {"another quality", 37, 23, 128, 50, -1, false},
        {"the size turned", 23, 37, 128, 50, -1, false},
        {"the same as the kept one but its last pixel", 23, 37, 128, 50, 23 * 37 - 1, false},
        {"the same as the kept one but its first pixel", 23, 37, 128, 50, 0, false},
        {"the kept one again", 23, 37, 128, 50, -1, true},
        {"one row", 640, 1, 0, 83, -1, false},
        {"one pixel", 1, 1, 255, 83, -1, false},
        {"one pixel again", 1, 1, 255, 83, -1, true},
    };
    for (const row& r : rows) {
        simple1 layer(r.w, r.h, false);
        std::memset(layer.data, r.value, static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
        if (r.odd_pixel >= 0)
            layer.data[r.odd_pixel] = static_cast<unsigned char>(r.value + 1);
        const long before = kiv::grey_palette_reuses();
        const QString ours = dir.filePath("ours.png");
        QFile::remove(ours);
        ASSERT_TRUE(layer.save(ours, "PNG", r.quality, kiv::save_libraries::freeimage, false, false, true)) << r.what;
        EXPECT_EQ(kiv::grey_palette_reuses() - before, r.reused ? 1 : 0) << r.what;
        EXPECT_TRUE(kiv_test::file_bytes(ours) == converted_grey_copys_file(layer, r.quality, dir.filePath("theirs.png")))
            << r.what;
    }

    // Made ahead on another thread: the next write of that layer takes it.
    {
        kiv::prepare_uniform_grey_palette(61, 17, 127, "PNG", 83);
        kiv::prepare_uniform_grey_palette(61, 17, 127, "PNG", 83); // already under way: nothing more
        simple1 layer(61, 17, false);
        std::memset(layer.data, 127, 61 * 17);
        // Pixels that are not of one value prepare nothing and keep what is kept.
        simple1 mixed(61, 17, false);
        std::memset(mixed.data, 127, 61 * 17);
        mixed.data[61 * 17 - 1] = 0;
        kiv::prepare_grey_palette(mixed.data, 61, 17, "PNG", 83);
        const long before = kiv::grey_palette_reuses();
        const QString ours = dir.filePath("ahead.png");
        ASSERT_TRUE(layer.save(ours, "PNG", 83, kiv::save_libraries::freeimage, false, false, true));
        EXPECT_EQ(kiv::grey_palette_reuses() - before, 1);
        EXPECT_TRUE(kiv_test::file_bytes(ours) == converted_grey_copys_file(layer, 83, dir.filePath("theirs.png")));
        // And from the pixels, as the brush layer is prepared.
        simple1 other(5, 3, false);
        std::memset(other.data, 9, 15);
        kiv::prepare_grey_palette(other.data, 5, 3, "PNG", 83);
        const long again = kiv::grey_palette_reuses();
        ASSERT_TRUE(other.save(ours, "PNG", 83, kiv::save_libraries::freeimage, false, false, true));
        EXPECT_EQ(kiv::grey_palette_reuses() - again, 1);
        EXPECT_TRUE(kiv_test::file_bytes(ours) == converted_grey_copys_file(other, 83, dir.filePath("theirs.png")));
    }

    simple1 kept(1, 1, false);
    kept.data[0] = 255;
    EXPECT_FALSE(kept.save(dir.filePath("no/such/folder/layer.png"), "PNG", 83, kiv::save_libraries::freeimage,
                           false, false, true));
    const QString existing = dir.filePath("bigger.png");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, 'x'));
    }
    ASSERT_TRUE(kept.save(existing, "PNG", 83, kiv::save_libraries::freeimage, false, false, true));
    EXPECT_TRUE(kiv_test::file_bytes(existing) == converted_grey_copys_file(kept, 83, dir.filePath("theirs.png")))
        << "a longer file in the way is replaced, not overwritten in part";
}

} // namespace
