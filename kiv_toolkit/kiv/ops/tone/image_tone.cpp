/*
 * Recolours an image in place, either by a gamma curve or by stretching its colours between a
 * black and a white level. The member functions at the end pick a path by bytes per pixel and
 * print a message for layouts they do not handle. Gamma builds a lookup table and then applies it
 * in bands of rows on several threads. The stretch needs two passes: the first counts channel sums
 * into a histogram that yields the levels, the second rewrites the pixels, so no pixel may change
 * before the count is complete.
 */
#include "kiv/ops/tone/image_tone.h"
#include "kiv/base/profiling_timer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>

namespace kiv {

namespace tone {

// Entry i holds the new value for channel value i. With g = 0.5, entry 64 is 64 / 255 = 0.251, its
// root 0.501, times 255 = 127.75, rounded to 128.
std::array<std::uint8_t, 256> gamma_table_8(float g)
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const float v = std::round(std::pow(static_cast<float>(i) / 255.0f, g) * 255.0f);
        // The limits come before the cast because converting an out-of-range float to an integer
        // type is undefined. A negative g makes entry 0 infinite, which ends up as 255.
        table[static_cast<size_t>(i)] = static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v)));
    }
    return table;
}

// Works in double, unlike the 8-bit table. For g of 0 or more the power stays within 0 to 1, so
// the rounded value already fits 16 bits and the mask leaves it as it is. With g = 0.5, entry
// 16384 becomes 32768.
std::vector<std::uint16_t> gamma_table_16(float g)
{
    // Two bytes an entry: the table stays in each worker's cache.
    std::vector<std::uint16_t> table(65536);
    for (int i = 0; i < 65536; ++i)
        table[static_cast<size_t>(i)] = static_cast<std::uint16_t>(
            static_cast<std::int32_t>(std::round(std::pow(static_cast<double>(i) / 65535.0, static_cast<double>(g)) * 65535.0)) &
            0xffff);
    return table;
}

// Adds up bins from the dark end for the black level and from the bright end for the white level,
// stopping on each side once more than n pixels are passed. The bins hold sums of three channels,
// while the returned levels are on the scale of one channel.
black_white_levels levels_from_histogram(const std::vector<std::uint32_t>& histogram, std::int64_t pixel_count,
                                         float percent, int full)
{
    const int top = static_cast<int>(histogram.size()) - 1;
    // The fraction is cut off and the tests below are strict, so percent 0 gives n = 0 and each
    // search stops at the first bin that holds a pixel.
    const auto n = static_cast<std::int64_t>(percent / 100.0f * static_cast<float>(pixel_count));

    // One bin beyond the first one that passes the count, so that the pixels
    // of the boundary bins stay inside the range.
    int black = top;
    std::int64_t sum = 0;
    for (int i = 0; i <= top; ++i) {
        sum += histogram[static_cast<size_t>(i)];
        if (sum > n) {
            black = i == 0 ? 0 : i - 1;
            break;
        }
    }
    int white = 0;
    sum = 0;
    for (int i = top; i >= 0; --i) {
        sum += histogram[static_cast<size_t>(i)];
        if (sum > n) {
            white = i < top ? i + 1 : top;
            break;
        }
    }
    black_white_levels levels;
    // Dividing by 3 turns a channel sum into a channel value. With percent 0, full 255 and pixels
    // in bins 31 to 599, the bins taken are 30 and 600, so black is 10, white is 200 and scale is
    // 255 / 190, about 1.342.
    levels.black = static_cast<float>(black) / 3.0f;
    levels.white = static_cast<float>(white) / 3.0f;
    // Equal levels make this infinite. stretched() copes with that: a value at the black level
    // gives 0 and a value above it gives full.
    levels.scale = static_cast<float>(full) / (levels.white - levels.black);
    return levels;
}

} // namespace tone

