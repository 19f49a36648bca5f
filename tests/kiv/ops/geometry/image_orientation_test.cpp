/*
 * Checks that correct_orientation moves whole pixels to the right place in seven storage layouts,
 * from 1 to 8 bytes per pixel. Small structs make the images for the typed tests, and the helpers
 * reach pixels through kiv::image_rows, so one test body serves each layout. The first typed test
 * compares a 3 x 2 picture with results written out by hand; the second compares noise with the
 * formula in source_of under several worker counts. The last two tests cover the ICC profile of
 * FreeImage images and images without pixels.
 */
#include "kiv/base/global_storage.h"
#include "kiv/image/icc.h"
#include "kiv/ops/geometry/image_orientation.h"
#include "support/freeimage_fixture.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds the global core count at n for one scope. The destructor erases the entry and does not put
// an earlier value back, so guards must not be nested: the inner one would leave the rest of the
// outer scope without its setting.
struct worker_count {
    explicit worker_count(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }
    ~worker_count() { kiv::global_storage<std::string, int>::erase("custom_core_count"); }
};

// The storage types and depths under test, each with a maker of w x h images.
struct simple1 {
    using impl = kiv::image_simple<1, unsigned char>;
    static kiv::image_unified<impl> make(int w, int h) { return kiv::image_unified<impl>(w, h, false); }
};
struct simple3 {
    using impl = kiv::image_simple<3, unsigned char>;
    static kiv::image_unified<impl> make(int w, int h) { return kiv::image_unified<impl>(w, h, false); }
};
struct simple4 {
    using impl = kiv::image_simple<4, unsigned char>;
    static kiv::image_unified<impl> make(int w, int h) { return kiv::image_unified<impl>(w, h, false); }
};
struct crossbreed {
    using impl = kiv::image_crossbreed;
    static kiv::image_unified<impl> make(int w, int h) { return kiv::image_unified<impl>(w, h, false); }
};
struct freeimage32 {
    using impl = kiv::image_freeimage;
    static kiv::image_unified<impl> make(int w, int h) { return kiv::image_unified<impl>(w, h, false); }
};
struct freeimage64 { // 16 bits per channel, as 16-bit TIFFs and camera RAW files load
    using impl = kiv::image_freeimage;
    static kiv::image_unified<impl> make(int w, int h)
    {
        // Four channels of 16 bits make 8 bytes per pixel, the widest layout in the list.
        return kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, w, h));
    }
};
struct freeimage8 {
    using impl = kiv::image_freeimage;
    static kiv::image_unified<impl> make(int w, int h) { return kiv_test::adopt_bitmap(FreeImage_Allocate(w, h, 8)); }
};

template <class Impl>
using rows = kiv::image_rows<Impl>;

template <class Impl>
unsigned char* pixel_address(kiv::image_unified<Impl>& img, int x, int y)
{
    // Row address and pixel size are asked for on each call, so padding between rows and the
    // exchanged size after a quarter turn need no care here. The caller keeps x and y inside the
    // picture.
    return rows<Impl>::row(img, y) + size_t(x) * rows<Impl>::bytes_per_pixel(img);
}

template <class Impl>
std::vector<unsigned char> pixel_bytes(kiv::image_unified<Impl>& img, int x, int y)
{
    const unsigned char* p = pixel_address(img, x, y);
    // A copy, so that == compares all channels of two pixels by value.
    return std::vector<unsigned char>(p, p + rows<Impl>::bytes_per_pixel(img));
}

// Every byte of pixel (x, y) from the generator.
template <class Impl, class Gen>
void fill(kiv::image_unified<Impl>& img, Gen gen)
{
    const int n = rows<Impl>::bytes_per_pixel(img);
    for (int y = 0; y < rows<Impl>::height(img); ++y)
        for (int x = 0; x < rows<Impl>::width(img); ++x)
            for (int b = 0; b < n; ++b)
                pixel_address(img, x, y)[b] = gen(x, y, b);
}

