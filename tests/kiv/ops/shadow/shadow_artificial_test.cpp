#include "kiv/simd/cpu_features.h"
#include "kiv/base/global_storage.h"
#include "kiv/base/exception.h"
#include "kiv/base/kept_block.h"
#include "kiv/ops/shadow/shadow_artificial.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using rgba = kiv::image_unified<kiv::image_simple<4, unsigned char>>;
using kernel = void (*)(kiv::image_access_argb32, float, float, float, float, float);

struct core_count {
    explicit core_count(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }
    ~core_count() { kiv::global_storage<std::string, int>::erase("custom_core_count"); }
};

std::vector<kernel> kernels()
{
    std::vector<kernel> k{kiv::shadow_artificial_sse2};
    if (simd_availability::instance().AVX2)
        k.push_back(kiv::shadow_artificial_avx2);
    return k;
}

kiv::pixel_argb* pixels(rgba& img)
{
    return reinterpret_cast<kiv::pixel_argb*>(img.data);
}

kiv::image_access_argb32 view_of(rgba& img)
{
    return {pixels(img), img.width, img.height, 0};
}

// Random colours under the given alpha rule.
template <class Alpha>
rgba make_image(int w, int h, Alpha alpha)
{
    rgba img(w, h, false);
    std::mt19937 gen(static_cast<unsigned>(w * 1000 + h));
    std::uniform_int_distribution<unsigned> colour(0, 0xffffff);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels(img)[size_t(y) * w + x] = colour(gen) | (unsigned(alpha(x, y)) << 24);
    return img;
}

// A soft-edged disc standing on the lower half of the picture.
rgba cut_out(int w, int h)
{
    return make_image(w, h, [w, h](int x, int y) {
        const double dx = (x - w * 0.5) / (w * 0.3), dy = (y - h * 0.55) / (h * 0.3);
        const double r = dx * dx + dy * dy;
        return r < 0.8 ? 255 : r < 1.0 ? int((1.0 - r) * 5 * 255) : 0;
    });
}

bool same_pixels(const rgba& a, const rgba& b)
{
    return std::memcmp(a.data, b.data, a.byte_count()) == 0;
}

// Every byte of b equals the byte of a or, in the colour bytes and alpha, one more.
void expect_within_one_above(const rgba& a, const rgba& b)
{
    for (size_t i = 0; i < a.byte_count(); ++i) {
        const int d = int(b.data[i]) - int(a.data[i]);
        ASSERT_TRUE(d == 0 || d == 1) << "byte " << i << ": " << int(a.data[i]) << " vs " << int(b.data[i]);
    }
}

TEST(ShadowArtificial, OpaqueAndTransparentImages)
{
    for (kernel k : kernels()) {
        // Opaque: colours times 255/255, alpha stays 255, whatever the shadow holds.
        const rgba opaque = make_image(37, 23, [](int, int) { return 255; });
        rgba o = opaque;
        k(view_of(o), 1.f, 0.05f, 0.03f, 0.1f, 0.35f);
        EXPECT_TRUE(same_pixels(o, opaque));

        // Transparent: the shadow stays 0, every byte becomes 0.
        rgba t = make_image(37, 23, [](int, int) { return 0; });
        k(view_of(t), 1.f, 0.05f, 0.03f, 0.1f, 0.35f);
        EXPECT_TRUE(std::all_of(t.data, t.data + t.byte_count(), [](unsigned char c) { return c == 0; }));
    }
}

