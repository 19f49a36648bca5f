// Transform pairs shared between images: the same pair only for the same
// profiles, format and flags, and a refused pair never kept.
#include "kiv/image/icc.h"
#include "kiv/image/icc_transform_cache.h"
#include "support/std_stream_capture.h"
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using profile_ptr = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
profile_ptr hold(cmsHPROFILE p) { return profile_ptr(p, &cmsCloseProfile); }

TEST(icc_transform_cache, one_pair_for_the_same_profiles_another_for_anything_else)
{
    auto adobe = hold(kiv::load_adobe_rgb_profile());
    auto srgb = hold(kiv::create_srgb_profile());
    // Holding this pair for the whole test keeps it alive, so later requests have something to
    // share.
    const auto first = kiv::shared_icc_transforms(adobe.get(), srgb.get(), TYPE_BGRA_8, 0);
    ASSERT_NE(first->forward, nullptr);
    ASSERT_NE(first->reverse, nullptr);

    // sRGB made again carries another date: the same content all the same.
    const struct {
        const char* what;
        std::function<std::shared_ptr<const kiv::icc_transform_pair>()> make;
        bool same;
    } cases[] = {
        {"same profiles", [&] { return kiv::shared_icc_transforms(adobe.get(), srgb.get(), TYPE_BGRA_8, 0); }, true},
        {"profiles opened again",
         [&] {
             // Both handles close when the lambda returns. The pair therefore has to be found by
             // profile content, not by handle, and must still convert without them.
             auto a = hold(kiv::load_adobe_rgb_profile());
             auto s = hold(kiv::create_srgb_profile());
             return kiv::shared_icc_transforms(a.get(), s.get(), TYPE_BGRA_8, 0);
         },
         true},
        {"the other way round", [&] { return kiv::shared_icc_transforms(srgb.get(), adobe.get(), TYPE_BGRA_8, 0); }, false},
        {"16-bit pixels", [&] { return kiv::shared_icc_transforms(adobe.get(), srgb.get(), TYPE_RGBA_16, 0); }, false},
        {"null transform",
         [&] { return kiv::shared_icc_transforms(adobe.get(), adobe.get(), TYPE_BGRA_8, cmsFLAGS_NULLTRANSFORM); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pair = c.make();
        ASSERT_NE(pair->forward, nullptr);
        // This compares the pointers, so true means the very same shared object, not an equal one.
        // The key must agree with that answer.
        EXPECT_EQ(pair == first, c.same);
        EXPECT_EQ(pair->key == first->key, c.same);
        // Each pair converts as a pair made on its own would.
        unsigned char shared[4] = {10, 200, 60, 255}, alone[4] = {10, 200, 60, 255};
        cmsDoTransform(pair->forward, shared, shared, 1);
        // The comparison transform is built for Adobe RGB to sRGB in 8-bit BGRA, which fits just
        // the cases expected to share the first pair.
        if (c.same) {
            // The intent matters: a reference made with another one might give different bytes.
            cmsHTRANSFORM t = cmsCreateTransform(adobe.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
            cmsDoTransform(t, alone, alone, 1);
            cmsDeleteTransform(t);
            EXPECT_EQ(std::memcmp(shared, alone, 4), 0);
        }
    }
}

TEST(icc_transform_cache, a_refused_pair_is_reported_every_time)
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    auto grey = hold(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    ASSERT_NE(grey.get(), nullptr);
    auto srgb = hold(kiv::create_srgb_profile());
    // The second round would fail if the first refusal were remembered and handed back silently.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A fresh capture per round keeps the first message from satisfying the second check. It
        // has to exist before the request is made.
        std_stream_capture capture;
        const auto pair = kiv::shared_icc_transforms(grey.get(), srgb.get(), TYPE_BGRA_8, 0);
        // A refusal still returns a pair object, with null transforms and key 0, so callers must
        // test the members and not the pointer.
        EXPECT_EQ(pair->forward, nullptr);
        EXPECT_EQ(pair->key, 0u);
        EXPECT_TRUE(capture.take().err.contains("failed to create icc_profile_transform!"));
    }
}

} // namespace
