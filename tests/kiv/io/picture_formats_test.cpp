// One small picture of every format the open dialog offers, written by
// FreeImage's own writers where it has one and byte by byte where it has
// not, then loaded as a photo is loaded (real metadata tool, the isolated
// decoder, the conversion to 32 bits). Each is either shown with the colours
// it was written with or refused with a line that names the file and a true
// reason. All rows load in this one process: a format that ends the program
// ends this test program. The same pictures cut short, and with bytes after
// them, are programs of their own (picture_formats_cut_short_test,
// picture_formats_bytes_after_test), so that none of the three runs long.
#include "kiv/image/image_unified.h"
#include "support/file_bytes.h"
#include "support/open_list_pictures.h"
#include "support/std_stream_capture.h"
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using namespace kiv_test::pictures;

rgba shown(const freeimage& img, int x, int y)
{
    const unsigned char* row = img.data_row(y);
    if (img.bits_per_pixel() == 64) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(row) + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    const unsigned char* p = row + x * 4;
    return {p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE], p[FI_RGBA_ALPHA]};
}

std::string text_of(const rgba& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
           std::to_string(c[3]);
}

// The pixels that differ from the expected ones by more than the tolerance
// (expected 16-bit samples seen at 8 bits when shift is 8); the first few.
std::string differences(const freeimage& img, const outcome& e, int shift)
{
    std::string found;
    int count = 0;
    if (!e.pixel)
        return found;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            rgba want = e.pixel(x, y);
            for (int& v : want)
                v >>= shift;
            const rgba got = shown(img, x, y);
            bool off = false;
            // A fully transparent pixel has no colour to keep (writers drop it).
            for (int c = want[3] == 0 ? 3 : 0; c < 4; ++c)
                off = off || std::abs(got[c] - want[c]) > (e.tolerance >> shift);
            if (off && count++ < 4)
                found += " (" + std::to_string(x) + "," + std::to_string(y) + ") shows " + text_of(got) +
                         ", written " + text_of(want) + ";";
        }
    if (count > 4)
        found += " and " + std::to_string(count - 4) + " more";
    return found;
}

class picture_formats : public ::testing::TestWithParam<format_row> {};

TEST_P(picture_formats, each_loads_with_its_colours_or_is_refused_saying_why)
{
    const format_row& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(row.file));
    const QByteArray bytes = row.write();
    ASSERT_FALSE(bytes.isEmpty()) << "the writer made no file";
    kiv_test::write_file(path, bytes);

    const outcome& e = row.expected;
    freeimage img;
    std::string kept_as;
    std::string kept_differences;
    std_stream_capture capture;
    // As a photo is loaded: the conversion only when it loaded.
    const bool loaded = img.load(path, false, false, true);
    if (img.width() > 0)
        kept_as = std::to_string(img.width()) + " x " + std::to_string(img.height()) + ", " +
                  std::to_string(img.bits_per_pixel()) + " bits";
    if (img) {
        if (!e.refusal && img.bits_per_pixel() == e.bits && img.width() == e.width && img.height() == e.height)
            kept_differences = differences(img, e, 0);
        img.convert_to_32_bits();
    }
    const QString err = QString::fromUtf8(capture.take().err);
    const std::string said = "\nstandard error:\n" + err.toStdString();
    const QString line_start = QStringLiteral("Can't load ") + path + QStringLiteral(". ");

    const QString no_reason = QStringLiteral("Its decoder gave no picture and no reason.");
    EXPECT_FALSE(err.contains(no_reason)) << said;
    if (e.refusal) {
        EXPECT_FALSE(loaded) << said;
        EXPECT_FALSE(img) << said;
        // The steps after a load go by the picture's size: a refused picture
        // keeps no pixels, whatever their depth.
        EXPECT_EQ(kept_as, "") << "the refused picture's pixels were kept" << said;
        const int at = err.indexOf(line_start);
        ASSERT_GE(at, 0) << "no line names the file" << said;
        const QString reason = err.mid(at + line_start.size()).section(QLatin1Char('\n'), 0, 0);
        if (*e.refusal)
            EXPECT_EQ(reason.toStdString(), e.refusal) << said;
        else
            EXPECT_FALSE(reason.trimmed().isEmpty()) << said;
        return;
    }
    ASSERT_TRUE(loaded) << said;
    ASSERT_TRUE(img) << said;
    EXPECT_FALSE(err.contains(QStringLiteral("Can't load"))) << said;
    EXPECT_EQ(kept_as, std::to_string(e.width) + " x " + std::to_string(e.height) + ", " + std::to_string(e.bits) +
                           " bits")
        << said;
    EXPECT_EQ(kept_differences, "") << said;
    // What the program works on: 8-bit BGRA.
    ASSERT_EQ(img.bits_per_pixel(), 32) << said;
    ASSERT_EQ(img.width(), e.width);
    ASSERT_EQ(img.height(), e.height);
    EXPECT_EQ(differences(img, e, e.bits == 64 ? 8 : 0), "") << "after the conversion to 32 bits" << said;
}

INSTANTIATE_TEST_SUITE_P(open_dialog_formats, picture_formats, ::testing::ValuesIn(open_list_rows()),
                         [](const ::testing::TestParamInfo<format_row>& info) { return std::string(info.param.name); });

} // namespace