TEST(ShadowArtificial, ExactResultsWithoutBlur)
{
    // Alphas 0..255 across the picture, no blur at all (L = 16).
    const rgba source = make_image(16, 16, [](int x, int y) { return y * 16 + x; });
    struct shadow_case {
        float strength, mask_offset;
        // expected alpha from the source alpha A
        int (*alpha)(int);
    };
    const shadow_case cases[] = {
        // Offset 2 x 16 rows, beyond the height: nothing is removed, the whole
        // silhouette times the strength goes under the subject.
        {0.5f, 2.f, [](int a) { return std::min(255, a + int(a * 0.5f)); }},
        {2.f, 2.f, [](int a) { return std::min(255, a + std::min(255, a * 2)); }},
        // No offset: the mask is the thresholded silhouette and removes it all.
        {1.f, 0.f, [](int a) { return a; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strength);
        for (size_t b = 0; b < kernels().size(); ++b) {
            rgba img = source;
            kernels()[b](view_of(img), c.strength, 0.f, 0.f, c.mask_offset, 0.f);
            rgba expected = source;
            for (int i = 0; i < 256; ++i) {
                unsigned char* p = expected.data + i * 4;
                const int a = p[3];
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = static_cast<unsigned char>(p[ch] * a / 255);
                p[3] = static_cast<unsigned char>(c.alpha(a));
            }
            if (b == 0)
                EXPECT_TRUE(same_pixels(img, expected));
            else
                expect_within_one_above(expected, img);
        }
    }
}

TEST(ShadowArtificial, SameResultForAnyWorkerCountAndBothBuilds)
{
    for (const auto& size : {std::pair<int, int>{61, 47}, {13, 90}, {3, 5}}) {
        SCOPED_TRACE(size.first);
        const rgba source = cut_out(size.first, size.second);
        std::vector<rgba> per_build;
        for (kernel k : kernels()) {
            std::vector<rgba> results;
            for (int workers : {1, 3, 8}) {
                core_count guard(workers);
                rgba img = source;
                k(view_of(img), 1.5f, 0.05f, 0.0333f, 0.1f, 0.35f);
                results.push_back(img);
            }
            EXPECT_TRUE(same_pixels(results[0], results[1]));
            EXPECT_TRUE(same_pixels(results[0], results[2]));
            per_build.push_back(results[0]);
        }
        EXPECT_FALSE(same_pixels(per_build[0], source));
        if (per_build.size() == 2)
            expect_within_one_above(per_build[0], per_build[1]);
    }
}

TEST(ShadowArtificial, EntriesCheckLayoutAndStrength)
{
    kiv::image_unified<kiv::image_simple<1, unsigned char>> grey(4, 4, true);
    EXPECT_THROW(grey.shadow_artificial(0.f, 0.f, 0.f, 0.f, 0.f), std::string);

    // No shadow for a strength of 0, below 0 or NaN.
    const rgba source = cut_out(20, 20);
    for (float strength : {0.f, -1.f, std::nanf("")}) {
        rgba img = source;
        img.shadow_artificial(strength, 0.05f, 0.03f, 0.1f, 0.35f);
        EXPECT_TRUE(same_pixels(img, source));
    }

    // The member picks a build and gives that build's result; the crossbreed
    // and FreeImage entries reach the same pixels.
    rgba direct = source;
    (kiv::use_avx2() ? kiv::shadow_artificial_avx2 : kiv::shadow_artificial_sse2)(view_of(direct), 1.f, 0.05f, 0.03f,
                                                                                   0.1f, 0.35f);
    rgba member = source;
    member.shadow_artificial(1.f, 0.05f, 0.03f, 0.1f, 0.35f);
    EXPECT_TRUE(same_pixels(member, direct));

    kiv::image_unified<kiv::image_crossbreed> q(20, 20, kiv::pixel_argb(0));
    std::memcpy(q.bits(), source.data, source.byte_count());
    q.shadow_artificial(1.f, 0.05f, 0.03f, 0.1f, 0.35f);
    EXPECT_EQ(std::memcmp(q.constBits(), direct.data, direct.byte_count()), 0);

    kiv::image_unified<kiv::image_freeimage> f(20, 20, false);
    std::memcpy(f.data_row(0), source.data, source.byte_count());
    f.shadow_artificial(1.f, 0.05f, 0.03f, 0.1f, 0.35f);
    EXPECT_EQ(std::memcmp(f.data_row(0), direct.data, direct.byte_count()), 0);

    kiv::image_unified<kiv::image_freeimage> f24(20, 20, false);
    f24.set_bytes_per_pixel(3);
    EXPECT_THROW(f24.shadow_artificial(0.f, 0.f, 0.f, 0.f, 0.f), std::string);

    rgba empty(0, 0, false);
    EXPECT_NO_THROW(empty.shadow_artificial(1.f, 0.05f, 0.03f, 0.1f, 0.35f));
}

TEST(ShadowArtificial, ConcurrentCallersGetTheirOwnResults)
{
    // Two callers share the branch pool and the strip driver: each waits for its
    // own tasks and gets the result of a call made alone.
    const rgba a_source = cut_out(64, 48), b_source = cut_out(48, 64);
    rgba a_alone = a_source, b_alone = b_source;
    kiv::shadow_artificial_sse2(view_of(a_alone), 1.f, 0.05f, 0.03f, 0.1f, 0.35f);
    kiv::shadow_artificial_sse2(view_of(b_alone), 0.7f, 0.08f, 0.02f, 0.05f, 0.2f);
    for (int round = 0; round < 10; ++round) {
        rgba a = a_source, b = b_source;
        std::thread other([&b] { kiv::shadow_artificial_sse2(view_of(b), 0.7f, 0.08f, 0.02f, 0.05f, 0.2f); });
        kiv::shadow_artificial_sse2(view_of(a), 1.f, 0.05f, 0.03f, 0.1f, 0.35f);
        other.join();
        ASSERT_TRUE(same_pixels(a, a_alone));
        ASSERT_TRUE(same_pixels(b, b_alone));
    }
}

} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Set before any thread exists: one malloc arena, and large blocks always
// straight from the system. Worker threads would otherwise grow arenas inside
// address space reserved long before, which no limit catches.
const bool malloc_configured = mallopt(M_ARENA_MAX, 1) == 1 && mallopt(M_MMAP_THRESHOLD, 64 * 1024) == 1;

