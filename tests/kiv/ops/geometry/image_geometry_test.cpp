/*
 * Runs filling, translation, cropping, scaling and rotation over the plain, crossbreed and
 * FreeImage storage types and compares the results with tables or with formulas worked out in the
 * tests. `make` turns a list of small numbers into an image, the operation runs on it, and `read`
 * turns the result back into numbers, so one table serves several pixel layouts. The worker count
 * and the SSE2 switch are set in global storage that outlives a test, so a test that sets one has
 * to erase it again.
 */
#include "kiv/base/exception.h"
#include "kiv/ops/geometry/geometry_kernels.h"
#include "kiv/base/global_storage.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "support/freeimage_fixture.h"
#include "support/mask_planes.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using kiv::image_unified;
using values = std::vector<int>;

namespace {

using simple1 = kiv::image_simple<1, unsigned char>;
using simple3 = kiv::image_simple<3, unsigned char>;
using simple4 = kiv::image_simple<4, unsigned char>;

// A storage type and its bytes per pixel (FreeImage comes as 8 and 32 bits).
template <class Impl, int Bpp>
struct kind {
    using impl = Impl;
    using image = image_unified<Impl>;
    // Stated by hand because both FreeImage kinds share one C++ type; `make` chooses the
    // constructor by it, and the readers step through a row with it.
    static constexpr int bpp = Bpp;
};
using k_simple1 = kind<simple1, 1>;
using k_simple3 = kind<simple3, 3>;
using k_simple4 = kind<simple4, 4>;
using k_cross = kind<kiv::image_crossbreed, 4>;
using k_fi8 = kind<kiv::image_freeimage, 1>;
using k_fi32 = kind<kiv::image_freeimage, 4>;

// Pixels carry one small number v: channel c holds (v + 40 c) & 255, so that a
// pixel whose channels got mixed up reads back as -1; an all-zero pixel reads 0.
unsigned char channel_byte(int v, int c) { return static_cast<unsigned char>((v + 40 * c) & 255); }

// Tests reach pixels row by row through image_rows, which keeps them correct for padded rows as
// well as packed ones.
template <class Impl>
unsigned char* row_of(image_unified<Impl>& img, int y)
{
    return kiv::image_rows<Impl>::row(img, y);
}
template <class Impl>
int width_of(const image_unified<Impl>& img)
{
    return kiv::image_rows<Impl>::width(img);
}
template <class Impl>
int height_of(const image_unified<Impl>& img)
{
    return kiv::image_rows<Impl>::height(img);
}

// grey: every channel holds v itself (for averaging, which the per-channel
// offsets above would wrap).
template <class K>
typename K::image make(int w, int h, const values& v, bool grey = false)
{
    // The lambda lets `if constexpr` pick the constructor, so the pixel_w form is compiled for
    // FreeImage alone, where it serves the 1-byte kind.
    typename K::image img = [&] {
        if constexpr (std::is_same<typename K::impl, kiv::image_freeimage>::value)
            return K::bpp == 1 ? typename K::image(w, h, kiv::pixel_w(0)) : typename K::image(w, h, false);
        else
            return typename K::image(w, h, false);
    }();
    // v must hold at least w * h numbers, row after row. Each is cut to a byte, so 300 would read
    // back as 44.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < K::bpp; ++c)
                row_of(img, y)[x * K::bpp + c] =
                    grey ? static_cast<unsigned char>(v[static_cast<size_t>(y * w + x)])
                         : channel_byte(v[static_cast<size_t>(y * w + x)], c);
    return img;
}

// The number is taken from channel 0 and the other channels must agree with it. A written 0 has
// the bytes 0, 40, 80, 120, while a cleared pixel is all zero and would fail that check, hence the
// separate flag. With one byte per pixel there is nothing to cross-check.
template <class K>
values read(typename K::image& img, bool grey = false)
{
    values out;
    for (int y = 0; y < height_of(img); ++y)
        for (int x = 0; x < width_of(img); ++x) {
            const unsigned char* p = row_of(img, y) + x * K::bpp;
            int v = p[0];
            bool all_zero = p[0] == 0;
            for (int c = 1; c < K::bpp; ++c) {
                all_zero = all_zero && p[c] == 0;
                if (p[c] != (grey ? v : channel_byte(v, c)))
                    v = -1;
            }
            if (all_zero) // pixels that were cleared rather than written
                v = 0;
            out.push_back(v);
        }
    return out;
}

// Copies just the pixel bytes of each row, so that padding, whose content is of no interest,
// cannot make two equal pictures differ.
template <class K>
std::vector<unsigned char> raw(typename K::image& img)
{
    std::vector<unsigned char> out;
    for (int y = 0; y < height_of(img); ++y)
        out.insert(out.end(), row_of(img, y), row_of(img, y) + static_cast<size_t>(width_of(img)) * K::bpp);
    return out;
}

// Builds the value in the same channel order as `make`, so a filled pixel reads back as v: 200
// becomes the bytes 200, 240, 24, 64. Only sizeof(value) bytes are copied, so the pixel type must
// not be larger than 4 bytes.
template <class K>
typename kiv::draw_pixel<typename K::impl>::type fill_value(int v)
{
    typename kiv::draw_pixel<typename K::impl>::type value{};
    unsigned char bytes[4] = {channel_byte(v, 0), channel_byte(v, 1), channel_byte(v, 2), channel_byte(v, 3)};
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Starts at 1 by default, which leaves 0 free to mean a filled or cleared pixel.
values sequence(int n, int from = 1)
{
    values v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = from + i;
    return v;
}

// The setting stays until it is erased, so declare a worker_reset before calling this.
void set_workers(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }

// Being a destructor, the erase also runs when a failed ASSERT returns from the test early.
struct worker_reset {
    ~worker_reset() { kiv::global_storage<std::string, int>::erase("custom_core_count"); }
};

// Suite for the operations that take 1, 3 and 4 bytes per pixel. The 8-bit FreeImage kind is left
// out because fill, translated and rotated refuse it.
template <class K>
struct Geometry : ::testing::Test {
};
using all_kinds = ::testing::Types<k_simple1, k_simple3, k_simple4, k_cross, k_fi32>;
TYPED_TEST_SUITE(Geometry, all_kinds);

// Suite for the scaling functions: 8-bit FreeImage joins, and the 3-byte plain type is left out.
template <class K>
struct Scaling : ::testing::Test {
};
using scaling_kinds = ::testing::Types<k_simple1, k_simple4, k_cross, k_fi8, k_fi32>;
TYPED_TEST_SUITE(Scaling, scaling_kinds);

template <class K>
constexpr bool is_fi = std::is_same<typename K::impl, kiv::image_freeimage>::value;

// ---- fill and translation ----

TYPED_TEST(Geometry, TranslateShiftsByWholePixels)
{
    using K = TypeParam;
    // The axes have opposite signs: result pixel (x, y) takes source (x + dx, y - dy), so a
    // positive dx moves the picture left and a positive dy moves it down. With (1, 1), result (0,
    // 1) takes source (1, 0), which holds 2. The last case uses the smallest int, whose negation
    // does not fit an int, and must still give nothing but fill.
    struct shift_case {
        int dx, dy;
        values expected;
    };
    const std::vector<shift_case> cases = {
        {1, 1, {0, 0, 0, 0, 2, 3, 4, 0, 6, 7, 8, 0}},
        {-1, -1, {0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0}},
        {0, 2, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
        {0, -2, {9, 10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}},
        {5, 0, values(12, 0)},
        {0, -3, values(12, 0)},
        {-2147483647 - 1, 2147483647, values(12, 0)},
    };
    auto src = make<K>(4, 3, sequence(12));
    src.tags["Exif.Image.Make"] = "camera";
    for (int workers : {1, 7}) {
        worker_reset reset;
        set_workers(workers);
        for (const auto& c : cases) {
            auto out = src.translated(c.dx, c.dy, fill_value<K>(0));
            EXPECT_EQ(read<K>(out), c.expected) << c.dx << "," << c.dy << " with " << workers << " workers";
            EXPECT_TRUE(out.tags.empty());
        }
    }
    // A shift of zero, unlike the shifts above, keeps the tags.
    auto same = src.translated(0, 0, fill_value<K>(0));
    EXPECT_EQ(read<K>(same), sequence(12));
    EXPECT_EQ(same.tags, src.tags);
}

TYPED_TEST(Geometry, FillSetsEveryPixel)
{
    using K = TypeParam;
    // The widths lie below, at and just past 16, and just past 32; 9 rows do not divide evenly
    // among 7 workers.
    for (int w : {1, 5, 16, 17, 33})
        for (int workers : {1, 7}) {
            worker_reset reset;
            set_workers(workers);
            auto img = make<K>(w, 9, values(static_cast<size_t>(w) * 9, 3));
            img.fill(fill_value<K>(200));
            EXPECT_EQ(read<K>(img), values(static_cast<size_t>(w) * 9, 200)) << "width " << w;
        }
}

TEST(GeometryKernels, FillWritesRowsAndNothingBeyondThem)
{
    // Widths 1..17 at every start offset within 16 bytes: the head, the
    // streamed middle and the tail of a row all meet the pixels exactly.
    for (int bpp : {1, 3, 4})
        for (int w = 1; w <= 40; ++w)
            for (int shift = 0; shift < 16; ++shift) {
                // 16 spare pixels per row leave room for a shift of up to 15 bytes even at one
                // byte per pixel.
                kiv_test::padded_plane p(w + 16, 3, bpp, 5);
                kiv::byte_plane plane = p.plane();
                plane.data += shift; // rows start `shift` bytes into the buffer, 4-byte rows unaligned too
                plane.width = w;
                const unsigned char value[4] = {11, 22, 33, 44};
                // Taken before the fill, so that bytes left and right of the row can be compared
                // with what was there.
                const auto before = p.bytes;
                kiv::geometry::fill_rows(plane, bpp, value, 0, 2);
                for (int y = 0; y < 3; ++y)
                    for (size_t i = 0; i < p.bytes.size() / 3; ++i) {
                        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(p.stride()) + i;
                        // Signed, because bytes to the left of the shifted row start have a
                        // negative offset.
                        const long offset = static_cast<long>(i) - shift;
                        const bool inside = offset >= 0 && offset < static_cast<long>(w) * bpp;
                        // The channel counts from the row's start, not the buffer's: with 3 bytes
                        // per pixel and a shift of 2, byte 6 has offset 4, which is channel 1, so
                        // 22 is wanted.
                        const unsigned char want = inside ? value[offset % bpp] : before[at];
                        ASSERT_EQ(p.bytes[at], want) << "bpp " << bpp << " width " << w << " shift " << shift;
                    }
            }
}

TEST(Geometry, WordWritersRefuseOtherFreeImageDepths)
{
    for (int bits : {8, 24}) {
        auto img = kiv_test::bitmap_filled(5, 4, bits, std::vector<unsigned char>(static_cast<size_t>(bits / 8), 7));
        // The refusal has to come before the first write: after the three calls the rows are
        // compared with this copy.
        const auto copy = img;
        EXPECT_THROW(img.fill(kiv::pixel_argb(0xffffffffu)), kiv::exception) << bits;
        EXPECT_THROW(img.translated(1, 0, 0u), kiv::exception) << bits;
        EXPECT_THROW(img.rotated(10.0f, true), kiv::exception) << bits;
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(std::memcmp(img.data_row(y), copy.data_row(y), static_cast<size_t>(5 * bits / 8)), 0);
    }
    auto rgb = kiv_test::bitmap_filled(100, 100, 24, {1, 2, 3});
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one initializer list.
    for (auto call : {+[](const image_unified<kiv::image_freeimage>& i) { i.scaled_fast(10, 10); },
                      +[](const image_unified<kiv::image_freeimage>& i) { i.scaled_and_translated_fast(0, 0, 5, 5, 1.0f, false); }}) {
        try {
            call(rgb);
            ADD_FAILURE() << "a 24-bit bitmap was scaled";
        } catch (const kiv::exception& e) {
            EXPECT_STREQ(e.what(), "ERROR: only 1 and 4 BPP supported");
        }
    }
    // This function refuses with a std::string, not with kiv::exception as the two above do, so a
    // caller has to catch both kinds.
    EXPECT_THROW(rgb.scaled_bilinear(5, 5), std::string);
    // Two columns are sampled as any other picture, so they are refused as any other 24-bit one.
    EXPECT_THROW(kiv_test::bitmap_filled(2, 100, 24, {1, 2, 3}).scaled_and_translated_fast(0, 0, 3, 2, 1.0f, false),
                 kiv::exception);
}

// ---- nearest-neighbour scaling, window sampling, cropping ----

TYPED_TEST(Scaling, ScaledFastPicksSourcePixels)
{
    using K = TypeParam;
    // Plain and Qt-backed types truncate x * sw / tw; FreeImage rounds it half up.
    struct pick_case {
        // For 4 to 8, column 1 lies at 0.5, which truncates to 0 and rounds to 1. Column 7 lies at
        // 3.5, which would round to 4 and is held at the last column, 3.
        int sw, sh, tw, th;
        values columns_plain, columns_fi; // source columns of result row 0
    };
    const std::vector<pick_case> cases = {
        {4, 4, 2, 2, {0, 2}, {0, 2}},
        {4, 4, 8, 8, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 1, 1, 2, 2, 3, 3, 3}},
        {100, 3, 10, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {3, 3, 4, 3, {0, 0, 1, 2}, {0, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        // Pixel value: column + 100 * (row % 2), so rows are told apart too.
        values v;
        // The largest value is 99 + 100 = 199, which still fits the byte it is stored in.
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x)
                v.push_back(x + 100 * (y % 2));
        auto src = make<K>(c.sw, c.sh, v);
        for (int workers : {1, 7}) {
            worker_reset reset;
            set_workers(workers);
            auto out = src.scaled_fast(c.tw, c.th);
            ASSERT_EQ(width_of(out), c.tw);
            ASSERT_EQ(height_of(out), c.th);
            const values got = read<K>(out);
            const values& want = is_fi<K> ? c.columns_fi : c.columns_plain;
            // Only the first result row is compared here; the choice of rows is checked by the 4 x
            // 4 case after the loop.
            EXPECT_EQ(values(got.begin(), got.begin() + c.tw), want) << c.sw << "->" << c.tw;
        }
    }
    // 4 x 4 -> 2 x 2: (0,0), (2,0), (0,2), (2,2).
    auto src = make<K>(4, 4, sequence(16, 0));
    auto quarter = src.scaled_fast(2, 2);
    EXPECT_EQ(read<K>(quarter), (values{0, 2, 8, 10}));
}

TYPED_TEST(Scaling, ScaledFastSmallRequestsAndSources)
{
    using K = TypeParam;
    auto src = make<K>(4, 4, sequence(16, 5));
    // A requested side of 0 is replaced by a default, 10 for FreeImage and 1 for the other types,
    // instead of giving an empty image.
    auto zero = src.scaled_fast(0, 0);
    EXPECT_EQ(width_of(zero), is_fi<K> ? 10 : 1);
    EXPECT_EQ(height_of(zero), is_fi<K> ? 10 : 1);
    EXPECT_EQ(read<K>(zero)[0], 5);
    // Sources of a side of 1 or 2 pixels are scaled as any other.
    auto one = make<K>(1, 1, {9});
    auto spread = one.scaled_fast(3, 2);
    ASSERT_EQ(width_of(spread), 3);
    ASSERT_EQ(height_of(spread), 2);
    EXPECT_EQ(read<K>(spread), values(6, 9));
    auto narrow = make<K>(2, 10, sequence(20));
    auto wider = narrow.scaled_fast(4, 5);
    ASSERT_EQ(width_of(wider), 4);
    ASSERT_EQ(height_of(wider), 5);
    // Source rows 0, 2, 4, 6, 8; columns 0, 0, 1, 1 truncated, 0, 1, 1, 1 rounded.
    const values truncated = {1, 1, 2, 2, 5, 5, 6, 6, 9, 9, 10, 10, 13, 13, 14, 14, 17, 17, 18, 18};
    // Column 3 lies at 1.5, rounds to 2 and is held at the last column. Row positions are whole
    // numbers here, so truncating and rounding pick the same rows.
    const values rounded = {1, 2, 2, 2, 5, 6, 6, 6, 9, 10, 10, 10, 13, 14, 14, 14, 17, 18, 18, 18};
    EXPECT_EQ(read<K>(wider), is_fi<K> ? rounded : truncated);
}

TYPED_TEST(Scaling, ScaledAndTranslatedSamplesAWindow)
{
    using K = TypeParam;
    // One row: FreeImage sources of fewer than 3 are sampled too.
    const int h = 1;
    values v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x)
            v.push_back(10 + x);
    auto src = make<K>(8, h, v);
    // Result column j samples source position x + j * scale, truncated toward zero, and positions
    // outside the source stay 0. The scale is thus the step in the source per result pixel: 0.5
    // visits 0, 0.5, 1, 1.5 and shows two source pixels twice each.
    struct window_case {
        int x, y, w;
        float scale;
        values row0;
    };
    const std::vector<window_case> cases = {
        {10, 0, 4, 1.0f, {0, 0, 0, 0}},
        {6, 0, 4, 1.0f, {16, 17, 0, 0}},
        {-1, 0, 4, 0.25f, {0, 10, 10, 10}}, // -0.75 .. -0.25 truncate to column 0
        {0, 0, 4, 0.5f, {10, 10, 11, 11}},
        {-5, 0, 7, 1.0f, {0, 0, 0, 0, 0, 10, 11}},
        {0, -1, 3, 1.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto out = src.scaled_and_translated_fast(c.x, c.y, c.w, 1, c.scale, false);
        ASSERT_EQ(width_of(out), c.w);
        EXPECT_EQ(read<K>(out), c.row0) << c.x << " scale " << c.scale;
    }
}

TEST(Geometry, CroppedFillsWhatLiesOutside)
{
    image_unified<simple1> src = make<k_simple1>(3, 1, {1, 2, 3});
    // A crop drops the tags even when, as in the third case, the window is the whole picture;
    // translated(0, 0) keeps them.
    src.tags["Exif.Image.Model"] = "x";
    struct crop_case {
        int x, y, w, h;
        values expected;
    };
    // A width or height of 0 takes the source's. The last case starts at the smallest int, where
    // negating x would overflow, and must come out as fill only.
    const std::vector<crop_case> cases = {
        {-2, 0, 4, 1, {9, 9, 1, 2}},
        {1, 0, 4, 1, {2, 3, 9, 9}},
        {0, 0, 0, 0, {1, 2, 3}},
        {0, -1, 3, 2, {9, 9, 9, 1, 2, 3}},
        {5, 0, 2, 1, {9, 9}},
        {-2147483647 - 1, 0, 2, 1, {9, 9}},
    };
    for (const auto& c : cases) {
        auto out = src.cropped(c.x, c.y, c.w, c.h, kiv::pixel<1, unsigned char>{{9}});
        EXPECT_EQ(read<k_simple1>(out), c.expected) << c.x << "," << c.y;
        EXPECT_TRUE(out.tags.empty());
    }
}

// ---- bilinear scaling ----

template <class K>
values bilinear_row(const values& row, int tw)
{
    // With one row in and one row out, the expected numbers follow from the horizontal direction
    // alone. Equal channels let one table serve 1 and 4 bytes per pixel.
    auto src = make<K>(static_cast<int>(row.size()), 1, row, true);
    auto out = src.scaled_bilinear(tw, 1);
    return read<K>(out, true);
}

TYPED_TEST(Scaling, BilinearTables)
{
    using K = TypeParam;
    struct row_case {
        values in;
        int tw;
        values out;
    };
    // Each result is the average of the source stretch it covers, rounded to nearest. From 4 to 3
    // a stretch is 4/3 pixels long: the first gives (0 + 100/3) / (4/3) = 25, the middle one
    // weighs 100 and 200 equally for 150, and the last gives (200/3 + 250) / (4/3) = 237.5, so
    // 238.
    const std::vector<row_case> shrink = {
        {{0, 100, 200, 250}, 2, {50, 225}},
        {{0, 100, 200, 250}, 3, {25, 150, 238}},
        {{10, 20, 30}, 2, {13, 27}},
        {{10, 20, 30, 40}, 2, {15, 35}},
        {{0, 255, 255, 0, 255}, 2, {153, 153}},
        {{7, 99, 250, 3}, 4, {7, 99, 250, 3}},
    };
    for (const auto& c : shrink)
        EXPECT_EQ(bilinear_row<K>(c.in, c.tw), c.out) << c.in.size() << "->" << c.tw;
    // Enlarging: 1-byte positions sit about half a pixel up-left, 4-byte ones exactly at x * sw / tw.
    EXPECT_EQ(bilinear_row<K>({0, 200}, 4), K::bpp == 1 ? (values{0, 6, 106, 200}) : (values{0, 100, 200, 200}));
    // With 4 bytes, column 1 lies at 0.5 and gives 127.5, cut to 127. Column 3 lies at 1.5, has no
    // right neighbour and repeats the last pixel.
    EXPECT_EQ(bilinear_row<K>({0, 255}, 4), K::bpp == 1 ? (values{0, 7, 135, 255}) : (values{0, 127, 255, 255}));

    if constexpr (K::bpp == 4) {
        // Channels are interpolated each on its own, alpha included.
        auto two = make<K>(2, 1, values{0, 0});
        // Channels 0 and 3 run in opposite directions and channel 2 stays level, so mixed-up
        // channels would show in the second result pixel, 127, 20, 20, 127.
        const unsigned char px[2][4] = {{0, 10, 20, 255}, {255, 30, 20, 0}};
        std::memcpy(row_of(two, 0), px, 8);
        auto out = two.scaled_bilinear(4, 1);
        const unsigned char want[16] = {0, 10, 20, 255, 127, 20, 20, 127, 255, 30, 20, 0, 255, 30, 20, 0};
        EXPECT_EQ(std::memcmp(row_of(out, 0), want, 16), 0);
    }
    auto img = make<K>(4, 4, sequence(16, 30));
    auto same = img.scaled_bilinear(4, 4);
    EXPECT_EQ(read<K>(same), sequence(16, 30));
    // Sides of 0 or below become 10 for all kinds here, whereas scaled_fast gives 1 for the types
    // not backed by FreeImage.
    auto defaulted = img.scaled_bilinear(0, -5);
    EXPECT_EQ(width_of(defaulted), 10);
    EXPECT_EQ(height_of(defaulted), 10);
}

TYPED_TEST(Scaling, BilinearEnlargingStaysInsideTheSource)
{
    using K = TypeParam;
    // Very large factors: every result lies between the source's values, so
    // nothing came from past the last column or row.
    struct big_case {
        int sw, sh, tw, th;
    };
    for (const big_case& c : {big_case{1, 1, 1000, 1000}, big_case{2, 2, 997, 1000}, big_case{3, 1, 1500, 7}}) {
        values v(static_cast<size_t>(c.sw * c.sh));
        // The largest number is 130, and with the highest channel offset of 120 it makes 250. No
        // channel wraps, so interpolation keeps the channels in step and `read` does not report
        // -1.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 100 + static_cast<int>(i) * 10;
        auto src = make<K>(c.sw, c.sh, v);
        // The spare bytes after the last pixel of a plain buffer differ from every pixel.
        if constexpr (!is_fi<K> && !std::is_same<typename K::impl, kiv::image_crossbreed>::value)
            std::memset(row_of(src, c.sh - 1) + c.sw * K::bpp, 0, 32);
        // A sample from past the end of a plain buffer would mix in a 0 and pull the result below
        // the lower bound.
        auto scaled = src.scaled_bilinear(c.tw, c.th);
        const values out = read<K>(scaled);
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        EXPECT_GE(*lo, 100) << c.sw << "x" << c.sh << "->" << c.tw << "x" << c.th;
        EXPECT_LE(*hi, v.back());
    }
}

TYPED_TEST(Scaling, BilinearEnlargingHandlesSidesAbove32767)
{
    using K = TypeParam;
    const int sw = 40000;
    values v(static_cast<size_t>(sw));
    // The step from 50 to 250 lies beyond 32767, so a source column held at that limit would read
    // 50 where 250 is expected.
    for (int x = 0; x < sw; ++x)
        v[static_cast<size_t>(x)] = x < 39000 ? 50 : 250;
    auto out = make<K>(sw, 1, v).scaled_bilinear(2 * sw, 2);
    const values got = read<K>(out);
    ASSERT_EQ(got.size(), static_cast<size_t>(4 * sw));
    for (int x : {0, 70000, 77000}) // sources 0, 35000, 38500
        EXPECT_EQ(got[static_cast<size_t>(x)], 50) << x;
    // The samples keep away from result column 78000, where the step lands and neighbours may be
    // blended. The last two indices are the ends of the two result rows.
    for (int x : {78100, 79000, 2 * sw - 1, 4 * sw - 1}) // sources past 39050
        EXPECT_EQ(got[static_cast<size_t>(x)], 250) << x;
}

// ---- rotation ----

TYPED_TEST(Geometry, RotationByZeroIsAnExactCopy)
{
    using K = TypeParam;
    auto src = make<K>(5, 3, sequence(15));
    src.tags["Exif.Photo.ISOSpeedRatings"] = "100";
    src.is_jpeg = true;
    if constexpr (is_fi<K>) {
        // The handle is closed before the rotation, so what is checked later is the profile kept
        // with the image.
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        src.set_icc_profile(srgb);
        cmsCloseProfile(srgb);
        ASSERT_NE(src.get_icc_profile(), nullptr);
    }
    // Negative zero compares equal to zero but has other bits, and must take the copying path too.
    for (float zero : {0.0f, -0.0f}) {
        auto out = src.rotated(zero, true);
        EXPECT_EQ(read<K>(out), sequence(15));
        EXPECT_EQ(out.tags, src.tags);
        EXPECT_TRUE(out.is_jpeg);
        if constexpr (is_fi<K>) {
            ASSERT_NE(out.get_icc_profile(), nullptr);
            EXPECT_GT(out.get_icc_profile()->size, 0);
        }
    }
    // A full turn is not treated as zero: it goes the way of other angles and loses the tags, the
    // JPEG flag and the profile.
    auto turned = src.rotated(360.0f, false);
    EXPECT_TRUE(turned.tags.empty());
    EXPECT_FALSE(turned.is_jpeg);
    if constexpr (is_fi<K>) {
        // Either form counts as having no profile: no structure, or one of size 0.
        EXPECT_TRUE(turned.get_icc_profile() == nullptr || turned.get_icc_profile()->size == 0);
    }
}

TYPED_TEST(Geometry, RotationTurnsAboutTheImageCentre)
{
    using K = TypeParam;
    auto clamp = [](int v, int n) { return std::min(std::max(v, 0), n - 1); };
    // Both settings of the switch are held to the same expected pixels, so the two code paths must
    // agree exactly.
    for (bool force_sse2 : {false, true}) {
        kiv::global_storage<std::string, bool>::set("simd_force_sse2", force_sse2);
        // 180 degrees: (x, y) takes (W - x, H - y), clamped, since the centre is (W / 2, H / 2).
        for (int w : {4, 11}) {
            // Width 11 is no multiple of 4 or 8, so its rows do not divide evenly into groups of
            // that many pixels. With width 4, pixel (0, 0) takes (4, 3), clamped to (3, 2), which
            // holds 12.
            const int h = 3;
            auto src = make<K>(w, h, sequence(w * h));
            values expected;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    expected.push_back(1 + clamp(h - y, h) * w + clamp(w - x, w));
            auto out = src.rotated(180.0f, false);
            EXPECT_EQ(read<K>(out), expected) << "width " << w << (force_sse2 ? " sse2" : "");
        }
        // 90 degrees on 4 x 4: (x, y) takes (y, 4 - x), clamped.
        auto square = make<K>(4, 4, sequence(16));
        // Pixel (0, 0) takes (0, 4), clamped to (0, 3), which holds 13.
        values expected;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                expected.push_back(1 + clamp(4 - x, 4) * 4 + clamp(y, 4));
        auto out = square.rotated(90.0f, false);
        EXPECT_EQ(read<K>(out), expected);
    }
    // Keep the checks above as EXPECT: a failing ASSERT would return before this line and leave
    // the switch set for later tests.
    kiv::global_storage<std::string, bool>::erase("simd_force_sse2");
}

TYPED_TEST(Geometry, UniformImageStaysUniformWhenTurned)
{
    using K = TypeParam;
    for (bool bilinear : {false, true})
        for (float angle : {45.0f, -30.0f, 133.0f}) {
            // Turning brings in positions from outside the picture at the corners, and these must
            // come out as 77 too, so no background colour may show.
            auto src = make<K>(13, 9, values(13 * 9, 77));
            auto out = src.rotated(angle, bilinear);
            // The 3-byte layout rounds every weighted term on its own and may
            // land one below; the other layouts keep the value exactly.
            for (int v : read<K>(out)) {
                // `read` still requires the channels to agree with each other, so a result of 76
                // passes only if all three dropped together.
                if (K::bpp == 3 && bilinear)
                    ASSERT_NEAR(v, 77, 1);
                else
                    ASSERT_EQ(v, 77) << angle << (bilinear ? " bilinear" : " nearest");
            }
        }
}

// ---- every operation gives the same pixels whatever the worker count ----

template <class K>
std::vector<std::vector<unsigned char>> all_results(const typename K::image& src)
{
    // Collects the bytes of every result in a fixed order, so two runs can be compared exactly
    // with one ==.
    std::vector<std::vector<unsigned char>> r;
    // Takes the image by value because `raw` needs a non-const reference, which a returned
    // temporary cannot bind to.
    auto add = [&r](typename K::image img) { r.push_back(raw<K>(img)); };
    add(src.rotated(21.0f, true));
    add(src.rotated(-70.0f, false));
    add(src.translated(3, -2, fill_value<K>(1)));
    // The 3-byte type takes part in the suite that calls this, but scaling is not exercised for
    // it.
    if constexpr (K::bpp != 3) {
        add(src.scaled_fast(17, 41));
        add(src.scaled_fast(5, 3));
        add(src.scaled_and_translated_fast(-3, 2, 29, 31, 0.7f, false));
        // The three sizes enlarge both sides, shrink both, and enlarge the width while shrinking
        // the height.
        add(src.scaled_bilinear(80, 61));
        add(src.scaled_bilinear(9, 5));
        add(src.scaled_bilinear(50, 10));
    }
    return r;
}

TYPED_TEST(Geometry, SameResultWithOneAndSevenWorkers)
{
    using K = TypeParam;
    std::mt19937 rng(5);
    values v(37 * 23);
    for (int& x : v)
        x = static_cast<int>(rng() % 256);
    // 23 rows do not divide evenly among 7 workers, so the bands differ in height.
    const auto src = make<K>(37, 23, v);
    worker_reset reset;
    set_workers(1);
    const auto one = all_results<K>(src);
    set_workers(7);
    EXPECT_EQ(all_results<K>(src), one);
}

TEST(Geometry, EightBitFreeImageScalesLikeThePlainType)
{
    // The 8-bit FreeImage paths share the plain bodies; rows padded to 4 bytes
    // must not shift them.
    std::mt19937 rng(9);
    // A width of 13 makes the FreeImage rows 16 bytes long, while the pixels to compare end at 13.
    values v(13 * 7);
    for (int& x : v)
        x = static_cast<int>(rng() % 256);
    auto fi = make<k_fi8>(13, 7, v);
    auto plain = make<k_simple1>(13, 7, v);
    worker_reset reset;
    for (int workers : {1, 7}) {
        set_workers(workers);
        // The sizes enlarge both sides, shrink both, and change the height alone.
        for (auto size : {std::pair<int, int>{29, 15}, {6, 3}, {13, 20}}) {
            auto a = fi.scaled_bilinear(size.first, size.second);
            auto b = plain.scaled_bilinear(size.first, size.second);
            EXPECT_EQ(read<k_fi8>(a), read<k_simple1>(b)) << size.first << "x" << size.second << ", " << workers;
        }
    }
}

} // namespace
