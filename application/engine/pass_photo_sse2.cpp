// Photo pass, baseline body: the look mix four pixels at a time in 16-bit
// lanes; the table reads stay single reads, asked for ahead. The rest of a
// row goes to the reference.
#include "engine/pass_kernels.h"
#include <smmintrin.h>

using namespace pass_rules;

namespace {

// The words of a 2^24-word table at the four colours.
__m128i look4(const uint32_t* table, __m128i colours)
{
    alignas(16) uint32_t c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), colours);
    return _mm_setr_epi32(static_cast<int>(table[c[0] & 0xFFFFFFu]), static_cast<int>(table[c[1] & 0xFFFFFFu]),
                          static_cast<int>(table[c[2] & 0xFFFFFFu]), static_cast<int>(table[c[3] & 0xFFFFFFu]));
}

__m128i icc4(const pass_inputs& in, __m128i colours)
{
    if (!in.icc)
        return _mm_or_si128(colours, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return look4(in.icc, colours);
}

// floor(a x b / 255) of the alpha bytes, as the alpha byte of the result.
__m128i alpha_product(__m128i e, __m128i p)
{
    const __m128i prod = _mm_mullo_epi32(_mm_srli_epi32(e, 24), _mm_srli_epi32(p, 24));
    return _mm_slli_epi32(_mm_srli_epi32(_mm_mullo_epi32(prod, _mm_set1_epi32(0x8081)), 23), 24);
}

// The display table's colour for the look's colours m, with the alpha of the
// photo's pixels px (the table's alpha times the photo's).
__m128i photo_word(const pass_inputs& in, __m128i m, __m128i px)
{
    const __m128i e = icc4(in, m);
    return _mm_or_si128(_mm_and_si128(e, _mm_set1_epi32(0xFFFFFF)), alpha_product(e, px));
}

// Asks for the table words of the four colours a stretch ahead of x (before end).
void prefetch_ahead(const uint32_t* table, const uint32_t* colours, int x, int end)
{
    constexpr int ahead = 64;
    if (table && x + ahead + 4 <= end)
        for (int i = 0; i < 4; ++i)
            __builtin_prefetch(table + (colours[x + ahead + i] & 0xFFFFFFu));
}

} // namespace

void photo_span_sse2(const pass_inputs& in, int y, int x1, int x2)
{
    const uint32_t* p = in.photo + static_cast<std::ptrdiff_t>(y) * in.photo_stride;
    uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<short>(in.look_w));
    const __m128i u = _mm_set1_epi16(static_cast<short>(in.look_u));
    // The table reads miss the caches nearly always: each table's words are
    // asked for ahead of their use. The look reads at the photo's colours; the
    // display table, after a look, at the look's, so the look's colours are
    // left in the row first and a second sweep reads the display table.
    const bool staged = in.look && in.icc;
    int x = x1;
    const int end = x2 + 1 - (x2 + 1 - x1) % 4;
    for (; x < end; x += 4) {
        prefetch_ahead(in.look ? in.look : in.icc, p, x, end);
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        __m128i out;
        if (!in.look) {
            out = _mm_or_si128(_mm_and_si128(icc4(in, px), rgb), _mm_and_si128(px, alpha));
        } else {
            __m128i m = look4(in.look, px);
            if (in.look_s != 1024) {
                const __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(m, zero), w), 8),
                                                 _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), u), 8));
                const __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(m, zero), w), 8),
                                                 _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), u), 8));
                m = _mm_packus_epi16(lo, hi);
            }
            out = staged ? m : photo_word(in, m, px);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + x), out);
    }
    if (staged) {
        for (int s = x1; s < end; s += 4) {
            prefetch_ahead(in.icc, t, s, end);
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + s));
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + s), photo_word(in, m, px));
        }
    }
    if (x <= x2)
        photo_span_reference(in, y, x, x2);
}
