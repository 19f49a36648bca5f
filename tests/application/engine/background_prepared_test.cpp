/*
 * Checks that a prepared background is handed out again while its inputs stay the same, and is
 * built anew when one of them changes or memory runs short. Pictures and colour profiles are made
 * in code, and the free memory comes from a probe passed in, so the outcome does not hang on the
 * machine. The kept picture and the build counter outlive a single call, so the tests release the
 * kept one first and judge the counter by its difference around a call.
 */
#include "engine/background_prepared.h"
#include <gtest/gtest.h>
#include <lcms2.h>
#include <cstring>
#include <functional>
#include <string>

using kiv::pixel_argb;

namespace {

// Closes the handle it is given, so pass a newly made profile and do not use it afterwards.
image_photo with_profile(image_photo img, cmsHPROFILE profile)
{
    img.set_icc_profile(static_cast<void*>(profile));
    cmsCloseProfile(profile);
    return img;
}

cmsHPROFILE srgb() { return cmsCreate_sRGBProfile(); }

// An RGB profile with another tone curve than sRGB's.
cmsHPROFILE gamma_profile(double gamma)
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three entries point to one curve, so it is freed once; a loop over the array would free
    // it three times.
    cmsFreeToneCurve(curve);
    return p;
}

image_photo picture(int w, int h)
{
    image_photo img(w, h, false);
    // In a 41 x 27 picture the largest sum is 40 * 7919 + 26 * 104729 = 3039714, which fits the 24
    // colour bits. Both factors are primes larger than the sides, so no two pixels are alike.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.get(x, y) = 0xFF000000u | unsigned(x * 7919 + y * 104729);
    return with_profile(std::move(img), srgb());
}

// A reading of the machine's memory, whatever the machine has.
kiv::system_memory memory_reading(std::uint64_t installed, std::uint64_t available)
{
    kiv::system_memory m;
    m.physical = installed;
    m.available = available;
    return m;
}

constexpr std::uint64_t gib = 1ull << 30;

// Three quarters of 16 GiB free: room to keep any picture here.
const background_memory_probe plenty = [] { return memory_reading(16 * gib, 12 * gib); };

std::string pixels_of(const image_photo& img)
{
    std::string bytes;
    for (int y = 0; y < img.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(img.data_row(y)), static_cast<size_t>(img.width()) * 4);
    return bytes;
}

} // namespace

// The kept background comes back while nothing it was made from changed, and
// any change makes it again, giving what a fresh preparation gives.
TEST(background_prepared, reused_until_the_picture_profile_or_radius_changes)
{
    image_photo loaded = picture(41, 27);
    image_photo working = with_profile(image_photo(41, 27, false), srgb());
    int blur = 3;
    release_prepared_background();
    std::shared_ptr<const image_photo> first = prepared_background(loaded, &working, blur, plenty);
    ASSERT_TRUE(first && first->width() == 41 && first->height() == 27);

    struct change {
        const char* what;
        std::function<void()> apply;
        bool rebuilds;
    };
    // Each row acts on the locals above through references. A copy with equal pixels still counts
    // as a change: reuse is not decided by comparing pixels.
    const change changes[] = {
        {"nothing", [] {}, false},
        {"one pixel of the background, in a new copy",
         [&] {
             image_photo changed = loaded;
             changed.get(40, 26) ^= 1u;
             loaded = std::move(changed);
         },
         true},
        {"the same pixels, loaded again", [&] { loaded = image_photo(loaded); }, true},
        {"the radius", [&] { blur = 4; }, true},
        {"the working photo's profile", [&] { working = with_profile(image_photo(41, 27, false), gamma_profile(1.8)); },
         true},
        {"the background's profile", [&] { loaded = with_profile(std::move(loaded), gamma_profile(2.6)); }, true},
        {"nothing again", [] {}, false},
    };
    // The changes add up. Each pass ends with a background kept for the state so far, and the next
    // row is judged against that one.
    for (const change& c : changes) {
        c.apply();
        const std::uint64_t before = prepared_background_builds();
        const std::shared_ptr<const image_photo> kept = prepared_background(loaded, &working, blur, plenty);
        EXPECT_EQ(prepared_background_builds() - before, c.rebuilds ? 1u : 0u) << c.what;
        // Without this the next call could return the kept picture and the comparison would prove
        // nothing. The shared pointer held here keeps the older one readable.
        release_prepared_background();
        const std::shared_ptr<const image_photo> fresh = prepared_background(loaded, &working, blur, plenty);
        EXPECT_TRUE(pixels_of(*kept) == pixels_of(*fresh)) << c.what;
    }
}

// The last one is kept while memory is plentiful: a quarter of the installed
// memory free, and four times the picture. Otherwise every composition makes
// it anew and nothing stays behind.
TEST(background_prepared, kept_only_while_a_quarter_of_memory_and_four_pictures_are_free)
{
    const image_photo loaded = picture(41, 27);
    const std::uint64_t bytes = 41 * 27 * 4;
    // The 16 GiB rows test the quarter alone, as 4 GiB is far more than four pictures of 4428
    // bytes. The half-free rows test the other limit: 17712 bytes pass, 17711 do not. An installed
    // size of 0 must refuse, although a quarter of 0 would be met by any reading.
    const struct {
        const char* reading;
        std::uint64_t installed, available;
        bool kept;
    } rows[] = {
        {"three quarters free", 16 * gib, 12 * gib, true},
        {"exactly a quarter free", 16 * gib, 4 * gib, true},
        {"just under a quarter free", 16 * gib, 4 * gib - 1, false},
        {"half free, exactly four pictures", 8 * bytes, 4 * bytes, true},
        {"half free, under four pictures", 8 * bytes, 4 * bytes - 1, false},
        {"nothing readable", 0, 0, false},
        {"the installed memory unreadable", 0, 12 * gib, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reading);
        const background_memory_probe probe = [&row] { return memory_reading(row.installed, row.available); };
        release_prepared_background();
        const std::uint64_t before = prepared_background_builds();
        const std::shared_ptr<const image_photo> first = prepared_background(loaded, nullptr, 2, probe);
        const std::shared_ptr<const image_photo> again = prepared_background(loaded, nullptr, 2, probe);
        EXPECT_EQ(prepared_background_builds() - before, row.kept ? 1u : 2u);
        // Compares pointers: a kept background is the very same object, not just an equal one.
        EXPECT_EQ(first == again, row.kept);
        EXPECT_TRUE(pixels_of(*first) == pixels_of(*again));
    }
    release_prepared_background();
}
