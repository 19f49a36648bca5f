/*
 * Checks the routines that work on one run of pixels or bytes for the artificial shadow: taking
 * out the alpha, combining two byte runs, threshold, strength, and putting the shadow under the
 * picture. The scalar build is held to numbers worked out by hand and then serves as the reference
 * for the SSE2 and AVX2 builds, where the AVX2 build may come out one higher in strength and in
 * the colour bytes. The last test cuts a run in two and wants the bytes of the uncut run.
 */
#include "kiv/simd/cpu_features.h"
#include "kiv/ops/shadow/shadow_artificial_bodies.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct run {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> s, k;
};

// Random pixels with many edge alphas (0, 255) and bytes around the saturation points.
run random_run(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 3);
    run r;
    r.pixels.resize(n);
    r.s.resize(n);
    r.k.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // A quarter of the alphas become 0; of the rest a quarter, 3/16 of the whole, become 255,
        // since pick is drawn anew. The other 9/16 are spread over 0..255.
        const int a = pick(gen) == 0 ? 0 : pick(gen) == 1 ? 255 : byte(gen);
        r.pixels[i] = uint32_t(byte(gen)) | uint32_t(byte(gen)) << 8 | uint32_t(byte(gen)) << 16 | uint32_t(a) << 24;
        r.s[i] = static_cast<uint8_t>(byte(gen));
        r.k[i] = static_cast<uint8_t>(pick(gen) == 0 ? 0 : byte(gen));
    }
    return r;
}

// The order matters: the comparison test takes index 1 for the AVX2 build and allows it a
// difference of one. A build put in between would get that allowance instead.
std::vector<const kiv::shadow_artificial_bodies*> vector_builds()
{
    std::vector<const kiv::shadow_artificial_bodies*> out{&kiv::shadow_artificial_bodies_sse2()};
    if (simd_availability::instance().AVX2)
        out.push_back(&kiv::shadow_artificial_bodies_avx2());
    return out;
}

TEST(ShadowArtificialBodies, ExactRules)
{
    const auto& ref = kiv::shadow_artificial_bodies_scalar();
    // (B, G, R, A) = (200, 100, 50, 128) with shadow 100: colours times 128/255
    // rounded down, alpha 228; an opaque pixel keeps its colour; a clear one turns black.
    uint32_t px[3] = {0x803264c8u, 0xff102030u, 0x00aabbccu};
    const uint8_t s[3] = {100, 200, 77};
    // In the first pixel 200, 100 and 50 times 128 / 255 give 100.4, 50.2 and 25.1, stored as
    // 0x64, 0x32 and 0x19, and 128 + 100 = 0xe4. In the second 255 + 200 is held at 255; in the
    // third 0 + 77 = 0x4d.
    ref.apply(px, s, 3);
    EXPECT_EQ(px[0], 0xe4193264u);
    EXPECT_EQ(px[1], 0xff102030u);
    EXPECT_EQ(px[2], 0x4d000000u);

    // Strength 2 saturates 200 at 255; 0.5 truncates 3 to 1.
    uint8_t v[3] = {200, 3, 0};
    ref.strength(v, 1, 2.f);
    EXPECT_EQ(v[0], 255);
    ref.strength(v + 1, 2, 0.5f);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 0);

    uint8_t c[3] = {10, 200, 0};
    const uint8_t m[3] = {20, 50, 255};
    // Subtracts the second run from the first and stops at 0: 10 - 20 gives 0, 200 - 50 gives 150.
    // The result goes into the first.
    ref.combine(c, m, 3);
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{0, 150, 0}));
}

TEST(ShadowArtificialBodies, VectorBuildsAgreeWithTheReference)
{
    // Odd lengths at every start offset, so heads, vector parts and tails all run.
    const auto& ref = kiv::shadow_artificial_bodies_scalar();
    const auto builds = vector_builds();
    for (size_t b = 0; b < builds.size(); ++b) {
        const auto& simd = *builds[b];
        const bool rounds = b == 1; // the AVX2 build rounds strength and darkened colours
        for (size_t n : {1u, 3u, 13u, 17u, 37u, 101u, 333u}) {
            for (size_t offset : {0u, 1u, 3u, 7u, 13u}) {
                SCOPED_TRACE(testing::Message() << "build " << b << " n " << n << " offset " << offset);
                // The run starts at offset and ends with the buffer. The comparisons cover the
                // whole buffer, so a write before the start shows up too.
                run base = random_run(n + offset, static_cast<unsigned>(n * 31 + offset));
                run a = base, e = base;

                ref.copy_alpha(a.pixels.data() + offset, a.s.data() + offset, n);
                simd.copy_alpha(e.pixels.data() + offset, e.s.data() + offset, n);
                EXPECT_EQ(a.s, e.s);

                a = base, e = base;
                ref.combine(a.s.data() + offset, a.k.data() + offset, n);
                simd.combine(e.s.data() + offset, e.k.data() + offset, n);
                EXPECT_EQ(a.s, e.s);

                a = base, e = base;
                ref.threshold(a.k.data() + offset, n);
                simd.threshold(e.k.data() + offset, n);
                EXPECT_EQ(a.k, e.k);

                for (float strength : {0.37f, 1.f, 1.5f, 256.f}) {
                    a = base, e = base;
                    ref.strength(a.s.data() + offset, n, strength);
                    simd.strength(e.s.data() + offset, n, strength);
                    for (size_t i = 0; i < a.s.size(); ++i) {
                        // Rounding to nearest can exceed truncation by one but not fall below it:
                        // 5 * 0.37 = 1.85 gives 2 or 1.
                        const int d = int(e.s[i]) - int(a.s[i]);
                        ASSERT_TRUE(d == 0 || (rounds && d == 1)) << i << " strength " << strength;
                    }
                }

                a = base, e = base;
                ref.apply(a.pixels.data() + offset, a.s.data() + offset, n);
                simd.apply(e.pixels.data() + offset, e.s.data() + offset, n);
                for (size_t i = 0; i < a.pixels.size(); ++i)
                    for (int byte = 0; byte < 4; ++byte) {
                        // Byte 3 gets no allowance, the alpha being a sum of whole numbers with
                        // nothing to round.
                        const int d = int((e.pixels[i] >> (8 * byte)) & 0xff) - int((a.pixels[i] >> (8 * byte)) & 0xff);
                        ASSERT_TRUE(d == 0 || (rounds && byte < 3 && d == 1)) << i << " byte " << byte;
                    }
            }
        }
    }
}

TEST(ShadowArtificialBodies, ResultDoesNotDependOnWhereARunIsCut)
{
    // Bands start wherever the strip count puts them: cutting a run in two
    // must give the bytes of the whole run.
    for (const auto* build : vector_builds()) {
        const run base = random_run(203, 5);
        for (size_t cut : {1u, 5u, 31u, 64u, 100u}) {
            SCOPED_TRACE(cut);
            run whole = base, parts = base;
            build->apply(whole.pixels.data(), whole.s.data(), 203);
            build->apply(parts.pixels.data(), parts.s.data(), cut);
            build->apply(parts.pixels.data() + cut, parts.s.data() + cut, 203 - cut);
            // No allowance of one here, even for AVX2: a cut can move a pixel from the vector part
            // to a head or tail, so all of them have to round the same way.
            EXPECT_EQ(whole.pixels, parts.pixels);

            whole = base, parts = base;
            build->strength(whole.s.data(), 203, 0.7f);
            build->strength(parts.s.data(), cut, 0.7f);
            build->strength(parts.s.data() + cut, 203 - cut, 0.7f);
            EXPECT_EQ(whole.s, parts.s);
        }
    }
}

} // namespace
