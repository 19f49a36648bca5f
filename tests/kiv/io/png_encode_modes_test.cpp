#include "kiv/io/fpng.h"
#include "support/mask_planes.h"
#include "support/png_inspect.h"
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A cut-out: a shaded, slightly noisy subject inside an ellipse with a soft
// edge, transparent black around it.
std::vector<std::uint8_t> cut_out(int w, int h, int channels)
{
    std::vector<std::uint8_t> v(std::size_t(w) * h * channels);
    std::uint32_t noise = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w * 0.35), dy = (y - h / 2.0) / (h * 0.45);
            const double d = dx * dx + dy * dy;
            const int a = d < 0.95 ? 255 : d > 1.0 ? 0 : static_cast<int>((1.0 - d) / 0.05 * 255);
            std::uint8_t* p = &v[(std::size_t(y) * w + x) * channels];
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double s = 128 + 60 * std::sin(x * 0.02 + c) * std::cos(y * 0.017 - c) + ((noise >> 29) & 3);
                p[c] = a ? static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, s))) : 0;
            }
            if (channels == 4)
                p[3] = static_cast<std::uint8_t>(a);
        }
    return v;
}

std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& pixels, int w, int h, int channels,
                                 std::uint32_t flags)
{
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(kiv::fpng::fpng_encode_image_to_memory(pixels.data(), w, h, channels, png, flags));
    return png;
}

// Big enough to be compressed in pieces on the workers (over 4 MiB filtered).
constexpr int big_w = 1201, big_h = 1003;

TEST(PngEncodeModes, PiecesOnAnyWorkerCountDecodeToThePixels)
{
    for (int channels : {3, 4}) {
        const auto pixels = cut_out(big_w, big_h, channels);
        for (int workers : {1, 3, 8})
            for (std::uint32_t flags : {0u, 1u}) {
                SCOPED_TRACE(testing::Message() << channels << " channels, " << workers << " workers, flags " << flags);
                kiv_test::worker_count n(workers);
                const auto png = encode(pixels, big_w, big_h, channels, flags);
                std::vector<std::uint8_t> decoded;
                std::uint32_t dw = 0, dh = 0, in_file = 0;
                ASSERT_EQ(kiv::fpng::fpng_decode_memory(png.data(), png.size(), decoded, dw, dh, in_file, channels),
                          kiv::fpng::FPNG_DECODE_SUCCESS);
                EXPECT_TRUE(decoded == pixels);
                // libpng (through FreeImage) reads it too, Adler-32 and all.
                FIMEMORY* mem = FreeImage_OpenMemory(const_cast<BYTE*>(png.data()), DWORD(png.size()));
                FIBITMAP* lib = FreeImage_LoadFromMemory(FIF_PNG, mem, 0);
                FreeImage_CloseMemory(mem);
                ASSERT_NE(lib, nullptr);
                const int y = big_h / 2, x = big_w / 2;
                const BYTE* f = FreeImage_GetScanLine(lib, big_h - 1 - y) + x * channels;
                const std::uint8_t* p = &pixels[(std::size_t(y) * big_w + x) * channels];
                EXPECT_TRUE(f[FI_RGBA_RED] == p[0] && f[FI_RGBA_GREEN] == p[1] && f[FI_RGBA_BLUE] == p[2]);
                FreeImage_Unload(lib);
            }
    }
}

