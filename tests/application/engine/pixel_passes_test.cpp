#include "engine/pass_kernels.h"
#include "engine/pixel_passes.h"
#include "kiv/parallel/image_threaded_process.h"
#include "support/mask_planes.h"
#include <gtest/gtest.h>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr size_t table_size = size_t(1) << 24;

uint32_t argb(int a, int r, int g, int b)
{
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}
int channel(uint32_t c, int shift)
{
    return static_cast<int>((c >> shift) & 255u);
}

// A 2^24-word table, word i = f(i).
std::vector<uint32_t> table_of(const std::function<uint32_t(uint32_t)>& f)
{
    std::vector<uint32_t> t(table_size + 8);
    for (uint32_t i = 0; i < table_size; ++i)
        t[i] = f(i);
    return t;
}

// Shared tables: a look that inverts the colour (alpha 200, so the look's alpha
// shows), a display table that swaps red and blue, a desaturation table of grey.
const std::vector<uint32_t>& look_table()
{
    static const auto t = table_of([](uint32_t i) { return 0xC8000000u | (~i & 0xFFFFFFu); });
    return t;
}
const std::vector<uint32_t>& icc_table()
{
    static const auto t = table_of([](uint32_t i) { return 0xFF000000u | (i & 0xFF00u) | (i >> 16) | (i & 0xFFu) << 16; });
    return t;
}
const std::vector<uint32_t>& grey_table()
{
    static const auto t = table_of([](uint32_t i) {
        const uint32_t g = (((i >> 16) & 255u) + ((i >> 8) & 255u) + (i & 255u)) / 3;
        return 0x11000000u | g * 0x010101u;
    });
    return t;
}

// One row-major picture with its layers and the inputs over them; every layer
// neutral, the crop the whole picture.
struct picture {
    int w, h;
    std::vector<uint32_t> photo, target;
    std::vector<uint8_t> key, brush, polygon, stain;
    pass_inputs in;

    picture(int w_, int h_)
        : w(w_), h(h_), photo(size(), 0xFF000000u), target(size(), 0x12345678u), key(size(), 255),
          brush(size(), 127), polygon(size(), 127), stain(size(), 127)
    {
        in.photo = photo.data();
        in.photo_stride = w;
        in.target = target.data();
        in.target_stride = w;
        in.width = w;
        in.height = h;
        in.key_mask = key.data();
        in.brush = brush.data();
        in.polygon = polygon.data();
        in.stain = stain.data();
        in.crop.x_first = 0;
        in.crop.x_last = w;
        in.crop.y_first = 0;
        in.crop.y_last = h;
    }
    size_t size() const { return static_cast<size_t>(w) * static_cast<size_t>(h); }
    size_t at(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x); }

    void look(int v) // the intensity dial's value, shown value x 1000
    {
        in.look = look_table().data();
        in.look_f = static_cast<float>(v / 1000.0) / 100.0f;
        in.look_s = static_cast<int>(in.look_f * 1024.0f);
        in.look_w = static_cast<int>(std::round(static_cast<float>(v / 1000.0) * 256.0f / 100.0f));
        in.look_u = 256 - in.look_w;
    }
    void spill(int v)
    {
        const float x = static_cast<float>(v / 1000.0) / 10.0f;
        const float g = std::min(10.0f, 10.0f * (x * x) * (x * x));
        in.spill_on = g != 0.0f;
        in.spill = make_table_256([g](int i) { return spill_factor(i, g); });
        for (size_t i = 0; i < 256; ++i)
            in.spill_words[i] = in.spill[i];
    }
    void desaturate(int v)
    {
        in.desaturation_d = static_cast<float>(v / 1000.0) / 100.0f;
        const int sd = static_cast<int>(in.desaturation_d * 1024.0f);
        in.desaturation = sd ? grey_table().data() : nullptr;
        in.desaturation_full = sd == 1024 && !in.white_brush;
    }
};

uint32_t composite_one(picture& p, uint32_t pixel, int key = 255, int brush = 127)
{
    p.photo[0] = pixel;
    p.key[0] = static_cast<uint8_t>(key);
    p.brush[0] = static_cast<uint8_t>(brush);
    composite_span_reference(p.in, 0, 0, 0);
    return p.target[0];
}

} // namespace