namespace {

// Last bin of each histogram. The largest sums, 3 * 255 = 765 and 3 * 65535 = 196605, are one
// higher and are counted in this bin too, so every index must go through std::min first.
constexpr int top_8 = 764;
constexpr int top_16 = 196604;

using range_function = std::function<void(unsigned char*, unsigned char*)>;

// Runs a body over bands of whole rows, each given as [first byte, end).
template <class Impl>
void run_bands(image_unified<Impl>& img, const range_function& body)
{
    // The body gets one byte range per band and steps from row to row without noticing. With fewer
    // rows than bands, all but the last band are empty, so a body must accept first == end.
    // Capturing body by reference is enough because the call returns after all bands have ended.
    image_threaded_process<Impl, 0>(img, [&body](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                                 unified_pixel_iterator<Impl> end, unsigned) {
        body(begin.ptr, end.ptr);
    });
}

template <class Impl>
std::uint64_t pixel_bytes(image_unified<Impl>& img)
{
    using rows = image_rows<Impl>;
    // Each factor is widened before multiplying, since 30000 * 30000 * 8 does not fit 32 bits. A
    // negative dimension counts as 0.
    return static_cast<std::uint64_t>(std::max(0, rows::width(img))) *
           static_cast<std::uint64_t>(std::max(0, rows::height(img))) *
           static_cast<std::uint64_t>(std::max(0, rows::bytes_per_pixel(img)));
}

void unsupported(const char* operation, int bytes_per_pixel, const char* supported)
{
    std::cout << operation << " does not support images with " << bytes_per_pixel << " bytes per pixel. Only "
              << supported << " bytes per pixel are supported." << std::endl;
}

// ---- band bodies ----

void gamma_body_1(unsigned char* first, unsigned char* end, const std::uint8_t* table)
{
    for (unsigned char* p = first; p < end; ++p)
        *p = table[*p];
}

// Leaves p[3], the alpha byte, alone. The loop test needs a whole pixel before end, so a shorter
// rest is not touched.
void gamma_body_4(unsigned char* first, unsigned char* end, const std::uint8_t* table)
{
    for (unsigned char* p = first; p + 4 <= end; p += 4) {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    }
}

// The three colour channels of 16-bit RGBA through a table of 65536 entries.
void table_body_8(unsigned char* first, unsigned char* end, const std::uint16_t* table)
{
    for (unsigned char* p = first; p + 8 <= end; p += 8) {
        std::uint16_t c[3];
        // Copies 6 of the 8 bytes, so alpha is never written. Going through memcpy avoids reading
        // the byte buffer through a pointer of another type, with its alignment and aliasing
        // rules.
        std::memcpy(c, p, sizeof c);
        for (auto& v : c)
            v = table[v];
        std::memcpy(p, c, sizeof c);
    }
}

// trunc((v - black) * scale), limited to 0..full; a scale that is not a number
// (white level equal to black) gives 0 rather than undefined behaviour.
inline int stretched(int v, float black, float scale, int full)
{
    const float r = (static_cast<float>(v) - black) * scale;
    // Written as a negated test so that a NaN, which fails every comparison, also lands here. Both
    // limits must be checked before the cast to int. With black 10 and scale 1.342, v = 105 gives
    // 127.5 and returns 127, while v = 200 or more returns 255.
    if (!(r > 0.0f))
        return 0;
    if (r >= static_cast<float>(full))
        return full;
    return static_cast<int>(r);
}

void black_white_body_4(unsigned char* first, unsigned char* end, float black, float scale)
{
    for (unsigned char* p = first; p + 4 <= end; p += 4)
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<unsigned char>(stretched(p[c], black, scale, 255));
}

inline void count_pixel_16(const unsigned char* p, std::uint32_t* bins)
{
    std::uint16_t c[3];
    std::memcpy(c, p, sizeof c);
    // The 16-bit values are promoted to int before adding, so the sum does not wrap at 65536.
    const int sum = c[0] + c[1] + c[2];
    ++bins[std::min(sum, top_16)];
}

// Counts a band into a private table and adds it to the shared one under the
// lock, once per band. Without memory for the private table it counts straight
// into the shared one under the lock: slower, never wrong, never throws.
void count_body_16(const unsigned char* first, const unsigned char* end, std::vector<std::uint32_t>& shared,
                   std::mutex& mutex)
{
    // The trailing parentheses set all counters to zero, and nothrow gives a null pointer instead
    // of an exception.
    std::unique_ptr<std::uint32_t[]> own(new (std::nothrow) std::uint32_t[top_16 + 1]());
    if (!own) {
        std::lock_guard<std::mutex> guard(mutex);
        for (const unsigned char* p = first; p + 8 <= end; p += 8)
            count_pixel_16(p, shared.data());
        return;
    }
    for (const unsigned char* p = first; p + 8 <= end; p += 8)
        count_pixel_16(p, own.get());
    // Taken only after the band is counted, so that bands count in parallel and wait for each
    // other just during the addition.
    std::lock_guard<std::mutex> guard(mutex);
    for (int i = 0; i <= top_16; ++i)
        shared[static_cast<size_t>(i)] += own[static_cast<size_t>(i)];
}

// ---- entries by pixel width ----

template <class Impl>
void gamma_8bit(image_unified<Impl>& img, float g, int bytes_per_pixel, profiling_timer& timer)
{
    // The lambdas below hold a bare pointer into this local table. It stays valid because
    // run_bands() waits for its bands.
    const auto table = tone::gamma_table_8(g);
    timer.lap("calc gamma lut 8bit");
    const std::uint8_t* t = table.data();
    // Any width other than 1 is handled as 4 bytes, so callers must pass only 1 or 4.
    if (bytes_per_pixel == 1)
        run_bands(img, [t](unsigned char* b, unsigned char* e) { gamma_body_1(b, e, t); });
    else
        run_bands(img, [t](unsigned char* b, unsigned char* e) { gamma_body_4(b, e, t); });
    timer.lap("apply lut");
}

void gamma_16bit(image_unified<image_freeimage>& img, float g, profiling_timer& timer)
{
    const auto table = tone::gamma_table_16(g);
    timer.lap("calc gamma lut 16bit");
    const std::uint16_t* t = table.data();
    run_bands(img, [t](unsigned char* b, unsigned char* e) { table_body_8(b, e, t); });
    timer.lap("apply lut");
}

template <class Impl>
void black_white_8bit(image_unified<Impl>& img, float percent, profiling_timer& timer)
{
    using rows = image_rows<Impl>;
    const int w = rows::width(img), h = rows::height(img);
    std::vector<std::uint32_t> histogram(top_8 + 1, 0);
    // Counts on the calling thread, row by row, so the histogram needs no lock here, unlike the
    // 16-bit path.
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = rows::row(img, y);
        for (int x = 0; x < w; ++x, p += 4)
            ++histogram[static_cast<size_t>(std::min(p[0] + p[1] + p[2], top_8))];
    }
    timer.lap("count pixel brightness");
    // Widening w first makes the whole product 64-bit.
    const auto levels = tone::levels_from_histogram(histogram, static_cast<std::int64_t>(w) * h, percent, 255);
    timer.lap("calculate black and white point");
    const float black = levels.black, scale = levels.scale;
    run_bands(img, [black, scale](unsigned char* b, unsigned char* e) { black_white_body_4(b, e, black, scale); });
    timer.lap("adjust image");
}

