// Each picture of the open dialog's formats that loads (support/
// open_list_pictures.h), cut short as a copy that stopped early leaves it,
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

class picture_formats_cut_short : public ::testing::TestWithParam<format_row> {};

// A copy that stopped early: refused, saying that the file ends early, or
// (where only what follows the picture was lost) the whole picture.
TEST_P(picture_formats_cut_short, is_refused_as_cut_short_or_shows_the_whole_picture)
{
    const format_row& row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(row.file));
    const QByteArray whole = row.write();
    kiv_test::write_file(path, whole);
    freeimage original;
    ASSERT_TRUE(original.load(path, false, false, true));
    // Half, three quarters, nine tenths and all but the last byte (where a
    // walk of the data that stops one byte late lets the file through).
    for (const int kept : {whole.size() / 2, whole.size() * 3 / 4, whole.size() * 9 / 10, whole.size() - 1}) {
        SCOPED_TRACE(std::to_string(kept) + " of " + std::to_string(whole.size()) + " bytes");
        kiv_test::write_file(path, whole.left(kept));
        freeimage img;
        std_stream_capture capture;
        const bool loaded = img.load(path, false, false, true);
        const QString err = QString::fromUtf8(capture.take().err);
        const std::string said = "\nstandard error:\n" + err.toStdString();
        const QString line_start = QStringLiteral("Can't load ") + path + QStringLiteral(". ");
        const int at = err.indexOf(line_start);
        if (loaded && kept > whole.size() / 2) {
            ASSERT_EQ(img.width(), original.width()) << said;
            ASSERT_EQ(img.height(), original.height()) << said;
            ASSERT_EQ(img.bits_per_pixel(), original.bits_per_pixel()) << said;
            for (int y = 0; y < img.height(); ++y)
                ASSERT_EQ(std::memcmp(img.data_row(y), original.data_row(y), std::size_t(img.width()) *
                                                                             std::size_t(img.bits_per_pixel() / 8)),
                          0)
                    << "row " << y << " is not the whole file's" << said;
            continue;
        }
        EXPECT_FALSE(loaded) << said;
        ASSERT_GE(at, 0) << "no line names the file" << said;
        const std::string reason = err.mid(at + line_start.size()).section(QLatin1Char('\n'), 0, 0).toStdString();
        EXPECT_TRUE(reason == "The file ends before its picture does." ||
                    reason == "The file ends before its header does.")
            << reason << said;
    }
}

INSTANTIATE_TEST_SUITE_P(open_dialog_formats, picture_formats_cut_short, ::testing::ValuesIn(loading_rows()),
                         [](const ::testing::TestParamInfo<format_row>& info) { return std::string(info.param.name); });

} // namespace
