// The identity ICC table the saves compute with: kept from one save to the
// next, never kept once something wrote into it or put another table in its
// place while the save ran, and the display table always back afterwards.
#include "engine/keying_engine.h"
#include "engine/lut_icc.h"
#include "kiv/image/icc.h"
#include "workflow/identity_icc_scope.h"
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

const std::uint32_t* words_of(const keying_members& m)
{
    return reinterpret_cast<const std::uint32_t*>(m.icc_lut.data);
}

bool is_identity(const keying_members& m)
{
    kiv::icc_lut_image identity = kiv::make_icc_lut();
    kiv::neutral_icc_lut(identity);
    return m.icc_lut.size >= static_cast<std::int64_t>(kiv::lut_full_count) &&
           std::memcmp(identity.data, m.icc_lut.data, kiv::lut_full_count * 4) == 0;
}

keying_members::image_photo adobe_rgb_photo()
{
    keying_members::image_photo p(4, 4, false);
    cmsHPROFILE adobe = kiv::load_adobe_rgb_profile();
    p.set_icc_profile(static_cast<void*>(adobe));
    cmsCloseProfile(adobe);
    cmsHPROFILE srgb = kiv::create_srgb_profile();
    p.create_transform(srgb);
    cmsCloseProfile(srgb);
    return p;
}

TEST(identity_icc_scope, each_save_sees_the_identity_whatever_ran_during_the_one_before)
{
    // What happens inside the first save; the second save must still compute
    // with the identity, and the display table must come back after each.
    const struct {
        const char* what;
        std::function<void(keying_engine&)> during_first;
        bool same_table_kept;
    } cases[] = {
        {"nothing", [](keying_engine&) {}, true},
        {"a photo of another profile loaded",
         [](keying_engine& e) {
             e.photo = adobe_rgb_photo();
             e.update_icc_lut();
         },
         false},
        {"another table put in place",
         [](keying_engine& e) {
             e.icc_lut = kiv::make_icc_lut();
             std::memset(e.icc_lut.data, 0, kiv::lut_full_count * 4);
         },
         false},
        {"a nested save",
         [](keying_engine& e) {
             identity_icc_scope inner(e);
             EXPECT_TRUE(is_identity(e));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keying_engine engine;
        engine.icc_lut = kiv::make_icc_lut();
        // A display table that is plainly not the identity: every colour red.
        std::uint32_t* display = reinterpret_cast<std::uint32_t*>(engine.icc_lut.data);
        for (size_t i = 0; i < kiv::lut_full_count; ++i)
            display[i] = 0xFFFF0000u;

        const unsigned char* first_identity = nullptr;
        {
            identity_icc_scope save(engine);
            EXPECT_TRUE(is_identity(engine));
            first_identity = engine.icc_lut.data;
            c.during_first(engine);
        }
        EXPECT_EQ(words_of(engine), display);
        EXPECT_EQ(words_of(engine)[0x123456], 0xFFFF0000u);
        {
            identity_icc_scope save(engine);
            EXPECT_TRUE(is_identity(engine));
            if (c.same_table_kept) {
                EXPECT_EQ(engine.icc_lut.data, first_identity);
            }
        }
        EXPECT_EQ(words_of(engine), display);
        EXPECT_EQ(words_of(engine)[0xABCDEF], 0xFFFF0000u);
    }
}

} // namespace