// The source position of target pixel (x, y), source size w x h.
void source_of(int t, int x, int y, int w, int h, int& sx, int& sy)
{
    // With w = 3 and h = 2, target (0, 0) under argument 6 comes from (3 - 1 - 0, 0) = (2, 0), the
    // c that begins "cfbead" in the table below. Cases 5 to 8 exchange the axes, so there x runs
    // to h - 1 and y to w - 1. The default case serves 8, as the caller passes 2 to 8.
    switch (t) {
    case 2: sx = w - 1 - x; sy = y; break;
    case 3: sx = w - 1 - x; sy = h - 1 - y; break;
    case 4: sx = x; sy = h - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = w - 1 - y; sy = x; break;
    case 7: sx = w - 1 - y; sy = h - 1 - x; break;
    default: sx = y; sy = h - 1 - x; break;
    }
}

template <class T>
class orientation : public ::testing::Test {};
using storage_types = ::testing::Types<simple1, simple3, simple4, crossbreed, freeimage32, freeimage64, freeimage8>;
TYPED_TEST_SUITE(orientation, storage_types);

// A 3 x 2 picture with rows (a b c) and (d e f); each pixel's bytes carry its letter.
TYPED_TEST(orientation, moves_every_pixel_of_a_small_picture_as_the_argument_says)
{
    using impl = typename TypeParam::impl;
    // width and height are the size after the turn: arguments 5 to 8 make 2 x 3 out of 3 x 2.
    struct row {
        int argument;
        int width, height;
        const char* letters; // row by row
    };
    // Arguments 0, 1 and 9 must leave the picture as it is and raise no error.
    const row table[] = {
        {2, 3, 2, "cbafed"}, {3, 3, 2, "fedcba"}, {4, 3, 2, "defabc"}, {5, 2, 3, "adbecf"},
        {6, 2, 3, "cfbead"}, {7, 2, 3, "fcebda"}, {8, 2, 3, "daebfc"},
        {1, 3, 2, "abcdef"}, {9, 3, 2, "abcdef"}, {0, 3, 2, "abcdef"},
    };
    for (const row& r : table) {
        SCOPED_TRACE("argument " + std::to_string(r.argument));
        auto img = TypeParam::make(3, 2);
        // The largest value is 'f' + 7 * 16 = 102 + 112 = 214, in the eighth byte of a 64-bit
        // pixel, so no value wraps.
        fill(img, [](int x, int y, int b) { return static_cast<unsigned char>('a' + y * 3 + x + b * 16); });
        img.tags[QStringLiteral("Make")] = QStringLiteral("Camera");
        img.is_jpeg = true;
        img.is_raw = true;

        img.correct_orientation(r.argument);

        // A wrong size ends the test here, before the loops below could read outside the image.
        ASSERT_EQ(rows<impl>::width(img), r.width);
        ASSERT_EQ(rows<impl>::height(img), r.height);
        std::string got;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const auto bytes = pixel_bytes(img, x, y);
                got += static_cast<char>(bytes[0]);
                for (size_t b = 1; b < bytes.size(); ++b) // the whole pixel moved, not only its first byte
                    EXPECT_EQ(bytes[b], static_cast<unsigned char>(bytes[0] + b * 16));
            }
        EXPECT_EQ(got, r.letters);
        // The loader decides on the camera RAW tone curve after the turn, and a
        // save writes the tags: neither may be lost.
        EXPECT_EQ(img.tags[QStringLiteral("Make")], QStringLiteral("Camera"));
        EXPECT_TRUE(img.is_jpeg);
        EXPECT_TRUE(img.is_raw);
        // This flag was not set above: the turn has to keep each flag's own value, not switch them
        // all on.
        EXPECT_FALSE(img.is_tiff);
    }
}