TEST(pixel_passes, spill_curve)
{
    struct row {
        float g;
        int i;
        short expected;
    };
    const row rows[] = {
        {10.0f, 0, 256}, {10.0f, 255, 0}, {10.0f, 150, 0}, {1.0f, 0, 256}, {1.0f, 51, 204}, {1.0f, 255, 0},
        {0.0016f, 128, 255}, // barely any fall
    };
    for (const row& r : rows)
        EXPECT_EQ(spill_factor(r.i, r.g), r.expected) << r.g << " " << r.i;
    const auto t = make_table_256([](int i) { return static_cast<short>(i * 2); });
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 510);
    EXPECT_THROW(make_table_256(std::function<short(int)>()), std::bad_function_call);
}

TEST(pixel_passes, spill_recovery_of_the_key_channel)
{
    struct row {
        int key_color;
        uint32_t pixel;
        int recover; // dial value, shown x 1000
        uint32_t expected;
    };
    const row rows[] = {
        {2, argb(255, 40, 200, 60), 10000, argb(255, 40, 50, 60)}, // e = 150, T = 0, raised to the mean
        {2, argb(255, 40, 200, 60), 0, argb(255, 40, 200, 60)},    // off
        {2, argb(255, 90, 60, 100), 10000, argb(255, 90, 60, 100)}, // key below the mean: e = 0
        {1, argb(255, 220, 30, 50), 10000, argb(255, 40, 30, 50)},  // red key
        {3, argb(255, 10, 20, 230), 10000, argb(255, 10, 20, 15)},  // blue key
        {2, argb(255, 100, 120, 100), 5000, argb(255, 100, 113, 100)}, // g = 0.625: T[20] = 243, above the mean
    };
    for (const row& r : rows) {
        picture p(1, 1);
        p.in.key_color = r.key_color;
        p.spill(r.recover);
        EXPECT_EQ(composite_one(p, r.pixel), r.expected) << std::hex << r.pixel << std::dec << " " << r.recover;
    }
}

TEST(pixel_passes, composite_colour_steps_and_alpha)
{
    picture p(1, 1);
    // Desaturate 100 without the white-brush setting: replaced by the table's colour, alpha kept.
    p.desaturate(100000);
    EXPECT_EQ(composite_one(p, argb(200, 30, 60, 90)), argb(200, 60, 60, 60));
    // Half: rint(0.5 c + 0.5 e), ties to even.
    p.desaturate(50000);
    EXPECT_EQ(composite_one(p, argb(255, 31, 60, 90)), argb(255, 46, 60, 75));
    // White brush setting: mixed with weight 1 where the brush is neutral,
    // left alone where the brush made the pixel more opaque.
    p.in.white_brush = true;
    p.desaturate(100000);
    EXPECT_FALSE(p.in.desaturation_full);
    EXPECT_EQ(composite_one(p, argb(255, 30, 60, 90)), argb(255, 60, 60, 60));
    EXPECT_EQ(composite_one(p, argb(255, 30, 60, 90), 255, 200), argb(255, 30, 60, 90));
    p.in.desaturation = nullptr;
    p.in.white_brush = false;

    // The look at 100 % takes the table's alpha (200) before the mask's.
    p.look(100000);
    EXPECT_EQ(composite_one(p, argb(40, 10, 20, 30)), argb(200, 245, 235, 225));
    EXPECT_EQ(composite_one(p, argb(40, 10, 20, 30), 100), argb(45, 245, 235, 225));
    // At 50 %: rint(0.5 c + 0.5 L) on every channel, alpha included.
    p.look(50000);
    EXPECT_EQ(composite_one(p, argb(255, 10, 20, 31)), argb(228, 128, 128, 128));
    p.in.look = nullptr;

    // Output alpha A - (255 - a); the brush offsets 2b - 255 (127 neutral).
    struct row {
        int key, brush, alpha;
    };
    for (const row& r : {row{200, 127, 200}, row{200, 128, 201}, row{200, 126, 197}, row{200, 0, 0},
                         row{200, 255, 255}, row{0, 127, 0}}) {
        EXPECT_EQ(composite_one(p, argb(255, 1, 2, 3), r.key, r.brush), argb(r.alpha, 1, 2, 3)) << r.key << " " << r.brush;
    }
    EXPECT_EQ(composite_one(p, argb(100, 1, 2, 3), 200), argb(45, 1, 2, 3));
}

