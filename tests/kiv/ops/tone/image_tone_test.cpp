/*
 * Checks `gamma` and `adjust_black_white` by comparing exact pixel values. The 8-bit cases push
 * one row of packed pixels through three 4-byte storage types. The 16-bit cases fill FreeImage
 * bitmaps and compare them with fixed numbers, with the same picture at other worker counts, or
 * with levels and tables taken straight from `kiv::tone`. Both operations change the image in
 * place, so a test keeps its input or builds a new image for each run. The last test covers
 * layouts that an operation rejects: the message must appear and the bytes must stay as they were.
 */
#include "kiv/base/global_storage.h"
#include "kiv/ops/tone/image_tone.h"
#include "support/freeimage_fixture.h"
#include "support/std_stream_capture.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const float raw_gamma = 0.45454544f;

// Sets the stored worker count for one scope. The destructor erases the entry instead of putting
// an earlier value back, so two guards must not be nested.
struct worker_count {
    explicit worker_count(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }
    ~worker_count() { kiv::global_storage<std::string, int>::erase("custom_core_count"); }
};

// One row of 4-byte pixels (blue, green, red, alpha), in each 4-byte storage type.
struct rgba_row {
    std::vector<std::uint32_t> pixels;

    template <class Impl>
    kiv::image_unified<Impl> make() const
    {
        kiv::image_unified<Impl> img(static_cast<int>(pixels.size()), 1, false);
        // One copy is enough because the image has a single row, so row order and padding between
        // rows play no part.
        std::memcpy(kiv::image_rows<Impl>::row(img, 0), pixels.data(), pixels.size() * 4);
        return img;
    }
    template <class Impl>
    static std::vector<std::uint32_t> read(kiv::image_unified<Impl>& img)
    {
        // The length comes from the image, not from the input, so an operation that changed the
        // width would fail the vector comparison.
        std::vector<std::uint32_t> out(static_cast<size_t>(kiv::image_rows<Impl>::width(img)));
        std::memcpy(out.data(), kiv::image_rows<Impl>::row(img, 0), out.size() * 4);
        return out;
    }
};

// The multiplication repeats v in the three low bytes: grey(100, 2) is 0x02646464. v must stay
// within 0..255, or it carries into the next channel and the alpha.
std::uint32_t grey(int v, int alpha) { return std::uint32_t(alpha) << 24 | std::uint32_t(v) * 0x010101u; }

// Runs an operation on the same pixels held by each 4-byte storage type.
template <class Op>
void for_each_4_byte_type(const rgba_row& input, Op op)
{
    {
        SCOPED_TRACE("image_simple<4>");
        // Each block builds its own image because op changes it in place. op is called with three
        // different types, so it has to be a generic callable.
        auto img = input.make<kiv::image_simple<4, unsigned char>>();
        op(img);
    }
    {
        SCOPED_TRACE("image_crossbreed");
        auto img = input.make<kiv::image_crossbreed>();
        op(img);
    }
    {
        SCOPED_TRACE("image_freeimage 32-bit");
        auto img = input.make<kiv::image_freeimage>();
        op(img);
    }
}

TEST(gamma, maps_8_bit_channels_through_the_rounded_curve_and_keeps_alpha)
{
    const int in[] = {0, 1, 64, 128, 255};
    // Each entry is 255 * (v / 255)^raw_gamma, rounded: 1 gives 20.54 and so 21, where truncation
    // would give 20, and 64 gives 136.04 and so 136.
    const int out[] = {0, 21, 136, 186, 255};
    rgba_row input;
    rgba_row expected;
    for (int i = 0; i < 5; ++i) {
        // Alpha runs from 10 to 14, different in each pixel and never equal to its grey, so an
        // alpha that went through the curve or moved to another pixel would show.
        input.pixels.push_back(grey(in[i], 10 + i));
        expected.pixels.push_back(grey(out[i], 10 + i));
    }
    for_each_4_byte_type(input, [&](auto& img) {
        img.gamma(raw_gamma);
        EXPECT_EQ(rgba_row::read(img), expected.pixels);
    });
    for_each_4_byte_type(input, [&](auto& img) {
        // An exponent of 1 has to give back every byte exactly.
        img.gamma(1.0f);
        EXPECT_EQ(rgba_row::read(img), input.pixels);
    });

    // 1-byte images take the same table on every byte.
    kiv::image_unified<kiv::image_simple<1, unsigned char>> mask(5, 1, false);
    for (int i = 0; i < 5; ++i)
        mask.data[i] = static_cast<unsigned char>(in[i]);
    mask.gamma(raw_gamma);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(mask.data[i], out[i]) << in[i];
}