TEST(PngEncodeModes, BlueFirstRowsInPieces)
{
    const auto pixels = cut_out(big_w, big_h, 4);
    std::vector<std::uint8_t> bgra(pixels);
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    kiv_test::worker_count n(8);
    std::uint8_t* png = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(kiv::fpng::encode_png_rows([&](std::uint32_t y) { return bgra.data() + std::size_t(y) * big_w * 4; },
                                           true, big_w, big_h, 4, 0, {}, &png, &size));
    const auto decoded = kiv_test::inspect_png(png, size);
    std::free(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(decoded.rgba == pixels);
}

// The slower mode stays interactive: a small multiple of the fast mode's
// time on the same picture (CPU time, so a busy machine affects both alike),
// and never a larger file than the fast mode.
// How long each mode takes is png_encode_bench's to measure; here only what
// the slower mode promises on every machine: never the larger file.
TEST(PngEncodeModes, SlowerModeIsNeverLargerOnACutOut)
{
    const auto pixels = cut_out(big_w, big_h, 4);
    for (int workers : {1, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        kiv_test::worker_count n(workers);
        EXPECT_LE(encode(pixels, big_w, big_h, 4, 1u).size(), encode(pixels, big_w, big_h, 4, 0u).size());
    }
}

// Photos as the keying workflow saves them: a flat subject on the green
// backdrop, a grainy one, pure noise, and a smooth gradient; at a size
// compressed as one stream and at one compressed in pieces.
std::vector<std::uint8_t> green_screen(int w, int h, int channels, int kind)
{
    std::vector<std::uint8_t> v(std::size_t(w) * h * channels);
    std::uint32_t noise = 11;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &v[(std::size_t(y) * w + x) * channels];
            const bool subject = x > w / 4 && x < 3 * w / 4 && y > h / 8 && y < 7 * h / 8;
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28);
            std::uint8_t rgb[3] = {0, 255, 0};
            if (kind == 0 && subject)
                rgb[0] = rgb[1] = rgb[2] = 128;
            else if (kind == 1)
                for (int c = 0; c < 3; ++c)
                    rgb[c] = static_cast<std::uint8_t>(subject ? 0x40 + 0x10 * c + grain : rgb[c] ^ (grain & 3));
            else if (kind == 2)
                for (int c = 0; c < 3; ++c)
                    rgb[c] = static_cast<std::uint8_t>(noise >> (8 * c));
            else if (kind == 3)
                rgb[0] = static_cast<std::uint8_t>(x * 255 / w), rgb[1] = static_cast<std::uint8_t>(y * 255 / h),
                rgb[2] = static_cast<std::uint8_t>((x + y) & 255);
            std::memcpy(p, rgb, 3);
            if (channels == 4)
                p[3] = subject ? 255 : kind == 1 ? static_cast<std::uint8_t>(grain * 17) : 0;
        }
    return v;
}

TEST(PngEncodeModes, SlowerModeIsNeverLargerOnGreenScreenPhotos)
{
    kiv_test::worker_count n(8);
    for (const auto& [w, h] : {std::pair{97, 61}, std::pair{big_w, big_h}})
        for (int kind = 0; kind < 4; ++kind)
            for (int channels : {3, 4}) {
                const auto pixels = green_screen(w, h, channels, kind);
                const auto fast = encode(pixels, w, h, channels, 0);
                const auto slower = encode(pixels, w, h, channels, 1);
                // Its own smaller file, or else the fast mode's file itself.
                EXPECT_TRUE(slower.size() < fast.size() || slower == fast)
                    << w << " x " << h << ", kind " << kind << ", " << channels;
                const auto decoded = kiv_test::inspect_png(slower.data(), slower.size());
                ASSERT_TRUE(decoded.ok);
                EXPECT_EQ(decoded.width, std::uint32_t(w));
            }
}

} // namespace

namespace {

// Every file begins with one of the heads png_heads names for its arguments,
// followed by image data and the end chunk only: what a tag writer that
// prepares the chunks around the image data ahead relies on.
TEST(PngEncodeModes, FilesBeginWithAHeadNamedAhead)
{
    const std::vector<std::uint8_t> profile(600, 7); // any bytes: the encoder only packs them
    kiv_test::worker_count n(8);
    for (const auto& [w, h] : {std::pair{97, 61}, std::pair{big_w, big_h}})
        for (std::uint32_t flags : {0u, 1u})
            for (bool with_profile : {false, true})
                for (int kind : {0, 2}) {
                    SCOPED_TRACE(testing::Message() << w << " x " << h << ", flags " << flags << ", profile "
                                                    << with_profile << ", kind " << kind);
                    kiv::fpng::icc_profile_view icc;
                    if (with_profile)
                        icc = {profile.data(), profile.size()};
                    const auto pixels = green_screen(w, h, 4, kind);
                    std::vector<std::uint8_t> png;
                    ASSERT_TRUE(kiv::fpng::fpng_encode_image_to_memory(pixels.data(), w, h, 4, png, flags, icc));
                    const auto heads = kiv::fpng::png_heads(w, h, 4, flags, icc);
                    EXPECT_EQ(heads.size(), flags && with_profile ? 2u : 1u);
                    const auto head = std::find_if(heads.begin(), heads.end(), [&](const std::vector<std::uint8_t>& h) {
                        return png.size() > h.size() && std::equal(h.begin(), h.end(), png.begin());
                    });
                    ASSERT_NE(head, heads.end());
                    std::size_t at = head->size();
                    for (;;) {
                        ASSERT_LE(at + 12, png.size());
                        const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                                     std::uint32_t(png[at + 2]) << 8 | png[at + 3];
                        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
                        if (type == "IEND") {
                            EXPECT_EQ(at + 12, png.size());
                            break;
                        }
                        ASSERT_EQ(type, "IDAT");
                        at += 12 + length;
                    }
                }
    EXPECT_TRUE(kiv::fpng::png_heads(0, 5, 4, 0).empty());
}

} // namespace
