// The ICC table: identity, the photo's transform applied to every colour, and
// the 4-byte image's own transform entry.
#include "engine/lut_icc.h"
#include "kiv/base/exception.h"
#include "kiv/image/icc.h"
#include "lut_test_support.h"
#include "support/std_stream_capture.h"
#include <gtest/gtest.h>
#include <lcms2.h>
#include <random>

namespace {

// sRGB to Adobe RGB between 8-bit BGRA pixels; the profiles are closed here.
struct transform_holder {
    cmsHTRANSFORM transform = nullptr;
    // The same pixel format is used for input and output, which lets the tests transform pixels in
    // place.
    explicit transform_holder(cmsUInt32Number format = TYPE_BGRA_8)
    {
        cmsHPROFILE srgb = kiv::create_srgb_profile();
        cmsHPROFILE adobe = kiv::load_adobe_rgb_profile();
        transform = cmsCreateTransform(srgb, format, adobe, format, INTENT_PERCEPTUAL, 0);
        cmsCloseProfile(srgb);
        cmsCloseProfile(adobe);
    }
    ~transform_holder() { cmsDeleteTransform(transform); }
};

uint32_t* words(kiv::icc_lut_image& table)
{
    // On a little-endian machine the bytes B, G, R, A read as 0xAARRGGBB, so an opaque identity
    // word is 0xFF000000 plus its index. Indexing past the first row relies on rows that follow
    // each other without padding.
    return reinterpret_cast<uint32_t*>(table.data);
}

TEST(lut_icc, neutral_table_is_the_identity_and_leaves_the_spare_row)
{
    kiv::icc_lut_image table = kiv::make_icc_lut();
    // 4096 * 4096 words cover the 2^24 colours; row 4097 is spare and gets a marker below to show
    // that the fill stops before it.
    ASSERT_EQ(table.width, 4096);
    ASSERT_EQ(table.height, 4097);
    uint32_t* w = words(table);
    for (size_t i = kiv::lut_full_count; i < kiv::lut_full_count + 4096; ++i)
        w[i] = 0xDEADBEEFu;
    kiv::neutral_icc_lut(table);
    size_t wrong = 0;
    for (size_t i = 0; i < kiv::lut_full_count; ++i)
        wrong += w[i] != (0xFF000000u | static_cast<uint32_t>(i));
    EXPECT_EQ(wrong, 0u);
    for (size_t i = kiv::lut_full_count; i < kiv::lut_full_count + 4096; ++i)
        ASSERT_EQ(w[i], 0xDEADBEEFu) << i;

    kiv::icc_lut_image small(16, 16, false);
    EXPECT_THROW(kiv::neutral_icc_lut(small), kiv::exception);
}

TEST(lut_icc, every_colour_holds_its_transformed_colour_with_any_worker_count)
{
    transform_holder t;
    ASSERT_NE(t.transform, nullptr);
    std::vector<std::vector<uint32_t>> results;
    for (int workers : {8, 1, 3}) {
        lut_workers w(workers);
        kiv::icc_lut_image table = kiv::make_icc_lut();
        kiv::update_icc_lut(table, t.transform);
        // Copies the colours out before the table goes out of scope at the end of the pass,
        // without the spare row.
        results.emplace_back(words(table), words(table) + kiv::lut_full_count);
    }
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_TRUE(results[0] == results[2]);

    std::mt19937 rng(9);
    for (int n = 0; n < 500; ++n) {
        const uint32_t i = rng() & 0xFFFFFFu;
        uint32_t pixel = 0xFF000000u | i;
        // With flags of 0 lcms2 does not write the extra channel, so transforming in place keeps
        // the alpha of 0xFF that the pixel started with.
        cmsDoTransform(t.transform, &pixel, &pixel, 1);
        ASSERT_EQ(results[0][i], pixel) << std::hex << i;
        ASSERT_EQ(results[0][i] >> 24, 0xFFu);
    }
    EXPECT_NE(results[0][0x00FF00], 0xFF00FF00u); // the transform did change colours
}

TEST(lut_icc, without_a_fitting_transform_the_table_stays_the_identity)
{
    // A BGRA_16 pixel takes 8 bytes, so this valid transform does not fit the table's 4-byte
    // pixels.
    transform_holder sixteen_bit(TYPE_BGRA_16);
    ASSERT_NE(sixteen_bit.transform, nullptr);
    for (void* transform : {static_cast<void*>(nullptr), static_cast<void*>(sixteen_bit.transform)}) {
        kiv::icc_lut_image table = kiv::make_icc_lut();
        // The capture has to start before the update, because the message is written during that
        // call.
        std_stream_capture capture;
        kiv::update_icc_lut(table, transform);
        const auto out = capture.take();
        EXPECT_TRUE(out.err.startsWith("apply_icc_profile ")) << out.err.toStdString();
        EXPECT_EQ(words(table)[0x123456], 0xFF123456u);
        EXPECT_EQ(words(table)[0xFFFFFF], 0xFFFFFFFFu);
    }
}

TEST(lut_icc, a_four_byte_image_applies_a_transform_to_all_its_pixels)
{
    transform_holder t;
    kiv::icc_lut_image image(13, 3, false);
    uint32_t* w = words(image);
    // The largest product is 38 * 399915 = 15196770, below 2^24, so the colour never reaches into
    // the alpha byte.
    for (int i = 0; i < 39; ++i)
        w[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x061A2B);
    // The copy is taken before the image changes. lcms2 then transforms it in one run of 39 pixels
    // as the reference for all three rows.
    std::vector<uint32_t> expected(w, w + 39);
    cmsDoTransform(t.transform, expected.data(), expected.data(), 39);
    image.apply_icc_profile(t.transform);
    EXPECT_EQ(std::vector<uint32_t>(w, w + 39), expected);

    std_stream_capture capture;
    // A null transform must report and leave the pixels alone, so they still equal the result of
    // the first call.
    image.apply_icc_profile(nullptr);
    EXPECT_EQ(capture.take().err, "apply_icc_profile No icc_profile_transform\n");
    EXPECT_EQ(std::vector<uint32_t>(w, w + 39), expected);
}

} // namespace
