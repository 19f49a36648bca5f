#include "kiv/image/image_unified.h"
#include "support/decoder_peak.h"
#include "support/file_bytes.h"
#include "support/std_stream_capture.h"
#include "support/tiff_entries.h"
#include <FreeImage.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <iostream>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;

// Above what the decoder takes for a small picture (some 20 MB), far below
// one copy of the fixtures' tag data.
constexpr std::uint64_t small_peak = std::uint64_t(64) << 20;

// Thousands of tags of one kind, each pointing at the same 64 kB: 190 MB of
// tag data in a file of 100 kB.
void add_shared_tags(kiv_test::tiff_entries& t, std::uint16_t first_tag, bool same_tag)
{
    t.blocks["shared"] = QByteArray(64 << 10, '\x5a');
    for (int i = 0; i < 3000; ++i)
        t.add(std::uint16_t(same_tag ? first_tag : first_tag + i), 7, 64 << 10, "shared");
}

} // namespace

// libtiff copies every tag's data each time a reader opens the file: private
// tags sharing one block made the decoder take some 300 MB for 16 x 16
// pixels. The decoder reads only the tags that describe the picture, so such
// a file loads as the same picture without them; tags it does read that hold
// far more than the picture needs refuse the file, saying so. Either way the
// decoder stays small.
TEST(TiffDirectoryTrim, TagHeavyFilesCostNoMoreThanTheirPicture)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::uint16_t samples, bits, photometric;
        std::uint16_t tag;
        bool same_tag;
        bool big_endian, big_tiff;
        const char* why; // empty: loads as the picture without the tags
    } cases[] = {
        {"8-bit grey, private tags", 1, 8, 1, 40000, false, false, false, ""},
        {"8-bit grey, private tags, big-endian", 1, 8, 1, 40000, false, true, false, ""},
        {"16-bit RGB, private tags", 3, 16, 2, 40000, false, false, false, ""},
        {"16-bit RGB, private tags, BigTIFF", 3, 16, 2, 40000, false, false, true, ""},
        {"16-bit RGB, private tags, big-endian BigTIFF", 3, 16, 2, 40000, false, true, true, ""},
        {"8-bit palette, private tags below the public ones' end", 1, 8, 3, 1000, false, false, false, ""},
        {"16-bit RGB, the profile repeated", 3, 16, 2, 34675, true, false, false,
         "Its tags hold 187 MB of data, more than this program takes for a picture of 16 x 16 pixels."},
        {"8-bit RGB, the profile repeated, big-endian BigTIFF", 3, 8, 2, 34675, true, true, true,
         "Its tags hold 187 MB of data, more than this program takes for a picture of 16 x 16 pixels."},
    };
    kiv_test::decoder_peak_probe probe;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kiv_test::tiff_entries plain =
            kiv_test::plain_tiff(16, 16, c.samples, c.bits, c.photometric, c.big_endian, c.big_tiff);
        if (c.photometric == 3) {
            plain.blocks["colours"] = QByteArray(768 * 2, '\x40');
            plain.add(320, 3, 768, "colours");
        }
        kiv_test::tiff_entries heavy = plain;
        add_shared_tags(heavy, c.tag, c.same_tag);
        const QString plain_file = dir.filePath("plain.tif"), heavy_file = dir.filePath("heavy.tif");
        kiv_test::write_file(plain_file, plain.bytes());
        kiv_test::write_file(heavy_file, heavy.bytes());
        ASSERT_LT(kiv_test::file_bytes(heavy_file).size(), 150 << 10);

        freeimage without;
        without.load(plain_file, {});
        ASSERT_TRUE(static_cast<bool>(without));
        probe.last_peak_bytes();
        freeimage with;
        QString err;
        {
            std_stream_capture capture;
            with.load(heavy_file, {});
            err = QString::fromUtf8(capture.take().err);
        }
        const std::uint64_t peak = probe.last_peak_bytes();
        std::cout << c.name << ": the decoder's peak " << peak / (1 << 20) << " MB" << std::endl;
        EXPECT_GT(peak, 0u);
        EXPECT_LT(peak, small_peak) << peak / (1 << 20) << " MB";
        if (*c.why) {
            EXPECT_FALSE(static_cast<bool>(with));
            EXPECT_TRUE(err.contains(QStringLiteral("Can't load ") + heavy_file + QStringLiteral(". ") +
                                     QString::fromLatin1(c.why)))
                << err.toStdString();
            continue;
        }
        ASSERT_TRUE(static_cast<bool>(with)) << err.toStdString();
        ASSERT_EQ(with.width(), 16);
        const unsigned line = FreeImage_GetLine(with.get_bitmap());
        ASSERT_EQ(line, FreeImage_GetLine(without.get_bitmap()));
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(std::memcmp(with.data_row(y), without.data_row(y), line), 0) << y;
    }
}

// The tags the decoder keeps may hold a sixteenth of the picture and 8 MB:
// each worker's reader holds them, twice while it reads them. The rows sit
// on either side of that line and inside the half and 16 MB it once was.
TEST(TiffDirectoryTrim, TagsMayHoldASixteenthOfThePictureAndEightMegabytes)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::uint32_t side;
        int blocks; // copies of one 64 kB profile
        const char* why; // empty: loads
    } cases[] = {
        {"16 x 16, 7.5 MB of tags", 16, 120, ""},
        {"16 x 16, 12 MB of tags", 16, 192,
         "Its tags hold 12 MB of data, more than this program takes for a picture of 16 x 16 pixels."},
        {"4096 x 4096 grey (16 MB), 8.5 MB of tags", 4096, 136, ""},
        {"4096 x 4096 grey (16 MB), 10 MB of tags", 4096, 160,
         "Its tags hold 10 MB of data, more than this program takes for a picture of 4096 x 4096 pixels."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kiv_test::tiff_entries t = kiv_test::plain_tiff(c.side, c.side, 1, 8, 1);
        t.blocks["shared"] = QByteArray(64 << 10, '\x5a');
        for (int i = 0; i < c.blocks; ++i)
            t.add(34675, 7, 64 << 10, "shared");
        const QString file = dir.filePath("tagged.tif");
        kiv_test::write_file(file, t.bytes());
        freeimage img;
        std_stream_capture capture;
        img.load(file, {});
        const QString err = QString::fromUtf8(capture.take().err);
        if (!*c.why) {
            EXPECT_TRUE(static_cast<bool>(img)) << err.toStdString();
            EXPECT_EQ(img.width(), int(c.side));
            continue;
        }
        EXPECT_FALSE(static_cast<bool>(img));
        EXPECT_TRUE(err.contains(QStringLiteral("Can't load ") + file + QStringLiteral(". ") + QString::fromLatin1(c.why)))
            << err.toStdString();
    }
}
