// Composite pass, baseline body: four pixels at a time in 32-bit lanes (mask
// alpha, spill, the float mixes, the output alpha); table reads stay single
// reads. The rest of a row goes to the reference.
#include "engine/pass_composite_lanes.h"
#include <smmintrin.h>

namespace {

// Four-lane policy for composite_lanes_span. Comparisons give lanes of all ones or all zeros, and
// the masking and blending calls rely on that.
struct sse_lanes {
    using vi = __m128i;
    using vf = __m128;
    static constexpr int n = 4;
    static vi load_pixels(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static vi load_bytes(const uint8_t* b)
    {
        // Copies exactly four bytes, so b needs no alignment and nothing past the fourth is read.
        int32_t v;
        std::memcpy(&v, b, 4);
        return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
    }
    static void store(uint32_t* t, vi v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(t), v); }
    static vi set1(int v) { return _mm_set1_epi32(v); }
    static vi ramp() { return _mm_setr_epi32(0, 1, 2, 3); }
    static vi add(vi a, vi b) { return _mm_add_epi32(a, b); }
    static vi sub(vi a, vi b) { return _mm_sub_epi32(a, b); }
    static vi mul(vi a, vi b) { return _mm_mullo_epi32(a, b); }
    static vi band(vi a, vi b) { return _mm_and_si128(a, b); }
    static vi bor(vi a, vi b) { return _mm_or_si128(a, b); }
    // Inverts the first operand, so a mask passed as a clears the lanes of b that it marks.
    static vi andnot(vi a, vi b) { return _mm_andnot_si128(a, b); }
    static vi min(vi a, vi b) { return _mm_min_epi32(a, b); }
    static vi max(vi a, vi b) { return _mm_max_epi32(a, b); }
    static vi eq(vi a, vi b) { return _mm_cmpeq_epi32(a, b); }
    static vi gt(vi a, vi b) { return _mm_cmpgt_epi32(a, b); }
    // The blend takes its second operand where the mask is set, hence no before yes. It chooses
    // byte by byte, so masks must cover whole lanes.
    static vi select(vi mask, vi yes, vi no) { return _mm_blendv_epi8(no, yes, mask); }
    template <int s>
    static vi srli(vi a) { return _mm_srli_epi32(a, s); }
    // Keeps the sign, so a negative spill excess is floored as in the reference: -3 shifted by one
    // gives -2.
    template <int s>
    static vi srai(vi a) { return _mm_srai_epi32(a, s); }
    template <int s>
    static vi slli(vi a) { return _mm_slli_epi32(a, s); }
    // Indices are used as they come; the caller must first bring them within the table.
    static vi gather(const uint32_t* table, vi index)
    {
        alignas(16) int32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
        return _mm_setr_epi32(static_cast<int>(table[i[0]]), static_cast<int>(table[i[1]]),
                              static_cast<int>(table[i[2]]), static_cast<int>(table[i[3]]));
    }
    static vi gather(const int32_t* table, vi index) { return gather(reinterpret_cast<const uint32_t*>(table), index); }
    static vf to_float(vi a) { return _mm_cvtepi32_ps(a); }
    // Rounds by the current mode, by default to nearest even, as std::lrint does in the reference:
    // 2.5 gives 2.
    static vi round(vf a) { return _mm_cvtps_epi32(a); }
    static vf fset1(float v) { return _mm_set1_ps(v); }
    static vf fadd(vf a, vf b) { return _mm_add_ps(a, b); }
    static vf fsub(vf a, vf b) { return _mm_sub_ps(a, b); }
    static vf fmul(vf a, vf b) { return _mm_mul_ps(a, b); }
    // Only the sign bit of each mask lane decides, and an all-ones lane has it set.
    static vf fselect(vi mask, vf yes, vf no) { return _mm_blendv_ps(no, yes, _mm_castsi128_ps(mask)); }
};

} // namespace

void composite_span_sse2(const pass_inputs& in, int y, int x1, int x2)
{
    composite_lanes_span<sse_lanes>(in, y, x1, x2);
}
