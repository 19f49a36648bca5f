// Shrink from transparency, SSE4.1 baseline: running counts of 0 pixels in 16
// byte lanes at a time (16 columns, or 16 rows after transposing); the alpha
// form sums the alpha of 4 pixels at a time.
#include "kiv/ops/mask/alpha_stretch_sse2.h"
#include "kiv/ops/mask/shrink_from_transparent_kernels.h"
#include "kiv/simd/window_direct.h"
#include "kiv/simd/window_lines.h"
#include "kiv/simd/window_stream.h"
#include "kiv/simd/window_sum_sse2.h"
#include <algorithm>

namespace kiv {
namespace {

// Rows: writes 255 where the window holds no 0, else 0. Columns: clears the
// destination pixel where the window holds a 0 and leaves it otherwise.
template <bool Rows>
struct zero_count_scalar {
    struct acc {
        int n;
    };
    void zero(acc& a) const { a.n = 0; }
    // Counts upwards, while the vector versions count downwards; emit only asks whether the count
    // is 0, so both give the same bytes.
    void add(acc& a, const unsigned char* p) const { a.n += *p == 0; }
    void sub(acc& a, const unsigned char* p) const { a.n -= *p == 0; }
    // Enters one pixel k times in a single step, as a window needs where it repeats a border
    // pixel.
    void add_times(acc& a, const unsigned char* p, int k) const { a.n += *p == 0 ? k : 0; }
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        if (Rows)
            *out = a.n ? 0 : 255;
        else if (a.n)
            *out = 0;
    }
};

// -1 in the lanes whose byte is 0: the window sums count the 0 bytes
// downwards, and only whether a sum is 0 matters.
struct zero_bytes_sse2 {
    // The compare gives 0xFF for a 0 byte, which sign extension turns into -1 in a 32-bit lane.
    // Each conversion reads only the low four bytes, so the shifts by 4, 8 and 12 bring the next
    // four down.
    static void widen(const unsigned char* p, __m128i* w)
    {
        const __m128i z = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
        w[0] = _mm_cvtepi8_epi32(z);
        w[1] = _mm_cvtepi8_epi32(_mm_srli_si128(z, 4));
        w[2] = _mm_cvtepi8_epi32(_mm_srli_si128(z, 8));
        w[3] = _mm_cvtepi8_epi32(_mm_srli_si128(z, 12));
    }
};

template <bool Rows>
struct zero_count_sse : window_sum_sse2<zero_bytes_sse2> {
    // Each compare gives -1 where a lane's sum is 0, else 0. Signed saturation keeps both values
    // through the two packs, 32 to 16 to 8 bits, so 16 lanes end as 16 mask bytes in pixel order.
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_packs_epi32(_mm_cmpeq_epi32(a.s[0], zero), _mm_cmpeq_epi32(a.s[1], zero));
        const __m128i hi = _mm_packs_epi32(_mm_cmpeq_epi32(a.s[2], zero), _mm_cmpeq_epi32(a.s[3], zero));
        const __m128i clear_of_zeros = _mm_packs_epi16(lo, hi); // 0xFF where the window holds no 0
        __m128i* o = reinterpret_cast<__m128i*>(out);
        // The rows pass stores the mask itself as 255 or 0. The columns pass ANDs it with what out
        // already holds, so out must contain the image's pixels beforehand.
        if (Rows)
            _mm_storeu_si128(o, clear_of_zeros);
        else
            _mm_storeu_si128(o, _mm_and_si128(_mm_loadu_si128(o), clear_of_zeros));
    }
};

// The same counts in 16-bit lanes, two vectors of 8 for 16 bytes: half the
// work per byte where the window is short enough (shrink_count16_max_radius).
template <bool Rows>
struct zero_count16_sse {
    // s[0] holds the sums for bytes 0 to 7 and s[1] those for bytes 8 to 15. At the largest radius
    // allowed here, 2 * 16383 + 1 = 32767 zeros give -32767, which a signed lane still holds.
    struct acc {
        __m128i s[2];
    };
    static void widen(const unsigned char* p, __m128i* w)
    {
        const __m128i z = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
        w[0] = _mm_cvtepi8_epi16(z);
        w[1] = _mm_cvtepi8_epi16(_mm_srli_si128(z, 8));
    }
    void zero(acc& a) const { a.s[0] = a.s[1] = _mm_setzero_si128(); }
    void add(acc& a, const unsigned char* p) const
    {
        __m128i w[2];
        widen(p, w);
        a.s[0] = _mm_add_epi16(a.s[0], w[0]);
        a.s[1] = _mm_add_epi16(a.s[1], w[1]);
    }
    // Subtracting -1 moves the sum back towards 0. It returns to exactly 0 only if each 0 byte
    // that leaves the window was added before.
    void sub(acc& a, const unsigned char* p) const
    {
        __m128i w[2];
        widen(p, w);
        a.s[0] = _mm_sub_epi16(a.s[0], w[0]);
        a.s[1] = _mm_sub_epi16(a.s[1], w[1]);
    }
    void add_times(acc& a, const unsigned char* p, int k) const
    {
        __m128i w[2];
        widen(p, w);
        // The low 16 bits of the product are enough: a 0 byte repeated k = 5 times adds -1 * 5 =
        // -5, any other byte adds 0.
        const __m128i kk = _mm_set1_epi16(static_cast<short>(k));
        a.s[0] = _mm_add_epi16(a.s[0], _mm_mullo_epi16(w[0], kk));
        a.s[1] = _mm_add_epi16(a.s[1], _mm_mullo_epi16(w[1], kk));
    }
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i clear_of_zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a.s[0], zero), _mm_cmpeq_epi16(a.s[1], zero));
        __m128i* o = reinterpret_cast<__m128i*>(out);
        if (Rows)
            _mm_storeu_si128(o, clear_of_zeros);
        else
            _mm_storeu_si128(o, _mm_and_si128(_mm_loadu_si128(o), clear_of_zeros));
    }
};

