// Each picture of the open dialog's formats that loads (support/
// open_list_pictures.h), with what a device or a copy leaves after it,
// loaded as a photo is loaded (real metadata tool, the isolated decoder).
// All rows load in this one process: a format that ends the program ends
// this test program.
#include "kiv/image/image_unified.h"
#include "support/file_bytes.h"
#include "support/open_list_pictures.h"
#include "support/std_stream_capture.h"
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using freeimage = kiv::image_unified<kiv::image_freeimage>;
using namespace kiv_test::pictures;

class picture_formats_with_bytes_after : public ::testing::TestWithParam<format_row> {};

// An 8-bit PCX keeps its palette in the file's last bytes: what follows it
// takes that place, for every reader.
std::vector<format_row> rows_that_end_with_the_picture()
{
    std::vector<format_row> kept;
    for (const format_row& row : loading_rows())
        if (std::string(row.name) != "pcx_8_bit_palette")
            kept.push_back(row);
    return kept;
}

} // namespace

// What a device or a copy leaves after a picture's end (zeros, a trailer of
// its own) is no part of it: the picture loads as the whole file does.
TEST_P(picture_formats_with_bytes_after, loads_as_the_whole_file)
{
    const format_row& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(row.file));
    const QByteArray whole = row.write();
    kiv_test::write_file(path, whole);
    freeimage original;
    ASSERT_TRUE(original.load(path, false, false, true));
    QByteArray trailer;
    for (int i = 0; i < 64; ++i)
        trailer += char((i * 73 + 41) & 0xff);
    for (const QByteArray& after : {QByteArray(512, '\0'), trailer}) {
        SCOPED_TRACE(after.startsWith('\0') ? "zeros" : "a trailer");
        kiv_test::write_file(path, whole + after);
        freeimage img;
        std_stream_capture capture;
        const bool loaded = img.load(path, false, false, true);
        const std::string said = "\nstandard error:\n" + capture.take().err.toStdString();
        ASSERT_TRUE(loaded) << said;
        ASSERT_EQ(img.width(), original.width()) << said;
        ASSERT_EQ(img.height(), original.height()) << said;
        ASSERT_EQ(img.bits_per_pixel(), original.bits_per_pixel()) << said;
        for (int y = 0; y < img.height(); ++y)
            ASSERT_EQ(std::memcmp(img.data_row(y), original.data_row(y),
                                  std::size_t(img.width()) * std::size_t(img.bits_per_pixel() / 8)),
                      0)
                << "row " << y << " is not the whole file's" << said;
    }
}

INSTANTIATE_TEST_SUITE_P(open_dialog_formats, picture_formats_with_bytes_after,
                         ::testing::ValuesIn(rows_that_end_with_the_picture()),
                         [](const ::testing::TestParamInfo<format_row>& info) { return std::string(info.param.name); });
