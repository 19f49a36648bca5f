// Photo pass, AVX2 body: eight pixels at a time with gathered table reads. The
// rest of a row goes to the reference.
#include "engine/pass_kernels.h"
#include <immintrin.h>

namespace {

__m256i gather(const uint32_t* table, __m256i colours)
{
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table),
                                  _mm256_and_si256(colours, _mm256_set1_epi32(0xFFFFFF)), 4);
}

__m256i icc8(const pass_inputs& in, __m256i colours)
{
    if (!in.icc)
        return _mm256_or_si256(colours, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    return gather(in.icc, colours);
}

__m256i alpha_product(__m256i e, __m256i p)
{
    const __m256i prod = _mm256_mullo_epi32(_mm256_srli_epi32(e, 24), _mm256_srli_epi32(p, 24));
    return _mm256_slli_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(prod, _mm256_set1_epi32(0x8081)), 23), 24);
}

// The display table's colour for the look's colours m, with the alpha of the
// photo's pixels px (the table's alpha times the photo's).
__m256i photo_word(const pass_inputs& in, __m256i m, __m256i px)
{
    const __m256i e = icc8(in, m);
    return _mm256_or_si256(_mm256_and_si256(e, _mm256_set1_epi32(0xFFFFFF)), alpha_product(e, px));
}

// Asks for the table words of the eight colours a stretch ahead of x (before end).
void prefetch_ahead(const uint32_t* table, const uint32_t* colours, int x, int end)
{
    constexpr int ahead = 64;
    if (table && x + ahead + 8 <= end)
        for (int i = 0; i < 8; ++i)
            __builtin_prefetch(table + (colours[x + ahead + i] & 0xFFFFFFu));
}

} // namespace

void photo_span_avx2(const pass_inputs& in, int y, int x1, int x2)
{
    const uint32_t* p = in.photo + static_cast<std::ptrdiff_t>(y) * in.photo_stride;
    uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    const __m256i rgb = _mm256_set1_epi32(0xFFFFFF);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w = _mm256_set1_epi16(static_cast<short>(in.look_w));
    const __m256i u = _mm256_set1_epi16(static_cast<short>(in.look_u));
    // The table reads miss the caches nearly always: each table's words are
    // asked for ahead of their use. The look reads at the photo's colours; the
    // display table, after a look, at the look's, so the look's colours are
    // left in the row first and a second sweep reads the display table.
    const bool staged = in.look && in.icc;
    int x = x1;
    const int end = x2 + 1 - (x2 + 1 - x1) % 8;
    for (; x < end; x += 8) {
        prefetch_ahead(in.look ? in.look : in.icc, p, x, end);
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
        __m256i out;
        if (!in.look) {
            out = _mm256_or_si256(_mm256_and_si256(icc8(in, px), rgb), _mm256_and_si256(px, alpha));
        } else {
            __m256i m = gather(in.look, px);
            if (in.look_s != 1024) {
                const __m256i lo =
                    _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(m, zero), w), 8),
                                     _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(px, zero), u), 8));
                const __m256i hi =
                    _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(m, zero), w), 8),
                                     _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(px, zero), u), 8));
                m = _mm256_packus_epi16(lo, hi);
            }
            out = staged ? m : photo_word(in, m, px);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + x), out);
    }
    if (staged) {
        for (int s = x1; s < end; s += 8) {
            prefetch_ahead(in.icc, t, s, end);
            const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + s));
            const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + s));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + s), photo_word(in, m, px));
        }
    }
    if (x <= x2)
        photo_span_reference(in, y, x, x2);
}