// Limiting r is allowed because repeated border pixels change the count but never whether it is 0.
// It also lets a line of up to 16383 pixels use the 16-bit lanes at any radius.
void rows_bpp1(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    // A window wider than the line holds the same pixels as one that just spans it.
    r = std::min(r, src.width);
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        if (r <= shrink_count16_max_radius)
            run_window(zero_count16_sse<true>(), s, ss, d, ds, n, r);
        else
            run_window(zero_count_sse<true>(), s, ss, d, ds, n, r);
    };
    // The transposing helper returns the first row it did not handle, and the scalar loop finishes
    // from there to y2.
    for (int y = rows_by_transposing<16, 1>(src, dst, y1, y2, line); y <= y2; ++y)
        run_window(zero_count_scalar<true>(), src.row(y), 1, dst.row(y), 1, src.width, r);
}

void columns_bpp1(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    r = std::min(r, src.height);
    // x is the first column the 16-wide groups left over; the scalar call below continues from it,
    // so no column is cleared from two places.
    const int x = r <= shrink_count16_max_radius ? columns_in_groups<16>(zero_count16_sse<false>(), src, dst, x1, x2, r)
                                                 : columns_in_groups<16>(zero_count_sse<false>(), src, dst, x1, x2, r);
    columns_in_groups<1>(zero_count_scalar<false>(), src, dst, x, x2, r);
}

// The vector operations that the shared direct-window templates are built from. An unsigned
// minimum over a window is 0 exactly when the window holds a 0 byte, so no counting is needed.
struct direct_sse2 {
    static constexpr int width = 16;
    static __m128i load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static __m128i min(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static __m128i and_(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    // The compare marks the 0 bytes and the XOR with all ones inverts that: a byte of 0 gives
    // 0x00, a byte of 7 gives 0xFF.
    static __m128i clear_where_zero(__m128i v)
    {
        return _mm_xor_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_set1_epi8(-1));
    }
};

void rows_small(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    direct_rows_no_zero<direct_sse2>(src, dst, r, y1, y2);
}

void columns_small(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    direct_columns_clear<direct_sse2>(src, dst, r, x1, x2);
}

// Uses the clearing form of the counters, as columns_bpp1 does. The lane width follows r as
// passed, which is not limited to the image height here.
void stream(band_rows& h, const byte_plane& image, int r)
{
    if (r <= shrink_count16_max_radius)
        stream_window_columns<16>(zero_count16_sse<false>(), h, image, r);
    else
        stream_window_columns<16>(zero_count_sse<false>(), h, image, r);
}

void stream_small(band_rows& h, const byte_plane& image, int r)
{
    stream_direct_clear<direct_sse2>(h, image, r);
}

// The alpha form: a transparent centre is copied in both passes, the stretch rounded.
using alpha_op = alpha_stretch_sse<true, true>;
using alpha_scalar = alpha_stretch_scalar<true, true>;

// Unlike in rows_bpp1, r is not limited to the width: every repeated border pixel adds its alpha
// to the sum, so a smaller r would change the result. The vector and scalar parts share the same
// factors c.
void rows_bpp4(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const alpha_stretch_factors c(r);
    const alpha_op op(c);
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        run_window(op, s, ss, d, ds, n, r);
    };
    for (int y = rows_by_transposing<16, 4>(src, dst, y1, y2, line); y <= y2; ++y)
        run_window(alpha_scalar{c}, src.row(y), 4, dst.row(y), 4, src.width, r);
}

void columns_bpp4(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    const alpha_stretch_factors c(r);
    // Columns are counted in bytes here, four to a pixel. Pixels 2 to 6 become bytes 8 to 27: one
    // group of 16 covers 8 to 23, and the scalar group of 4 takes pixel 6 at byte 24.
    const int last = x2 * 4 + 3;
    const int x = columns_in_groups<16>(alpha_op(c), src, dst, x1 * 4, last, r);
    columns_in_groups<4>(alpha_scalar{c}, src, dst, x, last, r);
}

void stream_bpp4(band_rows& h, const byte_plane& image, int r)
{
    stream_window_columns<16>(alpha_op(alpha_stretch_factors(r)), h, image, r);
}

} // namespace

// Filled by position, so the order must follow the members of shrink_from_transparent_passes;
// several share a type, and swapping those would still compile.
const shrink_from_transparent_passes shrink_from_transparent_sse2_passes = {
    rows_bpp1, columns_bpp1, rows_small, columns_small, stream, stream_small, rows_bpp4, columns_bpp4, stream_bpp4};

} // namespace kiv