TEST(pixel_passes, crop_edges_are_inside)
{
    // Crop x 2.7 .. 6.2 (columns 2 to 6), rows 1 .. 3 (3 = 1 + 2 is whole, so inside).
    picture p(9, 5);
    p.in.crop.x_first = 2;
    p.in.crop.x_last = 6;
    p.in.crop.y_first = 1.0;
    p.in.crop.y_last = 3.0;
    for (int y = 0; y < 5; ++y)
        composite_span_reference(p.in, y, 0, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 2 && x <= 6 && y >= 1 && y <= 3;
            EXPECT_EQ(p.target[p.at(x, y)] >> 24, inside ? 255u : 0u) << x << "," << y;
            EXPECT_EQ(p.target[p.at(x, y)] & 0xFFFFFFu, 0u); // colour kept outside
        }
    p.in.crop.y_last = 2.5; // row 3 now outside
    composite_span_reference(p.in, 3, 0, 8);
    EXPECT_EQ(p.target[p.at(4, 3)] >> 24, 0u);
}

TEST(pixel_passes, photo_pass_look_and_display_table)
{
    picture p(1, 1);
    p.in.icc = icc_table().data();
    const uint32_t pixel = argb(77, 10, 21, 200);
    p.photo[0] = pixel;
    auto photo = [&p] {
        photo_span_reference(p.in, 0, 0, 0);
        return p.target[0];
    };
    auto icc = [](uint32_t c) { return icc_table()[c & 0xFFFFFFu]; };
    // Look off: the display table's colour, the photo's alpha.
    EXPECT_EQ(photo(), (icc(pixel) & 0xFFFFFFu) | 77u << 24);
    // 100 %: ICC(LUT(p)), alpha floor(255 x 77 / 255).
    p.look(100000);
    EXPECT_EQ(photo(), (icc(look_table()[pixel & 0xFFFFFFu]) & 0xFFFFFFu) | 77u << 24);
    // 50 %: w = 128, each channel floor(L / 2) + floor(p / 2) before the table.
    p.look(50000);
    ASSERT_EQ(p.in.look_w, 128);
    const uint32_t L = look_table()[pixel & 0xFFFFFFu];
    uint32_t m = 0;
    for (int s = 0; s < 24; s += 8)
        m |= static_cast<uint32_t>(channel(L, s) / 2 + channel(pixel, s) / 2) << s;
    EXPECT_EQ(photo(), (icc(m) & 0xFFFFFFu) | 77u << 24);
}

TEST(pixel_passes, mask_view_highlights)
{
    picture p(6, 1);
    for (int x = 0; x < 6; ++x)
        p.key[p.at(x, 0)] = static_cast<uint8_t>(x == 0 ? 254 : 255);
    p.brush[1] = 200; // red marking
    p.polygon[2] = 0; // red marking
    p.stain[3] = 255; // stripes start with chartreuse at the rectangle's left column (3)
    p.stain[4] = 0;
    p.in.overlays = true;
    p.in.highlight_alpha = true;
    p.in.highlight_markings = true;
    p.in.highlight_stains = true;
    mask_span(p.in, 0, 0, 2, 0);
    mask_span(p.in, 0, 3, 5, 3);
    EXPECT_EQ(p.target[0], argb(255, 254, 127, 254)); // partial alpha 254 with magenta
    EXPECT_EQ(p.target[1], argb(255, 255, 127, 127)); // brush mark with red
    EXPECT_EQ(p.target[2], argb(255, 255, 127, 127)); // polygon mark with red
    EXPECT_EQ(p.target[3], argb(255, 191, 255, 127)); // chartreuse
    EXPECT_EQ(p.target[4], argb(255, 255, 191, 127)); // orange
    EXPECT_EQ(p.target[5], argb(255, 255, 255, 255));

    // No overlays: plain grey.
    p.in.overlays = false;
    mask_span(p.in, 0, 0, 5, 0);
    EXPECT_EQ(p.target[0], argb(255, 254, 254, 254));
    EXPECT_EQ(p.target[1], argb(255, 255, 255, 255));
}

TEST(pixel_passes, overlay_tints_include_alpha)
{
    picture p(4, 1);
    p.target = {argb(254, 0, 0, 0), argb(253, 0, 0, 0), argb(0, 10, 10, 10), argb(255, 0, 0, 0)};
    p.in.target = p.target.data();
    p.brush[2] = 0; // a transparent marked pixel shows at alpha 127
    p.in.overlays = true;
    p.in.highlight_alpha = true;
    p.in.highlight_markings = true;
    overlay_span(p.in, 0, 0, 3, 0);
    EXPECT_EQ(p.target[0], argb(254, 0, 0, 0));       // 254 is not highlighted here
    EXPECT_EQ(p.target[1], argb(254, 127, 0, 127));   // 253 is
    EXPECT_EQ(p.target[2], argb(127, 132, 5, 5));
    EXPECT_EQ(p.target[3], argb(255, 0, 0, 0));
    p.in.overlays = false;
    overlay_pass(p.in, QRect(0, 0, 4, 1));
    EXPECT_EQ(p.target[1], argb(254, 127, 0, 127));
}