void black_white_16bit(image_unified<image_freeimage>& img, float percent, profiling_timer& timer)
{
    std::vector<std::uint32_t> histogram(top_16 + 1, 0);
    std::mutex mutex;
    // All bands have added their counts when this returns, so the histogram can be read below
    // without the mutex.
    run_bands(img, [&histogram, &mutex](unsigned char* b, unsigned char* e) { count_body_16(b, e, histogram, mutex); });
    timer.lap("count pixel brightness");
    const auto levels = tone::levels_from_histogram(
        histogram, static_cast<std::int64_t>(img.width()) * img.height(), percent, 65535);
    timer.lap("calculate black and white point");
    // Each of the 65536 values once, then a lookup per sample instead of the
    // arithmetic per sample: the same numbers, a fraction of the time.
    std::vector<std::uint16_t> table(65536);
    for (int v = 0; v < 65536; ++v)
        table[static_cast<size_t>(v)] = static_cast<std::uint16_t>(stretched(v, levels.black, levels.scale, 65535));
    const std::uint16_t* t = table.data();
    run_bands(img, [t](unsigned char* b, unsigned char* e) { table_body_8(b, e, t); });
    timer.lap("adjust image");
}

// Text for the message only. It has to be kept in step with the widths that the member functions
// below accept.
const char* const gamma_layouts = "1, 4 or 8";
const char* const black_white_layouts = "4 or 8";

} // namespace