// Odd sizes with 1, 3 and 8 bands: every pixel lands where the formula says,
// and the inverse pairs give the picture back.
TYPED_TEST(orientation, bands_write_every_pixel_and_inverse_pairs_restore_the_picture)
{
    using impl = typename TypeParam::impl;
    // Neither 37 nor 23 divides by 3 or 8, so 3 or 8 workers cannot get equal shares of the rows.
    const int w = 37, h = 23;
    std::mt19937 gen(7);
    // Room for 16 bytes per pixel gives each byte of even the 8-byte type its own noise value. The
    // fixed seed makes every run use the same picture.
    std::vector<unsigned char> noise(size_t(w) * h * 16);
    for (auto& v : noise)
        v = static_cast<unsigned char>(gen());
    auto original = TypeParam::make(w, h);
    fill(original, [&](int x, int y, int b) { return noise[(size_t(y) * w + x) * 16 + b]; });

    // 6 followed by 8 cancels out: the first turn puts source (w - 1 - y, x) at (x, y), the second
    // reads that result at (y, w - 1 - x), which is source (x, y) again. The flips 2 and 4, the
    // half turn 3 and the two diagonal mirrors 5 and 7 undo themselves.
    const std::pair<int, int> inverses[] = {{6, 8}, {8, 6}, {5, 5}, {7, 7}, {2, 2}, {3, 3}, {4, 4}};
    for (int workers : {1, 3, 8}) {
        worker_count guard(workers);
        for (int t = 2; t <= 8; ++t) {
            SCOPED_TRACE("workers " + std::to_string(workers) + ", argument " + std::to_string(t));
            // Each argument starts from a new copy; original must keep its pixels, since the
            // comparison below reads the source from it.
            auto img = original;
            img.correct_orientation(t);
            const int tw = t >= 5 ? h : w, th = t >= 5 ? w : h;
            ASSERT_EQ(rows<impl>::width(img), tw);
            ASSERT_EQ(rows<impl>::height(img), th);
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) {
                    int sx = 0, sy = 0;
                    source_of(t, x, y, w, h, sx, sy);
                    ASSERT_EQ(pixel_bytes(img, x, y), pixel_bytes(original, sx, sy)) << x << "," << y;
                }
        }
        for (const auto& pair : inverses) {
            auto img = original;
            img.correct_orientation(pair.first);
            img.correct_orientation(pair.second);
            // Checking the width is enough to catch a quarter turn that was not undone, because 37
            // and 23 differ.
            ASSERT_EQ(rows<impl>::width(img), w);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(pixel_bytes(img, x, y), pixel_bytes(original, x, y))
                        << pair.first << " then " << pair.second << " at " << x << "," << y;
        }
    }
}

TEST(orientation_freeimage, keeps_the_icc_profile_and_its_transforms_at_every_depth)
{
    for (int bpp : {32, 64}) {
        SCOPED_TRACE(bpp);
        auto img = bpp == 32 ? freeimage32::make(3, 2) : freeimage64::make(3, 2);
        cmsHPROFILE adobe = kiv::load_adobe_rgb_profile();
        ASSERT_NE(adobe, nullptr);
        img.set_icc_profile(static_cast<void*>(adobe));
        // The handle is closed before the turn, so from here on the image has to manage with what
        // it holds itself.
        cmsCloseProfile(adobe);
        const FIICCPROFILE* before = img.get_icc_profile();
        ASSERT_TRUE(before && before->size > 0);
        // A deep copy of the block: before points to data belonging to the image, which the turn
        // may replace.
        const QByteArray block(static_cast<const char*>(before->data), static_cast<int>(before->size));

        img.correct_orientation(6);

        ASSERT_EQ(img.width(), 2);
        EXPECT_EQ(img.bits_per_pixel(), bpp);
        const FIICCPROFILE* after = img.get_icc_profile();
        ASSERT_TRUE(after && after->data);
        EXPECT_EQ(QByteArray(static_cast<const char*>(after->data), static_cast<int>(after->size)), block);
        // Equal profile bytes are not enough: the opened profile and the transforms in both
        // directions must be available after the turn as well.
        EXPECT_NE(img.get_profile(), nullptr);
        EXPECT_NE(img.get_icc_profile_transform(), nullptr);
        EXPECT_NE(img.get_icc_profile_transform_reverse(), nullptr);
    }
}

// Arguments 6 and 8 exchange width and height while 3 does not, so both kinds of turn meet an
// image with no pixels.
TEST(orientation_empty, an_image_without_pixels_stays_empty)
{
    kiv::image_unified<kiv::image_freeimage> fi;
    fi.correct_orientation(6);
    EXPECT_EQ(fi.width(), 0);
    kiv::image_unified<kiv::image_simple<4, unsigned char>> plain;
    plain.correct_orientation(8);
    EXPECT_EQ(plain.size, 0);
    kiv::image_unified<kiv::image_crossbreed> qt;
    qt.correct_orientation(3);
    EXPECT_TRUE(qt.isNull());
}

} // namespace
