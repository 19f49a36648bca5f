/*
 * Checks the conversions between RGB and two hue-based forms, HCL and HSV, with tables of exact
 * results. HCL values are converted there and back at 8 and 16 bits, then pushed beyond their
 * ranges. For HSV, the integer form is compared with the float form over a grid of colours, and
 * the way back is checked as single bytes and as whole pixels. Rounding differs between the
 * functions, so expected values cannot be carried over from one table to another.
 */
#include "kiv/image/color_conversion.h"
#include <gtest/gtest.h>
#include <array>
#include <cmath>

namespace {

// Hue is in thousandths of a degree, chroma and lightness in thousandths of a percent, so 100000
// is full scale.
struct hcl_case {
    int r, g, b;
    int h, c, l;
};

TEST(ColorConversion, HclOf8BitColoursAndBack)
{
    // Chroma is the largest minus the smallest channel and lightness their mean: for 10, 20, 30
    // these are 20/255 and 20/255, both 7843. Results are rounded to nearest, as 359764.7 becomes
    // 359765.
    const hcl_case cases[] = {
        {255, 0, 0, 360000, 100000, 50000},  // pure red keeps 360000 in 8 bits
        {0, 255, 0, 120000, 100000, 50000},
        {0, 0, 255, 240000, 100000, 50000},
        {255, 255, 0, 60000, 100000, 50000},
        {128, 128, 128, 0, 0, 50196},
        {10, 20, 30, 210000, 7843, 7843},
        {255, 0, 1, 359765, 100000, 50000}, // red largest, green below blue
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r << "," << k.g << "," << k.b);
        int h, c, l;
        kiv::rgb_to_hcl(static_cast<unsigned char>(k.r), static_cast<unsigned char>(k.g),
                        static_cast<unsigned char>(k.b), h, c, l);
        EXPECT_EQ(h, k.h);
        EXPECT_EQ(c, k.c);
        EXPECT_EQ(l, k.l);

        unsigned char r8, g8, b8;
        kiv::hcl_to_rgb_8(h, c, l, r8, g8, b8);
        EXPECT_EQ(r8, k.r);
        EXPECT_EQ(g8, k.g);
        EXPECT_EQ(b8, k.b);
        int ri, gi, bi;
        // The same name is overloaded on the output type; the int form must give the same channels
        // as the byte form.
        kiv::hcl_to_rgb_8(h, c, l, ri, gi, bi);
        EXPECT_EQ(ri, k.r);
        EXPECT_EQ(gi, k.g);
        EXPECT_EQ(bi, k.b);
    }
}

TEST(ColorConversion, Hcl16Bit)
{
    // Full scale is 65535 here. Pure red has hue 0, unlike the 360000 of the 8-bit form, so hues
    // from the two forms should not be compared directly.
    const hcl_case cases[] = {
        {65535, 0, 0, 0, 100000, 50000},      // 360000 wraps to 0 in 16 bits
        {65535, 65535, 0, 60000, 100000, 50000}, // 60000 x 65535 needs more than 32 bits
        {0, 65535, 65535, 180000, 100000, 50000},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r << "," << k.g << "," << k.b);
        int h, c, l;
        kiv::rgb_to_hcl(static_cast<unsigned short>(k.r), static_cast<unsigned short>(k.g),
                        static_cast<unsigned short>(k.b), h, c, l);
        EXPECT_EQ(h, k.h);
        EXPECT_EQ(c, k.c);
        EXPECT_EQ(l, k.l);

        unsigned short r, g, b;
        kiv::hcl_to_rgb_16(h, c, l, r, g, b);
        EXPECT_EQ(r, k.r);
        EXPECT_EQ(g, k.g);
        EXPECT_EQ(b, k.b);
        // The float outputs hold whole 16-bit channel values, not fractions of 1. Float represents
        // these integers exactly, so plain equality works.
        float rf, gf, bf;
        kiv::hcl_to_rgb_16(h, c, l, rf, gf, bf);
        EXPECT_EQ(rf, static_cast<float>(k.r));
        EXPECT_EQ(bf, static_cast<float>(k.b));
    }
}