// These specialisations are declared in the header, as C++ requires a declaration before any use
// that would otherwise instantiate the member.
template <>
void image_unified<image_simple<1, unsigned char>>::gamma(float g)
{
    profiling_timer timer("gamma", true, pixel_bytes(*this));
    gamma_8bit(*this, g, 1, timer);
}

template <>
void image_unified<image_simple<3, unsigned char>>::gamma(float)
{
    profiling_timer timer("gamma", true, pixel_bytes(*this));
    unsupported("gamma", 3, gamma_layouts);
}

template <>
void image_unified<image_simple<4, unsigned char>>::gamma(float g)
{
    profiling_timer timer("gamma", true, pixel_bytes(*this));
    gamma_8bit(*this, g, 4, timer);
}

template <>
void image_unified<image_crossbreed>::gamma(float g)
{
    profiling_timer timer("gamma", true, pixel_bytes(*this));
    gamma_8bit(*this, g, 4, timer);
}

// Here the pixel width is known only at run time, so the path is chosen by value and not by type.
template <>
void image_unified<image_freeimage>::gamma(float g)
{
    profiling_timer timer("gamma", true, pixel_bytes(*this));
    const int n = bytes_per_pixel();
    if (n == 1 || n == 4)
        gamma_8bit(*this, g, n, timer);
    else if (n == 8)
        gamma_16bit(*this, g, timer);
    else
        unsupported("gamma", n, gamma_layouts);
}

template <>
void image_unified<image_simple<1, unsigned char>>::adjust_black_white(float)
{
    profiling_timer timer("adjust_black_white", true, pixel_bytes(*this));
    unsupported("adjust_black_white", 1, black_white_layouts);
}

template <>
void image_unified<image_simple<3, unsigned char>>::adjust_black_white(float)
{
    profiling_timer timer("adjust_black_white", true, pixel_bytes(*this));
    unsupported("adjust_black_white", 3, black_white_layouts);
}

template <>
void image_unified<image_simple<4, unsigned char>>::adjust_black_white(float percent)
{
    profiling_timer timer("adjust_black_white", true, pixel_bytes(*this));
    black_white_8bit(*this, percent, timer);
}

template <>
void image_unified<image_crossbreed>::adjust_black_white(float percent)
{
    profiling_timer timer("adjust_black_white", true, pixel_bytes(*this));
    black_white_8bit(*this, percent, timer);
}

// One byte per pixel goes to the message here, although gamma() accepts it, because the levels are
// found from sums of three channels.
template <>
void image_unified<image_freeimage>::adjust_black_white(float percent)
{
    profiling_timer timer("adjust_black_white", true, pixel_bytes(*this));
    const int n = bytes_per_pixel();
    if (n == 4)
        black_white_8bit(*this, percent, timer);
    else if (n == 8)
        black_white_16bit(*this, percent, timer);
    else
        unsupported("adjust_black_white", n, black_white_layouts);
}

} // namespace kiv