TEST(gamma, maps_16_bit_channels_and_keeps_alpha)
{
    const std::uint16_t in[] = {0, 1, 257, 32768, 65535};
    // 257 is 65535 / 255, the same fraction as 1 in 8 bits, but it gives 5279 and not 21 * 257 =
    // 5397. The curve therefore has to be worked out at 16-bit precision, not widened from the
    // 8-bit result.
    const std::uint16_t out[] = {0, 424, 5279, 47824, 65535};
    auto img = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, 5, 1));
    // p is taken before the call and read after it, which holds only while `gamma` writes into the
    // same buffer.
    auto* p = reinterpret_cast<FIRGBA16*>(img.data_row(0));
    for (int i = 0; i < 5; ++i)
        p[i] = FIRGBA16{in[i], in[i], in[i], static_cast<std::uint16_t>(1000 + i)};
    img.gamma(raw_gamma);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(in[i]);
        EXPECT_EQ(p[i].red, out[i]);
        EXPECT_EQ(p[i].green, out[i]);
        EXPECT_EQ(p[i].blue, out[i]);
        EXPECT_EQ(p[i].alpha, 1000 + i);
    }
}

TEST(adjust_black_white, stretches_8_bit_channels_between_the_levels_and_keeps_alpha)
{
    struct row {
        const char* name;
        std::vector<std::uint32_t> in, out;
    };
    // All grey 100: every sum is 300, black = 299 / 3, white = 301 / 3.
    // Greys 50, 100, 200: black = 149 / 3, white = 601 / 3, scale = 255 / (452 / 3).
    const row table[] = {
        {"grey 100", std::vector<std::uint32_t>(16, grey(100, 200)), std::vector<std::uint32_t>(16, grey(127, 200))},
        {"greys 50 100 200",
         {grey(50, 1), grey(100, 2), grey(200, 3)},
         {grey(0, 1), grey(85, 2), grey(254, 3)}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        for_each_4_byte_type(rgba_row{r.in}, [&](auto& img) {
            img.adjust_black_white(0.1f);
            EXPECT_EQ(rgba_row::read(img), r.out);
        });
    }
}

// Pure white (sum 196605) lands in the top bin and so still sets the white
// level; the parallel count gives the same picture with any number of bands.
TEST(adjust_black_white, counts_16_bit_pixels_in_bands_including_pure_white)
{
    // 29 rows divide evenly by neither 3 nor 8, so those bands cannot all have the same height.
    const int w = 41, h = 29;
    std::mt19937 gen(3);
    // The top value plus 13 is 30013, so the casts below cannot wrap and no random pixel can be
    // taken for a white one.
    std::uniform_int_distribution<int> mid(1000, 30000);
    std::vector<FIRGBA16> source(size_t(w) * h);
    for (auto& p : source) {
        const auto v = static_cast<std::uint16_t>(mid(gen));
        // Red is the smallest channel and blue the largest. The checks below rely on this: they
        // look for black in red and for the upper bound in blue.
        p = FIRGBA16{v, static_cast<std::uint16_t>(v + 7), static_cast<std::uint16_t>(v + 13), 4242};
    }
    // These land in rows 0, 2, 4, 7 and 9, spread over the upper part of the picture.
    for (int i = 0; i < 5; ++i)
        source[size_t(i) * 97] = FIRGBA16{65535, 65535, 65535, 4242};

    std::vector<FIRGBA16> first_result;
    // The run with 1 worker comes first and becomes the reference for 3 and 8.
    for (int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        worker_count guard(workers);
        auto img = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, w, h));
        // Rows are copied one by one through data_row, so the test assumes nothing about how the
        // bitmap orders or pads them.
        for (int y = 0; y < h; ++y)
            std::memcpy(img.data_row(y), &source[size_t(y) * w], size_t(w) * sizeof(FIRGBA16));
        img.adjust_black_white(0.1f);
        std::vector<FIRGBA16> result(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&result[size_t(y) * w], img.data_row(y), size_t(w) * sizeof(FIRGBA16));

        // n = trunc(0.001 * 1189) = 1: the white pixels decide the white level
        // (top bin), so they stay white while the darkest pixel goes black.
        int blacks = 0;
        for (size_t i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].alpha, 4242);
            if (source[i].red == 65535)
                EXPECT_EQ(result[i].red, 65535);
            else
                EXPECT_LT(result[i].blue, 65535);
            blacks += result[i].red == 0;
        }
        EXPECT_GE(blacks, 1);
        if (first_result.empty())
            first_result = result;
        else
            EXPECT_EQ(0, std::memcmp(first_result.data(), result.data(), result.size() * sizeof(FIRGBA16)));
    }
}

