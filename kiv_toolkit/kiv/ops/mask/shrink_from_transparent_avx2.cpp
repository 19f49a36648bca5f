// Shrink from transparency, AVX2 twin: running counts of 0 pixels in 32 byte
// lanes, alpha sums of 8 pixels in the alpha form; what does not fill a group
// of 32 bytes goes to the baseline passes.
#include "kiv/ops/mask/alpha_stretch_avx2.h"
#include "kiv/ops/mask/shrink_from_transparent_kernels.h"
#include "kiv/simd/window_direct.h"
#include "kiv/simd/window_lines.h"
#include "kiv/simd/window_stream.h"
#include "kiv/simd/window_sum_avx2.h"
#include <immintrin.h>
#include <algorithm>

namespace kiv {
namespace {

// -1 in the lanes whose byte is 0: the window sums count the 0 bytes
// downwards, and only whether a sum is 0 matters.
struct zero_bytes_avx2 {
    // The compare gives 0xFF for a 0 byte, and sign extension turns that into -1 in a 32-bit lane.
    // Each load fills only the low 8 bytes, which are the ones the widening reads.
    static void widen(const unsigned char* p, __m256i* w)
    {
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i)
            w[i] = _mm256_cvtepi8_epi32(_mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * i)), zero));
    }
};

// A sum of 0 means the window holds no 0 byte and gives 255; a window with two of them sums to -2
// and gives 0. The centre argument is unused because the centre lies in its own window and has
// been counted.
template <bool Rows>
struct zero_count_avx2 : window_sum_avx2<zero_bytes_avx2> {
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        const __m256i zero = _mm256_setzero_si256();
        // The signed packs keep -1 as -1 and 0 as 0; an unsigned pack would turn the -1 masks into
        // 0.
        const __m256i lo = _mm256_packs_epi32(_mm256_cmpeq_epi32(a.s[0], zero), _mm256_cmpeq_epi32(a.s[1], zero));
        const __m256i hi = _mm256_packs_epi32(_mm256_cmpeq_epi32(a.s[2], zero), _mm256_cmpeq_epi32(a.s[3], zero));
        // The packs work within 128-bit halves; put the 4-byte groups back in order.
        const __m256i clear_of_zeros =
            _mm256_permutevar8x32_epi32(_mm256_packs_epi16(lo, hi), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        __m256i* o = reinterpret_cast<__m256i*>(out);
        // The rows pass stores a mask of 0 or 255, whose 0 bytes the columns pass then counts. The
        // columns pass ANDs its own mask with the image, so a pixel keeps its value or becomes 0,
        // and together the two passes cover a square window.
        if (Rows)
            _mm256_storeu_si256(o, clear_of_zeros);
        else
            _mm256_storeu_si256(o, _mm256_and_si256(_mm256_loadu_si256(o), clear_of_zeros));
    }
};

// The same counts in 16-bit lanes, two vectors of 16 for 32 bytes: half the
// work per byte where the window is short enough (shrink_count16_max_radius).
template <bool Rows>
struct zero_count16_avx2 {
    // Lanes wrap at 16 bits: a count of 65536 would come back to 0 and look like a window without
    // zeros. Callers must therefore keep r within shrink_count16_max_radius.
    struct acc {
        __m256i s[2];
    };
    static void widen(const unsigned char* p, __m256i* w)
    {
        const __m256i z =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_setzero_si256());
        // The low 16 bytes go to w[0] and the high 16 to w[1], so both vectors are in memory order
        // before the pack in emit mixes their halves.
        w[0] = _mm256_cvtepi8_epi16(_mm256_castsi256_si128(z));
        w[1] = _mm256_cvtepi8_epi16(_mm256_extracti128_si256(z, 1));
    }
    void zero(acc& a) const { a.s[0] = a.s[1] = _mm256_setzero_si256(); }
    void add(acc& a, const unsigned char* p) const
    {
        __m256i w[2];
        widen(p, w);
        a.s[0] = _mm256_add_epi16(a.s[0], w[0]);
        a.s[1] = _mm256_add_epi16(a.s[1], w[1]);
    }
    // Subtracting the -1 of a 0 byte moves the count back up toward 0 as that byte leaves the
    // window.
    void sub(acc& a, const unsigned char* p) const
    {
        __m256i w[2];
        widen(p, w);
        a.s[0] = _mm256_sub_epi16(a.s[0], w[0]);
        a.s[1] = _mm256_sub_epi16(a.s[1], w[1]);
    }
    void add_times(acc& a, const unsigned char* p, int k) const
    {
        __m256i w[2];
        widen(p, w);
        // Only the low 16 bits of k and of the product are kept, which agrees with the lanes'
        // wrapping arithmetic.
        const __m256i kk = _mm256_set1_epi16(static_cast<short>(k));
        a.s[0] = _mm256_add_epi16(a.s[0], _mm256_mullo_epi16(w[0], kk));
        a.s[1] = _mm256_add_epi16(a.s[1], _mm256_mullo_epi16(w[1], kk));
    }
    void emit(const acc& a, const unsigned char*, unsigned char* out) const
    {
        const __m256i zero = _mm256_setzero_si256();
        // The pack works within 128-bit halves; put the 8-byte groups back in order.
        const __m256i clear_of_zeros = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(a.s[0], zero), _mm256_cmpeq_epi16(a.s[1], zero)),
            _MM_SHUFFLE(3, 1, 2, 0));
        __m256i* o = reinterpret_cast<__m256i*>(out);
        if (Rows)
            _mm256_storeu_si256(o, clear_of_zeros);
        else
            _mm256_storeu_si256(o, _mm256_and_si256(_mm256_loadu_si256(o), clear_of_zeros));
    }
};