int64_t address_space_bytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    if (f) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return int64_t(pages) * sysconf(_SC_PAGESIZE);
}

TEST(ShadowArtificial, OutOfMemoryInABranchReachesTheCaller)
{
    // A limit on the address space that the kernel's own two planes still fit
    // but the blurs' working images inside the branch tasks do not.
    ASSERT_TRUE(malloc_configured);
    const int w = 1024, h = 1024;
    const int64_t plane = int64_t(w) * h;
    const rgba source = cut_out(w, h);
    rgba warm = source;
    kiv::shadow_artificial_sse2(view_of(warm), 1.f, 0.01f, 0.01f, 0.05f, 0.1f); // pools and arenas exist now
    rgba img = source;
    kiv::release_kept_blocks(); // the blurs must ask for their working planes again

    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
    rlimit tight = old_limit;
    tight.rlim_cur = static_cast<rlim_t>(address_space_bytes() + 2 * plane + plane / 2);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    bool threw_bad_alloc = false;
    try {
        kiv::shadow_artificial_sse2(view_of(img), 1.f, 0.01f, 0.01f, 0.05f, 0.1f);
    } catch (const std::bad_alloc&) {
        threw_bad_alloc = true;
    }
    setrlimit(RLIMIT_AS, &old_limit);
    EXPECT_TRUE(threw_bad_alloc);
    EXPECT_TRUE(same_pixels(img, source)); // only the last step writes the image

    // Nothing was left behind: the next call works.
    kiv::shadow_artificial_sse2(view_of(img), 1.f, 0.01f, 0.01f, 0.05f, 0.1f);
    EXPECT_TRUE(same_pixels(img, warm));
}

} // namespace
#endif