// Every 16-bit value goes to trunc((v - black) * scale) within 0..65535, the
// levels from the picture's histogram of channel sums, and every value to its
// gamma table entry; alpha stays.
TEST(adjust_black_white, maps_every_16_bit_value_by_the_levels_formula)
{
    const int w = 256, h = 256; // every value once in each channel, shifted per channel
    auto img = kiv_test::adopt_bitmap(FreeImage_AllocateT(FIT_RGBA16, w, h));
    // Sums run from 0 to 3 * 65535 = 196605, and the last would be one past the end. It cannot
    // occur here: red is 65535 only at v = 65535, where green is 65529.
    std::vector<std::uint32_t> histogram(196605, 0);
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<FIRGBA16*>(img.data_row(y));
        for (int x = 0; x < w; ++x) {
            const int v = y * w + x;
            // Multiplying by the odd number 7 and adding 20000 are both one-to-one modulo 65536,
            // so green and blue also take every value once.
            p[x] = FIRGBA16{static_cast<std::uint16_t>(v), static_cast<std::uint16_t>((v * 7) & 0xffff),
                            static_cast<std::uint16_t>((v + 20000) & 0xffff), static_cast<std::uint16_t>(x)};
            ++histogram[size_t(p[x].red + p[x].green + p[x].blue)];
        }
    }
    // The comparison needs a copy with its own pixels; shared ones would already hold the mapped
    // values.
    auto before = img;
    // The expected levels come from the same helper with a histogram counted here, so this checks
    // the counting and the mapping of pixels, not the helper's own formula.
    const auto levels = kiv::tone::levels_from_histogram(histogram, std::int64_t(w) * h, 0.1f, 65535);
    img.adjust_black_white(0.1f);
    const auto expected = [&](int v) {
        const float r = (static_cast<float>(v) - levels.black) * levels.scale;
        // The limits are applied before the cast, so only values inside the range are truncated.
        // Written as !(r > 0), the first test also sends a NaN to 0.
        return !(r > 0.0f) ? 0 : r >= 65535.0f ? 65535 : static_cast<int>(r);
    };
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const FIRGBA16*>(before.data_row(y));
        const auto* out = reinterpret_cast<const FIRGBA16*>(img.data_row(y));
        for (int x = 0; x < w; ++x) {
            // ASSERT stops at the first wrong pixel, which keeps a broken mapping from printing
            // thousands of failures.
            ASSERT_EQ(out[x].red, expected(in[x].red)) << x << ", " << y;
            ASSERT_EQ(out[x].green, expected(in[x].green)) << x << ", " << y;
            ASSERT_EQ(out[x].blue, expected(in[x].blue)) << x << ", " << y;
            ASSERT_EQ(out[x].alpha, in[x].alpha);
        }
    }

    const auto table = kiv::tone::gamma_table_16(raw_gamma);
    // Taken again because `gamma` now starts from the picture with adjusted levels.
    before = img;
    img.gamma(raw_gamma);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const FIRGBA16*>(before.data_row(y));
        const auto* out = reinterpret_cast<const FIRGBA16*>(img.data_row(y));
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(out[x].red, table[in[x].red] & 0xffff);
            ASSERT_EQ(out[x].green, table[in[x].green] & 0xffff);
            ASSERT_EQ(out[x].blue, table[in[x].blue] & 0xffff);
            ASSERT_EQ(out[x].alpha, in[x].alpha);
        }
    }
}

TEST(tone, layouts_without_the_operation_print_one_line_and_stay_unchanged)
{
    kiv::image_unified<kiv::image_simple<3, unsigned char>> rgb(2, 1, false);
    std::memset(rgb.data, 100, rgb.byte_count());
    kiv::image_unified<kiv::image_simple<1, unsigned char>> mask(2, 1, false);
    std::memset(mask.data, 100, mask.byte_count());
    auto rgb48 = kiv_test::bitmap_filled(2, 1, 24, {100, 100, 100});

    // std::function lets one table hold calls on images of different types. The lambdas refer to
    // the images above, which therefore have to outlive the table.
    struct row {
        std::function<void()> call;
        std::function<bool()> unchanged;
        const char* line;
    };
    auto all_100 = [](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != 100)
                return false;
        return true;
    };
    const row table[] = {
        {[&] { rgb.gamma(raw_gamma); }, [&] { return all_100(rgb.data, 6); },
         "gamma does not support images with 3 bytes per pixel. Only 1, 4 or 8 bytes per pixel are supported.\n"},
        {[&] { rgb.adjust_black_white(0.1f); }, [&] { return all_100(rgb.data, 6); },
         "adjust_black_white does not support images with 3 bytes per pixel. Only 4 or 8 bytes per pixel are "
         "supported.\n"},
        {[&] { mask.adjust_black_white(0.1f); }, [&] { return all_100(mask.data, 2); },
         "adjust_black_white does not support images with 1 bytes per pixel. Only 4 or 8 bytes per pixel are "
         "supported.\n"},
        {[&] { rgb48.gamma(raw_gamma); }, [&] { return all_100(rgb48.data_row(0), 6); },
         "gamma does not support images with 3 bytes per pixel. Only 1, 4 or 8 bytes per pixel are supported.\n"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.line);
        // The capture has to exist before the call, or the message would go to the real stream.
        std_stream_capture capture;
        r.call();
        const auto out = capture.take();
        EXPECT_TRUE(out.out.contains(r.line)) << out.out.toStdString();
        EXPECT_TRUE(r.unchanged());
    }
}

} // namespace
