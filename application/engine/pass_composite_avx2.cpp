// Composite pass, AVX2 body: eight pixels at a time with gathered table reads.
// The rest of a row goes to the reference. The float mixes round each product
// before the sum, as the reference does: the compiler may not fuse them into
// multiply-adds here (-mfma would), which change a channel now and then.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#endif
#include "engine/pass_composite_lanes.h"
#include <immintrin.h>

namespace {

struct avx2_lanes {
    using vi = __m256i;
    using vf = __m256;
    static constexpr int n = 8;
    static vi load_pixels(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static vi load_bytes(const uint8_t* b)
    {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    }
    static void store(uint32_t* t, vi v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), v); }
    static vi set1(int v) { return _mm256_set1_epi32(v); }
    static vi ramp() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static vi add(vi a, vi b) { return _mm256_add_epi32(a, b); }
    static vi sub(vi a, vi b) { return _mm256_sub_epi32(a, b); }
    static vi mul(vi a, vi b) { return _mm256_mullo_epi32(a, b); }
    static vi band(vi a, vi b) { return _mm256_and_si256(a, b); }
    static vi bor(vi a, vi b) { return _mm256_or_si256(a, b); }
    static vi andnot(vi a, vi b) { return _mm256_andnot_si256(a, b); }
    static vi min(vi a, vi b) { return _mm256_min_epi32(a, b); }
    static vi max(vi a, vi b) { return _mm256_max_epi32(a, b); }
    static vi eq(vi a, vi b) { return _mm256_cmpeq_epi32(a, b); }
    static vi gt(vi a, vi b) { return _mm256_cmpgt_epi32(a, b); }
    static vi select(vi mask, vi yes, vi no) { return _mm256_blendv_epi8(no, yes, mask); }
    template <int s>
    static vi srli(vi a) { return _mm256_srli_epi32(a, s); }
    template <int s>
    static vi srai(vi a) { return _mm256_srai_epi32(a, s); }
    template <int s>
    static vi slli(vi a) { return _mm256_slli_epi32(a, s); }
    static vi gather(const uint32_t* table, vi index)
    {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 4);
    }
    static vi gather(const int32_t* table, vi index) { return _mm256_i32gather_epi32(table, index, 4); }
    static vf to_float(vi a) { return _mm256_cvtepi32_ps(a); }
    static vi round(vf a) { return _mm256_cvtps_epi32(a); }
    static vf fset1(float v) { return _mm256_set1_ps(v); }
    static vf fadd(vf a, vf b) { return _mm256_add_ps(a, b); }
    static vf fsub(vf a, vf b) { return _mm256_sub_ps(a, b); }
    static vf fmul(vf a, vf b) { return _mm256_mul_ps(a, b); }
    static vf fselect(vi mask, vf yes, vf no) { return _mm256_blendv_ps(no, yes, _mm256_castsi256_ps(mask)); }
};

} // namespace

void composite_span_avx2(const pass_inputs& in, int y, int x1, int x2)
{
    composite_lanes_span<avx2_lanes>(in, y, x1, x2);
}