void rows_bpp1(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    // A window of radius width already reaches the whole row from any pixel, so a larger one finds
    // the same zeros: for 10 pixels, r = 500 acts like r = 10. Repeated edge pixels change the
    // count but not whether it is 0. The cap also lets more narrow images use the 16-bit counts.
    r = std::min(r, src.width);
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        if (r <= shrink_count16_max_radius)
            run_window(zero_count16_avx2<true>(), s, ss, d, ds, n, r);
        else
            run_window(zero_count_avx2<true>(), s, ss, d, ds, n, r);
    };
    const int y = rows_by_transposing<32, 1>(src, dst, y1, y2, line);
    // The baseline finishes the rows that do not fill a group, with the capped radius.
    if (y <= y2)
        shrink_from_transparent_sse2_passes.rows_bpp1(src, dst, r, y, y2);
}

void columns_bpp1(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    r = std::min(r, src.height);
    // Both ops give the same bytes, so the radius only decides the speed. Pixels are one byte
    // here, so the returned byte position is also the first column left over.
    const int x = r <= shrink_count16_max_radius
                      ? columns_in_groups<32>(zero_count16_avx2<false>(), src, dst, x1, x2, r)
                      : columns_in_groups<32>(zero_count_avx2<false>(), src, dst, x1, x2, r);
    if (x <= x2)
        shrink_from_transparent_sse2_passes.columns_bpp1(src, dst, r, x, x2);
}

// The vector operations that the direct templates are built on, for windows examined without
// running counts. It holds no state; width is the number of bytes one load or store covers.
struct direct_avx2 {
    static constexpr int width = 32;
    static __m256i load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(unsigned char* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // The bytes compare as unsigned, so the minimum over a window is 0 exactly when the window
    // holds a 0.
    static __m256i min(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
    static __m256i and_(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    // The compare marks the 0 bytes and the XOR inverts the marks, so the bytes 0, 7, 255 become
    // 0, 255, 255.
    static __m256i clear_where_zero(__m256i v)
    {
        return _mm256_xor_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
    }
};

// The whole strip goes to the direct template; unlike rows_bpp1, nothing is handed to the baseline
// here.
void rows_small(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    direct_rows_no_zero<direct_avx2>(src, dst, r, y1, y2);
}

void columns_small(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    direct_columns_clear<direct_avx2>(src, dst, r, x1, x2);
}

// The radius is not capped to the image height as in columns_bpp1, so the 16-bit counts are chosen
// by r alone.
void stream(band_rows& h, const byte_plane& image, int r)
{
    if (r <= shrink_count16_max_radius)
        stream_window_columns<32>(zero_count16_avx2<false>(), h, image, r);
    else
        stream_window_columns<32>(zero_count_avx2<false>(), h, image, r);
}

void stream_small(band_rows& h, const byte_plane& image, int r)
{
    stream_direct_clear<direct_avx2>(h, image, r);
}

// The alpha form: a transparent centre is copied in both passes, the stretch rounded.
using alpha_op = alpha_stretch_avx2<true, true>;

// The radius must stay uncapped here: the stretch factors come from it and repeated edge pixels
// weigh in the sum, so a smaller r would change the result.
void rows_bpp4(const byte_plane& src, const byte_plane& dst, int r, int y1, int y2)
{
    const alpha_op op{alpha_stretch_factors(r)};
    auto line = [&](const unsigned char* s, std::ptrdiff_t ss, unsigned char* d, std::ptrdiff_t ds, int n) {
        run_window(op, s, ss, d, ds, n, r);
    };
    const int y = rows_by_transposing<32, 4>(src, dst, y1, y2, line);
    if (y <= y2)
        shrink_from_transparent_sse2_passes.rows_bpp4(src, dst, r, y, y2);
}

void columns_bpp4(const byte_plane& src, const byte_plane& dst, int r, int x1, int x2)
{
    // Pixels become an inclusive byte range and the result turns back into a pixel. Pixels 8 to 20
    // are bytes 32 to 83; one group of 32 ends at 63, so 64 / 4 = 16 is the first pixel for the
    // baseline.
    const int x = columns_in_groups<32>(alpha_op{alpha_stretch_factors(r)}, src, dst, x1 * 4, x2 * 4 + 3, r) / 4;
    if (x <= x2)
        shrink_from_transparent_sse2_passes.columns_bpp4(src, dst, r, x, x2);
}

void stream_bpp4(band_rows& h, const byte_plane& image, int r)
{
    // The same op serves the rows and the columns of the alpha form, so no separate columns
    // version is needed.
    stream_window_columns<32>(alpha_op{alpha_stretch_factors(r)}, h, image, r);
}

} // namespace

// Filled by position with several functions of the same type, so the order must match the struct:
// a swap of rows_bpp1 and rows_small would compile unnoticed.
const shrink_from_transparent_passes shrink_from_transparent_avx2_passes = {
    rows_bpp1, columns_bpp1, rows_small, columns_small, stream, stream_small, rows_bpp4, columns_bpp4, stream_bpp4};

} // namespace kiv
