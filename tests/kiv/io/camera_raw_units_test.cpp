#include "kiv/io/camera_raw_units.h"
#include "support/dng_fixture.h"
#include "support/file_bytes.h"
#include "support/lossless_dng.h"
#include <gtest/gtest.h>
#include <string>

namespace {

QByteArray zeroed(const QByteArray& whole, int n)
{
    return whole.left(whole.size() - n) + QByteArray(n, '\0');
}

} // namespace

// Where a camera file's strips and tiles lie against its end, and how its
// last JPEG-coded one ends: whole, cut short, or still zeros where a copy
// has not reached.
TEST(CameraRawUnits, TheLastUnitMustLieWholeInTheFileAndEndWithItsMarker)
{
    const QByteArray phone = kiv_test::file_bytes(kiv_test::phone_dng_path());
    ASSERT_GT(phone.size(), 12000);
    const QByteArray dslr = kiv_test::lossless_tiled_dng(128, 128);
    QByteArray olympus = zeroed(dslr, 256);
    olympus.replace(0, 4, QByteArray("IIRO", 4)); // Olympus' own TIFF header
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"phone", phone, true},
        {"phone, its directories whole, its tiles gone", phone.left(12000), false},
        {"phone, zeros appended", phone + QByteArray(64, '\0'), true},
        {"dslr", dslr, true},
        {"dslr, its last tile padded with zeros after its end marker",
         kiv_test::lossless_tiled_dng(128, 128, QByteArray(6, '\0')), true},
        {"dslr, its end marker zeros", zeroed(dslr, 2), false},
        {"dslr, its last 256 bytes zeros", zeroed(dslr, 256), false},
        {"dslr, one byte short", dslr.left(dslr.size() - 1), false},
        {"dslr under Olympus' header, its last 256 bytes zeros", olympus, false},
        {"no TIFF", QByteArray("RIFF") + QByteArray(400, '\0'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(kiv::camera_raw_units_whole(reinterpret_cast<const unsigned char*>(c.bytes.constData()),
                                              std::size_t(c.bytes.size()), why),
                  c.whole);
        EXPECT_EQ(why, c.whole ? "" : "The file ends before its picture does.");
    }
}
