#pragma once
// The composite pass over a lane type L (four SSE4.1 or eight AVX2 32-bit
// lanes). Included only by the two body units; everything here has internal
// linkage so that each build keeps its own instructions.
#include "engine/pass_kernels.h"
#include <cstring>

namespace {

template <class L>
typename L::vi clamp_byte(typename L::vi v)
{
    return L::min(L::max(v, L::set1(0)), L::set1(255));
}

// rint((1 - w) x c + w x e), clamped to a byte, in single precision.
template <class L>
typename L::vi mix_lanes(typename L::vf w, typename L::vi c, typename L::vi e)
{
    const typename L::vf keep = L::fsub(L::fset1(1.0f), w);
    return clamp_byte<L>(L::round(L::fadd(L::fmul(keep, L::to_float(c)), L::fmul(w, L::to_float(e)))));
}

template <class L>
void composite_lanes_span(const pass_inputs& in, int y, int x1, int x2)
{
    using vi = typename L::vi;
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * in.width;
    const uint32_t* p = in.photo + static_cast<std::ptrdiff_t>(y) * in.photo_stride;
    uint32_t* t = in.target + static_cast<std::ptrdiff_t>(y) * in.target_stride;
    const uint8_t* keys = in.key_mask ? in.key_mask + row : nullptr;
    const uint8_t* brush = in.brush ? in.brush + row : nullptr;

    const column_range crop = inside_columns(in.crop, y, x1, x2);
    const vi before_lo = L::set1(crop.first - 1), after_hi = L::set1(crop.last + 1);

    const bool colour_steps = in.spill_on || in.desaturation || in.look;
    const vi v127 = L::set1(127), v255 = L::set1(255), zero = L::set1(0), rgb = L::set1(0xFFFFFF);
    const int key = in.key_color == 1 ? 2 : in.key_color == 2 ? 1 : 0;
    // The table reads miss the caches nearly always, and a read whose index
    // is still being computed cannot start early. So each table has a short
    // sweep of its own over the row (the row stays in the cache): the first
    // sweep leaves the colours the desaturation (or, without it, the look)
    // reads at, the desaturation's sweep those the look reads at, and each
    // sweep asks for its table words ahead of their use, so that many reads
    // overlap.
    const bool staged = in.desaturation && in.look;
    constexpr int ahead = 64;

    // The lanes' brush values and mask alpha at column x.
    const auto brush_at = [&](int at) { return brush ? L::load_bytes(brush + at) : v127; };
    // D = 128 everywhere except where a white brush added opacity.
    const auto neutral_at = [&](vi b) { return in.white_brush ? L::eq(L::gt(b, v127), zero) : L::set1(-1); };
    const auto mask_alpha_at = [&](int at, vi b) {
        const vi k = keys ? L::load_bytes(keys + at) : zero;
        const vi offset = L::andnot(L::eq(b, v127), L::sub(L::add(b, b), v255));
        const vi columns = L::add(L::set1(at), L::ramp());
        const vi inside = L::band(L::gt(columns, before_lo), L::gt(after_hi, columns));
        return L::band(clamp_byte<L>(L::add(k, offset)), inside);
    };

    int x = x1;
    for (; x + L::n <= x2 + 1; x += L::n) {
        const vi px = L::load_pixels(p + x);
        const vi b = brush_at(x);
        const vi a = mask_alpha_at(x, b);
        const vi A = L::template srli<24>(px);
        if (!colour_steps) {
            const vi alpha = L::max(L::sub(A, L::sub(v255, a)), zero);
            L::store(t + x, L::bor(L::band(px, rgb), L::template slli<24>(alpha)));
            continue;
        }
        vi c[4] = {L::band(px, v255), L::band(L::template srli<8>(px), v255), L::band(L::template srli<16>(px), v255),
                   A};
        const vi neutral = neutral_at(b);
        if (in.spill_on) {
            vi& K = c[key];
            const vi P = c[key == 0 ? 1 : 0], Q = c[key == 2 ? 1 : 2];
            const vi e = clamp_byte<L>(L::template srai<1>(L::sub(L::sub(L::add(K, K), P), Q)));
            const vi factor = L::gather(in.spill_words.data(), L::band(e, neutral));
            const vi k2 = L::template srli<8>(L::mul(K, factor));
            const vi mean = L::template srli<1>(L::add(P, Q));
            K = L::select(L::band(L::gt(mean, k2), L::gt(K, mean)), mean, k2);
        }
        if (in.desaturation || in.look) {
            // The desaturation and the look come in sweeps of their own (below).
            L::store(t + x, L::bor(L::bor(c[0], L::template slli<8>(c[1])),
                                   L::bor(L::template slli<16>(c[2]), L::template slli<24>(c[3]))));
            continue;
        }
        const vi alpha = L::max(L::sub(c[3], L::sub(v255, a)), zero);
        L::store(t + x, L::bor(L::bor(c[0], L::template slli<8>(c[1])),
                               L::bor(L::template slli<16>(c[2]), L::template slli<24>(alpha))));
    }
    if (in.desaturation) {
        for (int s = x1; s < x; s += L::n) {
            for (int i = 0; i < L::n; ++i)
                if (s + ahead + i < x)
                    __builtin_prefetch(in.desaturation + (t[s + ahead + i] & 0xFFFFFFu));
            const vi px = L::load_pixels(t + s);
            const vi b = brush_at(s);
            vi c[4] = {L::band(px, v255), L::band(L::template srli<8>(px), v255),
                       L::band(L::template srli<16>(px), v255), L::template srli<24>(px)};
            const vi E = L::gather(in.desaturation, L::band(px, rgb));
            const vi e[3] = {L::band(E, v255), L::band(L::template srli<8>(E), v255),
                             L::band(L::template srli<16>(E), v255)};
            if (in.desaturation_full) {
                c[0] = e[0], c[1] = e[1], c[2] = e[2];
            } else {
                const typename L::vf w = L::fselect(neutral_at(b), L::fset1(in.desaturation_d), L::fset1(0.0f));
                for (int i = 0; i < 3; ++i)
                    c[i] = mix_lanes<L>(w, c[i], e[i]);
            }
            const vi alpha = staged ? c[3] : L::max(L::sub(c[3], L::sub(v255, mask_alpha_at(s, b))), zero);
            L::store(t + s, L::bor(L::bor(c[0], L::template slli<8>(c[1])),
                                   L::bor(L::template slli<16>(c[2]), L::template slli<24>(alpha))));
        }
    }
    if (in.look) {
        const typename L::vf f = L::fset1(in.look_f);
        for (int s = x1; s < x; s += L::n) {
            for (int i = 0; i < L::n; ++i)
                if (s + ahead + i < x)
                    __builtin_prefetch(in.look + (t[s + ahead + i] & 0xFFFFFFu));
            const vi px = L::load_pixels(t + s);
            const vi a = mask_alpha_at(s, brush_at(s));
            vi c[4] = {L::band(px, v255), L::band(L::template srli<8>(px), v255),
                       L::band(L::template srli<16>(px), v255), L::template srli<24>(px)};
            const vi Lw = L::gather(in.look, L::band(px, rgb));
            const vi l[4] = {L::band(Lw, v255), L::band(L::template srli<8>(Lw), v255),
                             L::band(L::template srli<16>(Lw), v255), L::template srli<24>(Lw)};
            for (int i = 0; i < 4; ++i)
                c[i] = in.look_s == 1024 ? l[i] : mix_lanes<L>(f, c[i], l[i]);
            const vi alpha = L::max(L::sub(c[3], L::sub(v255, a)), zero);
            L::store(t + s, L::bor(L::bor(c[0], L::template slli<8>(c[1])),
                                   L::bor(L::template slli<16>(c[2]), L::template slli<24>(alpha))));
        }
    }
    if (x <= x2)
        composite_span_reference(in, y, x, x2);
}

} // namespace
