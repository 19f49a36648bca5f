#include "kiv/metadata/exiftool.h"
#include "kiv/io/image_load.h"
#include "kiv/io/image_save.h"
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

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
        {"out_fpng.png", through(freeimage(), "", kiv::save_libraries::fpng)},
        {"out_crossbreed.png", through(crossbreed(), "PNG", kiv::save_libraries::freeimage)},
        {"out_grey.png", through(simple1(), "PNG", kiv::save_libraries::fpng)},
        {"out_rgb.png", through(simple3(), "PNG", kiv::save_libraries::freeimage)},
        {"out_argb.png", through(simple4(), "PNG", kiv::save_libraries::freeimage)},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        const QString out = path(QString::fromLatin1(r.name));
        ASSERT_TRUE(r.load_and_save(out));
        ASSERT_EQ(QImage(out).size(), QSize(12, 16));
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
    };
    const row table[] = {
        {"image without columns", [](const QString& p) { return simple4(0, 5, false).save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, false); },
         "empty.png", false, false, false},
        {"null crossbreed", [](const QString& p) { return crossbreed().save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, false); },
         "null.png", false, false, false},
        {"empty FreeImage image", [](const QString& p) { return freeimage().save(p, "", 90, kiv::save_libraries::freeimage, true, true, false); },
         "empty.jpg", false, false, false},
        // A value the tool cannot take on one line: the tag write fails.
        {"tag write refused",
         [&picture](const QString& p) {
             auto copy = picture;
             copy.tags[QStringLiteral("ImageDescription")] = QStringLiteral("two\nlines");
             return copy.save(p, "PNG", 90, kiv::save_libraries::freeimage, true, true, false);
         },
         "refused.png", false, true, false},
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
        EXPECT_EQ(next_request_id() > before + 1, r.request_made);
        EXPECT_EQ(QFileInfo::exists(out), r.file_written);
        EXPECT_TRUE(QFileInfo::exists(backup));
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

} // namespace