TEST(ColorConversion, HclLimitsAndWrapping)
{
    unsigned char r, g, b;
    kiv::hcl_to_rgb_8(0, 0, 100000, r, g, b);
    // Widening to int makes a failure print numbers rather than characters, and one comparison
    // covers the three channels.
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 255, 255}));

    // Chroma 100000 does not fit lightness 75000: it is limited to 50000.
    unsigned char r2, g2, b2;
    kiv::hcl_to_rgb_8(0, 100000, 75000, r, g, b);
    kiv::hcl_to_rgb_8(0, 50000, 75000, r2, g2, b2);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{r2, g2, b2}));
    // The largest chroma is twice the distance of the lightness to the nearer end: 2 x 25000 =
    // 50000. The channels then lie at 0.75 plus and minus 0.25, which is 255 and 127.5, rounded to
    // 128.
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 128, 128}));

    // Hues outside one turn wrap; out-of-range lightness and chroma are clamped.
    kiv::hcl_to_rgb_8(-240000, 100000, 50000, r, g, b);
    // -240000 plus one turn of 360000 is 120000, pure green; 480000 minus one turn is the same
    // hue.
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 255, 0}));
    kiv::hcl_to_rgb_8(480000, 200000, 50000, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 255, 0}));

    // Adapting the lightness instead keeps full chroma: lightness 50000, full red.
    unsigned short r16, g16, b16;
    kiv::hcl_to_rgb_16_adapt_luminance(0, 100000, 75000, r16, g16, b16);
    EXPECT_EQ((std::array<int, 3>{r16, g16, b16}), (std::array<int, 3>{65535, 0, 0}));
    // Chroma 40000 needs a lightness from 20000 to 80000, so 10000 moves to the nearer bound,
    // 20000. In the call above, 75000 moves down to 50000, the one lightness that allows full
    // chroma.
    kiv::hcl_to_rgb_16_adapt_luminance(0, 40000, 10000, r16, g16, b16);
    unsigned short e_r, e_g, e_b; // lightness moved up to 20000
    kiv::hcl_to_rgb_16(0, 40000, 20000, e_r, e_g, e_b);
    EXPECT_EQ((std::array<int, 3>{r16, g16, b16}), (std::array<int, 3>{e_r, e_g, e_b}));
}

// Hue is in whole degrees, saturation and value in percent.
struct hsv_case {
    int r, g, b;
    int h, s, v;
};

TEST(ColorConversion, RgbToHsvInteger)
{
    // Whole degrees and percent of the exact values; the second half are colours
    // whose exact values are whole numbers that a float chain misses by one.
    const hsv_case cases[] = {
        {255, 0, 0, 0, 100, 100},   {0, 255, 0, 120, 100, 100}, {255, 255, 0, 60, 100, 100},
        {128, 128, 128, 0, 0, 50},  {0, 0, 0, 0, 0, 0},         {255, 0, 1, 359, 100, 100},
        {0, 255, 255, 180, 100, 100}, {255, 0, 255, 300, 100, 100},
        {0, 0, 255, 240, 100, 100}, {255, 204, 204, 0, 20, 100},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r << "," << k.g << "," << k.b);
        int h, s, v;
        kiv::rgb_to_hsv(static_cast<unsigned char>(k.r), static_cast<unsigned char>(k.g),
                        static_cast<unsigned char>(k.b), h, s, v);
        EXPECT_EQ(h, k.h);
        EXPECT_EQ(s, k.s);
        EXPECT_EQ(v, k.v);
    }
}