// Every vector body gives the reference's bytes, on odd widths, at every
// option combination, through the strip driver at 1, 3 and 8 workers.
TEST(pixel_passes, vector_bodies_match_the_reference)
{
    const bool avx2 = __builtin_cpu_supports("avx2");
    struct options {
        int look, recover, desaturate;
        bool white, icc;
        int key_color;
    };
    const options table[] = {
        {0, 0, 0, false, false, 2},          {0, 0, 0, false, true, 2},
        {100000, 0, 0, false, true, 2},      {50000, 0, 0, false, true, 1},
        {33333, 7000, 60000, false, true, 3}, {100000, 10000, 100000, false, false, 2},
        {77000, 3000, 100000, true, true, 2}, {0, 10000, 25000, true, false, 1},
    };
    std::mt19937 rng(7);
    for (int workers : {1, 3, 8}) {
        kiv_test::worker_count wc(workers);
        for (int w : {1, 3, 13, 17, 37, 150}) {
            for (const options& o : table) {
                picture p(w, 9);
                for (size_t i = 0; i < p.size(); ++i) {
                    p.photo[i] = rng();
                    p.key[i] = static_cast<uint8_t>(rng());
                    p.brush[i] = static_cast<uint8_t>(rng() % 3 ? 127 : rng());
                }
                p.in.crop.x_first = 1;
                p.in.crop.x_last = w - 2;
                p.in.crop.y_first = 0.5;
                p.in.crop.y_last = 7;
                p.in.key_color = o.key_color;
                p.in.white_brush = o.white;
                p.in.icc = o.icc ? icc_table().data() : nullptr;
                if (o.look)
                    p.look(o.look);
                p.spill(o.recover);
                p.desaturate(o.desaturate);

                const QRect area(0, 0, w, 9);
                auto run = [&p, &area](const std::function<void(QRect)>& body) {
                    std::fill(p.target.begin(), p.target.end(), 0u);
                    kiv::image_threaded_process(area, body);
                    return p.target;
                };
                auto rows = [&p](pass_span span) {
                    return [&p, span](QRect band) {
                        for (int y = band.top(); y <= band.bottom(); ++y)
                            span(p.in, y, band.left(), band.right());
                    };
                };
                const auto photo_ref = run(rows(photo_span_reference));
                const auto composite_ref = run(rows(composite_span_reference));
                EXPECT_EQ(run([&p](QRect b) { photo_pass(p.in, b, keying_build::sse2); }), photo_ref) << w;
                EXPECT_EQ(run([&p](QRect b) { composite_pass(p.in, b, keying_build::sse2); }), composite_ref) << w;
                if (avx2) {
                    EXPECT_EQ(run([&p](QRect b) { photo_pass(p.in, b, keying_build::avx2); }), photo_ref)
                        << w << " " << o.look;
                    EXPECT_EQ(run([&p](QRect b) { composite_pass(p.in, b, keying_build::avx2); }), composite_ref)
                        << w << " " << o.look << " " << o.recover << " " << o.desaturate;
                }
            }
        }
    }
}

// The float mixes of the look and the desaturation round each product before
// the sum, as the reference does: at these dial values a multiply-add gives
// the channel one step more or less (look alpha 200, look colour the inverse,
// desaturation the grey of the three channels).
TEST(pixel_passes, vector_mixes_round_each_product_like_the_reference)
{
    const bool avx2 = __builtin_cpu_supports("avx2");
    struct row {
        int look, desaturate;
        uint32_t pixel;
    };
    const row table[] = {
        {32353, 0, argb(183, 10, 20, 30)},   // alpha 183 towards 200: 188
        {37963, 0, argb(254, 10, 20, 30)},   // alpha 254 towards 200: 234
        {66129, 0, argb(231, 10, 20, 30)},   // alpha 231 towards 200: 210
        {19863, 0, argb(255, 91, 91, 91)},   // 91 towards 164: 106
        {50813, 0, argb(255, 189, 189, 189)}, // 189 towards 66: 126
        {0, 19863, argb(255, 91, 200, 201)}, // red 91 towards the grey 164
        {0, 42233, argb(255, 76, 230, 231)}, // red 76 towards the grey 179
    };
    for (int workers : {1, 3, 8}) {
        kiv_test::worker_count wc(workers);
        for (const row& r : table) {
            picture p(19, 3);
            std::fill(p.photo.begin(), p.photo.end(), r.pixel);
            if (r.look)
                p.look(r.look);
            p.desaturate(r.desaturate);
            const QRect area(0, 0, p.w, p.h);
            auto run = [&p, &area](const std::function<void(QRect)>& body) {
                std::fill(p.target.begin(), p.target.end(), 0u);
                kiv::image_threaded_process(area, body);
                return p.target;
            };
            const auto reference = run([&p](QRect b) {
                for (int y = b.top(); y <= b.bottom(); ++y)
                    composite_span_reference(p.in, y, b.left(), b.right());
            });
            EXPECT_EQ(run([&p](QRect b) { composite_pass(p.in, b, keying_build::sse2); }), reference)
                << r.look << " " << r.desaturate;
            if (avx2) {
                EXPECT_EQ(run([&p](QRect b) { composite_pass(p.in, b, keying_build::avx2); }), reference)
                    << r.look << " " << r.desaturate;
            }
        }
    }
}