// The two-step form gives shadow_artificial's bytes, and a kept plane applied
// to a rectangle changes only that rectangle.
TEST(ShadowArtificial, PlaneThenApplyIsTheSameShadow)
{
    const rgba source = make_image(53, 41, [](int x, int y) { return (x * 7 + y * 13) % 256; });
    for (bool avx2 : {false, true}) {
        if (avx2 && !simd_availability::instance().AVX2)
            continue;
        rgba expected = source;
        (avx2 ? kiv::shadow_artificial_avx2 : kiv::shadow_artificial_sse2)(view_of(expected), 0.8f, 0.02f, 0.013f,
                                                                              0.05f, 0.17f);
        rgba two_step = source;
        const auto plane = kiv::shadow_artificial_plane(view_of(two_step), 0.8f, 0.02f, 0.013f, 0.05f, 0.17f, avx2);
        ASSERT_EQ(plane.width, 53);
        EXPECT_EQ(std::memcmp(two_step.data, source.data, source.byte_count()), 0); // the view is untouched
        kiv::shadow_artificial_apply(view_of(two_step), plane, QRect(0, 0, 53, 41), avx2);
        EXPECT_EQ(std::memcmp(two_step.data, expected.data, expected.byte_count()), 0) << avx2;

        rgba part = source;
        const QRect rect(QPoint(10, 5), QPoint(30, 20));
        kiv::shadow_artificial_apply(view_of(part), plane, rect, avx2);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 53; ++x) {
                const size_t i = size_t(y) * 53 + x;
                ASSERT_EQ(pixels(part)[i], (rect.contains(x, y) ? pixels(expected) : pixels(const_cast<rgba&>(source)))[i])
                    << x << "," << y;
            }
    }
    rgba img = source;
    EXPECT_EQ(kiv::shadow_artificial_plane(view_of(img), 0.0f, 0.02f, 0.01f, 0.05f, 0.1f, false).data, nullptr);
    EXPECT_THROW(kiv::shadow_artificial_apply(view_of(img), kiv::image_unified<kiv::image_simple<1, unsigned char>>(3, 3, false),
                                              QRect(0, 0, 3, 3), false),
                 kiv::exception);
}

// A plane asked for again with the same alpha and parameters comes from the
// last one made; any change in the alpha (one pixel, the size) or in a
// parameter or in the build (whose blurs may round otherwise) makes it anew.
// Each step's plane, applied to the whole picture, gives the bytes of
// shadow_artificial in the same build.
TEST(ShadowArtificial, PlaneIsMadeAnewWhenTheAlphaOrAParameterChanges)
{
    const rgba source = make_image(61, 47, [](int x, int y) { return (x * 11 + y * 5) % 256; });
    rgba one_pixel = source;
    pixels(one_pixel)[20 * 61 + 30] ^= 0x01000000u;
    rgba last_pixel = source; // the end of the last band and of its last compared run
    pixels(last_pixel)[61 * 47 - 1] ^= 0x80000000u;
    const rgba smaller = make_image(60, 47, [](int x, int y) { return (x * 11 + y * 5) % 256; });
    struct step {
        const rgba* picture;
        float strength, mask_offset;
        bool avx2;
    };
    const step steps[] = {
        {&source, 0.8f, 0.05f, false}, {&source, 0.8f, 0.05f, false}, {&one_pixel, 0.8f, 0.05f, false},
        {&source, 0.8f, 0.05f, false}, {&last_pixel, 0.8f, 0.05f, false}, {&source, 0.8f, 0.05f, false},
        {&source, 0.7f, 0.05f, false}, {&source, 0.7f, 0.08f, false},
        {&smaller, 0.7f, 0.08f, false}, {&source, 0.7f, 0.08f, false}, {&source, 0.7f, 0.08f, true},
        {&source, 0.7f, 0.08f, true},   {&source, 0.7f, 0.08f, false},
    };
    // Every second step puts its plane into one kept across the steps, as a
    // refresh does, whose old bytes (of this size or another) must not show.
    kiv::image_unified<kiv::image_simple<1, unsigned char>> reused;
    for (const step& s : steps) {
        if (s.avx2 && !simd_availability::instance().AVX2)
            continue;
        rgba expected = *s.picture;
        (s.avx2 ? kiv::shadow_artificial_avx2 : kiv::shadow_artificial_sse2)(view_of(expected), s.strength, 0.02f,
                                                                              0.013f, s.mask_offset, 0.17f);
        rgba picture = *s.picture;
        kiv::image_unified<kiv::image_simple<1, unsigned char>> made;
        auto& plane = (&s - steps) % 2 ? reused : made;
        kiv::shadow_artificial_plane_into(view_of(picture), s.strength, 0.02f, 0.013f, s.mask_offset, 0.17f, s.avx2,
                                          plane);
        kiv::shadow_artificial_apply(view_of(picture), plane, QRect(0, 0, picture.width, picture.height), s.avx2);
        EXPECT_TRUE(same_pixels(picture, expected))
            << "step " << (&s - steps) << ", strength " << s.strength << ", offset " << s.mask_offset;
    }
}
