#include "engine/lut_desaturate.h"
#include "engine/lut_full.h"
#include "engine/lut_rgba_variable.h"
#include "engine/lut_text_files.h"
#include "kiv/base/exception.h"
#include "kiv/parallel/image_threaded_process.h"
#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace kiv {

const char* const desaturate_red_path = ":/images/LUT_desaturate_red.3dl";
const char* const desaturate_green_path = ":/images/LUT_desaturate_green.3dl";
const char* const desaturate_blue_path = ":/images/LUT_desaturate_blue.3dl";

void load_3dl_lut_17(lut_lattice_17& lattice, const QString& path)
{
    lut_rgba_variable lut;
    lut.edge_length = 17;
    lut.values.assign(lut_lattice_17_size, lut_entry{});
    load_3dl_lut(lut, path);

    lut_lattice_17 result(lut_lattice_17_size);
    for (int a = 0; a < 17; ++a)
        for (int b = 0; b < 17; ++b)
            for (int c = 0; c < 17; ++c)
                result[static_cast<size_t>(a * 289 + b * 17 + c)] = lut_pack(lut.interpolate_17(a, b, c));
    lattice = std::move(result);
}

namespace {

// lo + rint((hi - lo) * w / 256), the product in single precision.
inline int step(int lo, int hi, float w)
{
    return lo + static_cast<int>(std::nearbyint(static_cast<float>(hi - lo) * w));
}

inline int byte_of(uint32_t word, int shift)
{
    return static_cast<int>((word >> shift) & 255u);
}

// Where a channel value falls on the lattice: values above 246 one step
// higher (255 reaches the top point), the cell and the weight within it.
struct axis {
    int cell;
    float weight; // out of 1, in steps of 1/256
};
int position(int x)
{
    return std::clamp(x > 246 ? x + 1 : x, 0, 256);
}
axis split(int x)
{
    if (x == 256)
        return axis{15, 1.f};
    return axis{x / 16, static_cast<float>((x % 16) * 16) * 0.00390625f};
}

// The step between two words, byte by byte.
uint32_t step_words(uint32_t lo, uint32_t hi, float w)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= static_cast<uint32_t>(step(byte_of(lo, shift), byte_of(hi, shift), w) & 255) << shift;
    return out;
}

// The steps along blue, then red, from the lattice point p (red +1 at
// p + 289, blue +1 at p + 1): the word the last step, along green, starts or
// ends at.
uint32_t blue_red_steps(const uint32_t* p, axis ar, axis ab)
{
    return step_words(step_words(p[0], p[1], ab.weight), step_words(p[289], p[290], ab.weight), ar.weight);
}

// The step from lo[i] to hi[i] for 256 words, byte by byte, with the weight
// n / 16 (n 0..16): step() in integers, lo + (hi - lo) n / 16 rounded to the
// nearest with ties to even, the same value since the product is exact in
// single precision. Four words at a time in 16-bit lanes.
void step_row(const uint32_t* lo, const uint32_t* hi, int n, int* out)
{
    const __m128i zero = _mm_setzero_si128(), weight = _mm_set1_epi16(static_cast<short>(n));
    const __m128i seven = _mm_set1_epi16(7), one = _mm_set1_epi16(1);
    const auto step16 = [&](__m128i l, __m128i h) {
        const __m128i q = _mm_mullo_epi16(_mm_sub_epi16(h, l), weight);
        const __m128i odd = _mm_and_si128(_mm_srai_epi16(q, 4), one);
        return _mm_add_epi16(l, _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(q, seven), odd), 4));
    };
    for (int i = 0; i < 256; i += 4) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + i));
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + i));
        const __m128i low = step16(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(h, zero));
        const __m128i high = step16(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(h, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
}

} // namespace

uint32_t lookup_lut_17(const lut_lattice_17& lattice, int r, int g, int b)
{
    r = position(r);
    g = position(g);
    b = position(b);
    if (r % 16 == 0 && g % 16 == 0 && b % 16 == 0)
        return lattice[static_cast<size_t>((r / 16) * 289 + (g / 16) * 17 + b / 16)];

    const axis ar = split(r), ag = split(g), ab = split(b);
    // Green +1 is 17 points on.
    const uint32_t* p = lattice.data() + ar.cell * 289 + ag.cell * 17 + ab.cell;
    return step_words(blue_red_steps(p, ar, ab), blue_red_steps(p + 17, ar, ab), ag.weight);
}

const lut_lattice_17& desaturation_lattice(int key_color, const lut_lattice_17& red, const lut_lattice_17& green,
                                           const lut_lattice_17& blue)
{
    return key_color == 1 ? red : key_color == 2 ? green : blue;
}

void build_desaturation_table(const lut_lattice_17& lattice, desaturation_words& table)
{
    if (lattice.size() != lut_lattice_17_size)
        throw kiv::exception("desaturation table: the lattice holds " + std::to_string(lattice.size()) +
                             " words instead of 4913.");
    // First the steps along blue and red for every red and blue value, one
    // row of 256 blue values per red value and green lattice point (4.4 MB):
    // each colour then needs only the step along green between two of them,
    // for 256 colours at a time.
    std::vector<uint32_t> rows(size_t(256) * 17 * 256);
    table.resize(lut_full_count);
    image_threaded_process(QRect(0, 0, 256, 256 * 17), [&rows, &lattice](QRect band) {
        for (int row = band.top(); row <= band.bottom(); ++row) {
            const axis ar = split(position(row / 17));
            const uint32_t* p = lattice.data() + ar.cell * 289 + (row % 17) * 17;
            uint32_t* o = rows.data() + static_cast<size_t>(row) * 256;
            for (int b = 0; b < 256; ++b) {
                const axis ab = split(position(b));
                o[b] = blue_red_steps(p + ab.cell, ar, ab);
            }
        }
    });
    int* out = table.data();
    for_each_color_band([out, &rows](size_t first, size_t end) {
        for (size_t i = first; i < end; i += 256) {
            const int g = position(static_cast<int>((i >> 8) & 255));
            const int cell = split(g).cell;
            const uint32_t* lo = rows.data() + ((i >> 16) * 17 + static_cast<size_t>(cell)) * 256;
            step_row(lo, lo + 256, g - 16 * cell, out + i);
        }
    });
}

} // namespace kiv