TEST(ColorConversion, IntegerHsvAgreesWithFloatHsv)
{
    // The integer form is the float form truncated, except that it never lands
    // one below a whole number the float chain only just misses.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 51) {
                int h, s, v;
                float hf, sf, vf;
                kiv::rgb_to_hsv(r, g, b, h, s, v);
                kiv::rgb_to_hsv_float(r, g, b, hf, sf, vf);
                // The float form gives the hue in degrees but saturation and value from 0 to 1, so
                // those two are scaled to percent first.
                const float pairs[3][2] = {{float(h), hf}, {float(s), sf * 100.f}, {float(v), vf * 100.f}};
                for (const auto& p : pairs) {
                    SCOPED_TRACE(testing::Message() << r << "," << g << "," << b);
                    // Truncation puts the integer less than 1 below the float. The small margin
                    // above it allows a case such as 120 against a float of 119.9999.
                    EXPECT_GT(p[0], p[1] - 1.f);
                    EXPECT_LT(p[0], p[1] + 0.001f);
                }
            }
    float h, s, v;
    kiv::rgb_to_hsv_float(0, 0, 255, h, s, v);
    EXPECT_NEAR(h, 240.f, 1e-3f);
    EXPECT_FLOAT_EQ(s, 1.f);
    EXPECT_FLOAT_EQ(v, 1.f);
}

struct hsv_pixel_case {
    int h, s, v;
    int r, g, b;
};

TEST(ColorConversion, HsvToRgbBytes)
{
    // For 200, 50, 40 the largest channel is 0.4 x 255 = 102 and the smallest half of it, 51. Hue
    // 200 lies a third of the way from 180 to 240, so green has dropped from 102 by a third of 51
    // to 85. A half is rounded up in the coloured rows (127.5 to 128), whereas the grey row
    // expects 127.
    const hsv_pixel_case cases[] = {
        {0, 100, 100, 255, 0, 0},   {120, 100, 100, 0, 255, 0}, {240, 100, 100, 0, 0, 255},
        {60, 100, 100, 255, 255, 0}, {300, 100, 100, 255, 0, 255}, {-120, 100, 100, 0, 0, 255},
        {30, 100, 100, 255, 128, 0}, {90, 100, 100, 128, 255, 0}, {0, 0, 50, 127, 127, 127},
        {200, 50, 40, 51, 85, 102},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.h << "," << k.s << "," << k.v);
        unsigned char r, g, b;
        kiv::hsv_to_rgb_bytes(k.h, k.s, k.v, r, g, b);
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{k.r, k.g, k.b}));
    }
}

TEST(ColorConversion, HsvFloatToRgbBytes)
{
    struct fcase {
        float h, s, v;
        int r, g, b;
    };
    // Hue 420 wraps to 60, yellow. At 359.9 the blue share is about 0.4 of a step and rounds to 0.
    const fcase cases[] = {
        {0.f, 1.f, 1.f, 255, 0, 0},     {30.f, 1.f, 1.f, 255, 128, 0}, // 127.5 rounds away from zero
        {-120.f, 1.f, 1.f, 0, 0, 255},  {420.f, 1.f, 1.f, 255, 255, 0},
        {10.f, 0.f, 0.5f, 127, 127, 127}, {359.9f, 1.f, 1.f, 255, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.h << "," << k.s << "," << k.v);
        unsigned char r, g, b;
        kiv::hsv_float_to_rgb_bytes(k.h, k.s, k.v, r, g, b);
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{k.r, k.g, k.b}));
    }
}

TEST(ColorConversion, HsvPixels)
{
    // Three-byte pixels hold red, green, blue; four-byte pixels the bytes of an
    // ARGB word in memory (blue, green, red) and 0.
    using p3 = kiv::pixel<3, unsigned char>;
    using p4 = kiv::pixel<4, unsigned char>;
    // The extra parentheses keep the commas inside the braces from being taken as macro argument
    // separators.
    EXPECT_EQ(kiv::pixel_hsv<p3>(0, 100, 100), (p3{{255, 0, 0}}));
    EXPECT_EQ(kiv::pixel_hsv<p4>(0, 100, 100), (p4{{0, 0, 255, 0}}));
    EXPECT_EQ(kiv::pixel_hsv<p3>(200, 50, 40), (p3{{51, 85, 102}}));
    EXPECT_EQ(kiv::pixel_hsv<p4>(0, 0, 50), (p4{{127, 127, 127, 0}}));
    EXPECT_EQ(kiv::pixel_hsv_float<p3>(30.f, 1.f, 1.f), (p3{{255, 128, 0}}));
    EXPECT_EQ(kiv::pixel_hsv_float<p4>(30.f, 1.f, 1.f), (p4{{0, 128, 255, 0}}));
}

} // namespace