// The highlights pass over blocks with nothing to highlight and gives the
// per-pixel bytes: sparse partial alphas and marks (some at a block's last or
// first pixel), every option combination, missing layers, spans that start
// and end inside a block, through the strip driver at 1, 3 and 8 workers.
TEST(pixel_passes, overlay_skips_only_what_gets_no_highlight)
{
    std::mt19937 rng(11);
    for (int workers : {1, 3, 8}) {
        kiv_test::worker_count wc(workers);
        for (int w : {1, 63, 64, 65, 200}) {
            picture p(w, 7);
            std::vector<uint32_t> start(p.size());
            for (size_t i = 0; i < p.size(); ++i) {
                const uint32_t a = rng() % 9 == 0 ? rng() & 255u : (rng() & 1u) * 255u;
                start[i] = a << 24 | (rng() & 0xFFFFFFu);
                if (rng() % 50 == 0)
                    p.brush[i] = static_cast<uint8_t>(rng());
                if (rng() % 70 == 0)
                    p.polygon[i] = static_cast<uint8_t>(rng());
                if (rng() % 60 == 0)
                    p.stain[i] = static_cast<uint8_t>(rng() & 1u ? 0 : 255);
            }
            // Rows 5 and 6: nothing to highlight but one pixel per block
            // (blocks start at the span's first column, 1), each of its own
            // kind, at a block's first or last column or inside.
            for (int y : {5, 6})
                for (int x = 0; x < w; ++x) {
                    const size_t i = p.at(x, y);
                    start[i] = (x & 1 ? 0xFF000000u : 0u) | (rng() & 0xFFFFFFu);
                    p.brush[i] = p.polygon[i] = p.stain[i] = 127;
                }
            struct lone {
                int x, y, kind;
            };
            const lone lones[] = {{1, 6, 0}, {65, 6, 2}, {192, 6, 4}, {198, 6, 3},
                                  {64, 5, 1}, {100, 5, 5}, {129, 5, 3}};
            for (const lone& l : lones) {
                if (l.x >= w)
                    continue;
                const size_t i = p.at(l.x, l.y);
                switch (l.kind) {
                case 0: start[i] = 253u << 24; break;
                case 1: start[i] = 1u << 24 | 0x204060u; break;
                case 2: p.brush[i] = 128; break;
                case 3: p.polygon[i] = 126; break;
                case 4: p.stain[i] = 0; break;
                default: start[i] = 254u << 24; // no highlight: 254 counts as opaque here
                }
            }
            for (int flags = 0; flags < 8; ++flags)
                for (int missing = 0; missing < 2; ++missing) {
                    p.in.overlays = true;
                    p.in.highlight_alpha = flags & 1;
                    p.in.highlight_markings = flags & 2;
                    p.in.highlight_stains = flags & 4;
                    p.in.polygon = missing ? nullptr : p.polygon.data();
                    p.in.stain = missing ? nullptr : p.stain.data();
                    const QRect area(w > 2 ? 1 : 0, 0, w > 2 ? w - 2 : w, 7);
                    auto run = [&](auto span) {
                        p.target = start;
                        p.in.target = p.target.data();
                        kiv::image_threaded_process(area, [&](QRect band) {
                            for (int y = band.top(); y <= band.bottom(); ++y)
                                span(p.in, y, band.left(), band.right(), area.left());
                        });
                        return p.target;
                    };
                    EXPECT_EQ(run(overlay_span), run(overlay_span_reference))
                        << w << " wide, options " << flags << ", layers missing " << missing;
                }
        }
    }
}
