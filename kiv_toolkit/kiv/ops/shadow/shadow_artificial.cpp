#include "kiv/ops/shadow/shadow_artificial.h"
#include "kiv/base/assertion.h"
#include "kiv/ops/mask/blur_box.h"
#include "kiv/ops/mask/blur_box_kernels.h"
#include "kiv/simd/cpu_features.h"
#include "kiv/base/exception.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ops/shadow/shadow_artificial_bodies.h"
#include "kiv/parallel/thread_pool.h"
#include <QRect>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>

namespace kiv {

namespace {

using plane = image_unified<image_simple<1, unsigned char>>;

int lap_bytes(int64_t bytes)
{
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

// Runs body(first, count) over bands of whole rows of a w x h plane; a band of
// packed rows is one run of pixels starting at index first.
template <class Body>
void over_bands(plane& target, Body body)
{
    const size_t w = static_cast<size_t>(target.width);
    image_threaded_process<image_simple<1, unsigned char>, 0>(
        target, QRect(0, 0, target.width, target.height),
        [&body, w](plane&, QRect band) {
            const int rows = band.bottom() - band.top() + 1;
            if (rows <= 0 || w == 0)
                return;
            body(static_cast<size_t>(band.top()) * w, static_cast<size_t>(rows) * w);
        },
        false);
}

// mask(x, y) = shadow(x, y + dy) inside the image, else 0.
void shifted_copy(const plane& shadow, plane& mask, int dy)
{
    const size_t w = static_cast<size_t>(shadow.width);
    const int64_t h = shadow.height;
    const int64_t first = std::clamp<int64_t>(-int64_t(dy), 0, h); // first mask row with a source row
    const int64_t end = std::clamp<int64_t>(h - dy, 0, h);         // one past the last
    if (end <= first) {
        std::memset(mask.data, 0, static_cast<size_t>(h) * w);
        return;
    }
    std::memset(mask.data, 0, static_cast<size_t>(first) * w);
    std::memcpy(mask.data + static_cast<size_t>(first) * w, shadow.data + static_cast<size_t>(first + dy) * w,
                static_cast<size_t>(end - first) * w);
    std::memset(mask.data + static_cast<size_t>(end) * w, 0, static_cast<size_t>(h - end) * w);
}

struct shadow_parameters {
    float strength, shadow_blur, mask_blur, mask_offset, mask_spread;
};

// The blur radii, whole pixels derived from the longer side.
struct shadow_radii {
    int mask_spread, mask_blur, shadow_blur;
};

// A fraction of the longer side as a whole number of pixels, toward zero.
int fraction_of(int longer, float f)
{
    const float v = static_cast<float>(longer) * f;
    if (!(v > -2.0e9f && v < 2.0e9f))
        return v > 0.f ? 2000000000 : (v < 0.f ? -2000000000 : 0);
    return static_cast<int>(v);
}

void mask_branch(plane& mask, int64_t pixels, const shadow_radii& r, const shadow_artificial_bodies& bodies)
{
    profiling_timer timer("artificial shadow sub timer mask", true, static_cast<uint64_t>(pixels) * 4);
    const int spread = r.mask_spread;
    if (spread > 0)
        blur_box_bpp1(mask, spread, true, false);
    timer.lap("blur mask rows only", lap_bytes(pixels * 2));
    bodies.threshold(mask.data, static_cast<size_t>(pixels));
    timer.lap("mask threshold", lap_bytes(pixels));
    const int blur = r.mask_blur;
    if (blur > 0)
        for (int i = 0; i < 3; ++i)
            blur_box_bpp1(mask, blur, true, true);
    timer.lap("blur mask", lap_bytes(pixels * 12));
}

void shadow_branch(plane& shadow, int64_t pixels, const shadow_radii& r, float strength_factor,
                   const shadow_artificial_bodies& bodies)
{
    profiling_timer timer("artificial shadow sub timer shadow", true, static_cast<uint64_t>(pixels) * 4);
    const int blur = r.shadow_blur;
    if (blur > 0)
        for (int i = 0; i < 2; ++i)
            blur_box_bpp1(shadow, blur, true, true);
    timer.lap("blur shadow", lap_bytes(pixels * 8));
    // Any factor of 256 or more saturates every non-zero byte alike; the limit
    // keeps an infinite factor from turning 0 x inf into NaN.
    const float strength = std::min(strength_factor, 256.f);
    uint8_t* s = shadow.data;
    over_bands(shadow, [s, strength, &bodies](size_t first, size_t n) { bodies.strength(s + first, n, strength); });
    timer.lap("shadow strength", lap_bytes(pixels));
    if (blur > 0)
        blur_box_bpp1(shadow, blur, true, true);
    timer.lap("blur shadow", lap_bytes(pixels * 4));
}

// Runs a task on the branch pool; its end (or its exception) shows in the future.
template <class Task>
std::future<void> push_task(thread_pool<void>& pool, Task task)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    pool.push([done, task](kiv::thread&) {
        try {
            task();
            done->set_value();
        } catch (...) {
            // Nothing may leave a worker: the caller rethrows it.
            done->set_exception(std::current_exception());
        }
    });
    return future;
}

thread_pool<void>& branch_pool(bool avx2)
{
    // Two workers per kernel build, made at first use and kept to process exit.
    if (avx2) {
        static thread_pool<void> pool(2);
        return pool;
    }
    static thread_pool<void> pool(2);
    return pool;
}

// The blur radii of the parameters on a w x h picture; refused here, on the
// caller's thread, rather than by the blur inside a task.
shadow_radii radii_of(int w, int h, const shadow_parameters& p)
{
    const int longer = std::max(w, h);
    const shadow_radii radii{fraction_of(longer, p.mask_spread), fraction_of(longer, p.mask_blur),
                             fraction_of(longer, p.shadow_blur)};
    if (radii.mask_spread > blur_box_max_radius || radii.mask_blur > blur_box_max_radius ||
        radii.shadow_blur > blur_box_max_radius)
        throw kiv::exception("ERROR: shadow_artificial blur radius too large.");
    return radii;
}

// The view's alpha as a plane of its own.
plane alpha_plane(image_access_argb32 view, const shadow_artificial_bodies& bodies)
{
    plane alpha(view.width, view.height, false);
    pixel_argb* const px = view.data;
    uint8_t* const s = alpha.data;
    over_bands(alpha, [px, s, &bodies](size_t first, size_t n) { bodies.copy_alpha(px + first, s + first, n); });
    return alpha;
}

// The shadow plane made from the alpha plane, in place.
void shadow_from_alpha(plane& shadow, const shadow_parameters& p, const shadow_artificial_bodies& bodies, bool avx2,
                       profiling_timer& timer)
{
    const int w = shadow.width, h = shadow.height;
    const int64_t pixels = int64_t(w) * h;
    const int longer = std::max(w, h);
    const shadow_radii radii = radii_of(w, h, p);
    uint8_t* const s = shadow.data;

    plane mask(w, h, false);
    shifted_copy(shadow, mask, fraction_of(longer, p.mask_offset));
    timer.lap("copy shifted mask", lap_bytes(pixels * 4));

    // Each task is waited for by itself, so the images outlive both even while
    // another caller's tasks keep the pool busy; the first error is rethrown
    // only once both have ended.
    thread_pool<void>& pool = branch_pool(avx2);
    std::future<void> mask_done =
        push_task(pool, [&mask, pixels, &radii, &bodies] { mask_branch(mask, pixels, radii, bodies); });
    std::future<void> shadow_done;
    try {
        shadow_done =
            push_task(pool, [&shadow, pixels, &radii, &p, &bodies] { shadow_branch(shadow, pixels, radii, p.strength, bodies); });
    } catch (...) {
        mask_done.wait();
        throw;
    }
    mask_done.wait();
    shadow_done.wait();
    mask_done.get();
    shadow_done.get();
    timer.lap("blur shadow and mask", 0);

    const uint8_t* const k = mask.data;
    over_bands(shadow, [s, k, &bodies](size_t first, size_t n) { bodies.combine(s + first, k + first, n); });
    timer.lap("combine shadow image with the mask", lap_bytes(pixels * 2));
}

// The view's alpha plane once the view and the parameters are checked; an
// empty plane for an empty view.
plane checked_alpha(image_access_argb32 view, const shadow_parameters& p, const shadow_artificial_bodies& bodies,
                    profiling_timer& timer)
{
    if (view.data == nullptr || view.width <= 0 || view.height <= 0)
        return plane();
    if (view.row_gap != 0)
        throw kiv::exception("ERROR: shadow_artificial needs packed rows.");
    radii_of(view.width, view.height, p);
    plane alpha = alpha_plane(view, bodies);
    timer.lap("copy alpha to create shadow image", lap_bytes(int64_t(view.width) * view.height * 4));
    return alpha;
}

// The shadow plane of the view's alpha (what the last step adds to each
// alpha); an empty plane for an empty view.
plane shadow_artificial_plane_run(image_access_argb32 view, const shadow_parameters& p,
                                  const shadow_artificial_bodies& bodies, bool avx2, profiling_timer& timer)
{
    plane shadow = checked_alpha(view, p, bodies, timer);
    if (shadow.data)
        shadow_from_alpha(shadow, p, bodies, avx2, timer);
    return shadow;
}

bool same_parameters(const shadow_parameters& a, const shadow_parameters& b)
{
    return a.strength == b.strength && a.shadow_blur == b.shadow_blur && a.mask_blur == b.mask_blur &&
           a.mask_offset == b.mask_offset && a.mask_spread == b.mask_spread;
}

// Whether the view's alpha bytes are those of the plane (of the view's size),
// compared band by band on the workers without copying the alpha out.
bool alpha_is(image_access_argb32 view, plane& alpha)
{
    if (!alpha.data || alpha.width != view.width || alpha.height != view.height)
        return false;
    std::atomic<bool> same{true};
    const uint32_t* const px = reinterpret_cast<const uint32_t*>(view.data);
    const uint8_t* const a = alpha.data;
    over_bands(alpha, [px, a, &same](size_t first, size_t n) {
        constexpr size_t chunk = 256; // checked for a difference once per chunk
        for (size_t i = first, end = first + n; i < end && same.load(std::memory_order_relaxed);) {
            const size_t stop = std::min(end, i + chunk);
            uint32_t differ = 0;
            for (; i < stop; ++i)
                differ |= (px[i] >> 24) ^ a[i];
            if (differ)
                same.store(false, std::memory_order_relaxed);
        }
    });
    return same.load();
}

// Makes target a plane of the source's size (its memory reused where it has
// that size already) holding the source's bytes, copied on the workers.
void copy_into(plane& source, plane& target)
{
    if (!target.data || target.width != source.width || target.height != source.height)
        target = plane(source.width, source.height, false);
    if (!target.data)
        return;
    const uint8_t* const from = source.data;
    uint8_t* const to = target.data;
    over_bands(source, [from, to](size_t first, size_t n) { std::memcpy(to + first, from + first, n); });
}

plane copy_of(const plane& source)
{
    plane copy(source.width, source.height, false);
    if (copy.data)
        std::memcpy(copy.data, source.data, static_cast<size_t>(source.width) * static_cast<size_t>(source.height));
    return copy;
}

// The last plane made, with the alpha and the parameters it was made from: a
// picture refreshed with its alpha unchanged (a new look, colour recovery or
// desaturation) gets the same plane again without its seven blurs.
struct last_plane {
    std::mutex mutex;
    plane alpha, shadow;
    shadow_parameters parameters{};
    bool avx2 = false; // the builds may round a blur differently
};

last_plane& kept_plane()
{
    static last_plane* kept = new last_plane; // never destroyed: planes may be made during exit
    return *kept;
}

// Puts the plane of the view into target. The kept plane is checked against
// the view's alpha in place and copied into target's own memory: a refresh of
// the same picture allocates nothing and makes no alpha plane.
void kept_or_new_plane(image_access_argb32 view, const shadow_parameters& p, const shadow_artificial_bodies& bodies,
                       bool avx2, profiling_timer& timer, plane& target)
{
    if (view.data == nullptr || view.width <= 0 || view.height <= 0) {
        target = plane();
        return;
    }
    if (view.row_gap != 0)
        throw kiv::exception("ERROR: shadow_artificial needs packed rows.");
    radii_of(view.width, view.height, p);
    last_plane& kept = kept_plane();
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.avx2 == avx2 && same_parameters(kept.parameters, p) && alpha_is(view, kept.alpha)) {
            copy_into(kept.shadow, target);
            timer.lap("kept plane", lap_bytes(int64_t(view.width) * view.height * 6));
            return;
        }
    }
    plane alpha = checked_alpha(view, p, bodies, timer);
    plane shadow = copy_of(alpha);
    shadow_from_alpha(shadow, p, bodies, avx2, timer);
    try {
        plane kept_shadow = copy_of(shadow);
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.alpha = std::move(alpha);
        kept.shadow = std::move(kept_shadow);
        kept.parameters = p;
        kept.avx2 = avx2;
    } catch (const std::bad_alloc&) {
        // Memory is short: nothing is kept, the plane made is still right.
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.alpha = plane();
        kept.shadow = plane();
    }
    target = std::move(shadow);
}

void shadow_artificial_run(image_access_argb32 view, const shadow_parameters& p, const shadow_artificial_bodies& bodies,
                           bool avx2)
{
    if (view.data == nullptr || view.width <= 0 || view.height <= 0)
        return;
    const int64_t pixels = int64_t(view.width) * view.height;
    profiling_timer timer("shadow_artificial", true, static_cast<uint64_t>(pixels) * 4);
    plane shadow = shadow_artificial_plane_run(view, p, bodies, avx2, timer);
    pixel_argb* const px = view.data;
    const uint8_t* const s = shadow.data;
    over_bands(shadow, [px, s, &bodies](size_t first, size_t n) { bodies.apply(px + first, s + first, n); });
    timer.lap("apply shadow to image", lap_bytes(pixels * 4));
}

const shadow_artificial_bodies& bodies_of(bool avx2)
{
    return avx2 ? shadow_artificial_bodies_avx2() : shadow_artificial_bodies_sse2();
}

void dispatch(image_access_argb32 view, float a, float b, float c, float d, float e)
{
    if (use_avx2())
        shadow_artificial_avx2(view, a, b, c, d, e);
    else
        shadow_artificial_sse2(view, a, b, c, d, e);
}

} // namespace

void shadow_artificial_sse2(image_access_argb32 view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_spread)
{
    shadow_artificial_run(view, {strength, shadow_blur, mask_blur, mask_offset, mask_spread},
                          shadow_artificial_bodies_sse2(), false);
}

void shadow_artificial_avx2(image_access_argb32 view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_spread)
{
    shadow_artificial_run(view, {strength, shadow_blur, mask_blur, mask_offset, mask_spread},
                          shadow_artificial_bodies_avx2(), true);
}

void shadow_artificial_plane_into(image_access_argb32 view, float strength, float shadow_blur, float mask_blur,
                                  float mask_offset, float mask_spread, bool avx2,
                                  image_unified<image_simple<1, unsigned char>>& target)
{
    if (!(strength > 0.f) || view.data == nullptr || view.width <= 0 || view.height <= 0) {
        target = plane();
        return;
    }
    profiling_timer timer("shadow_artificial_plane", false, static_cast<uint64_t>(view.width) * view.height * 4);
    kept_or_new_plane(view, {strength, shadow_blur, mask_blur, mask_offset, mask_spread}, bodies_of(avx2), avx2, timer,
                      target);
}

image_unified<image_simple<1, unsigned char>> shadow_artificial_plane(image_access_argb32 view, float strength,
                                                                      float shadow_blur, float mask_blur,
                                                                      float mask_offset, float mask_spread, bool avx2)
{
    plane made;
    shadow_artificial_plane_into(view, strength, shadow_blur, mask_blur, mask_offset, mask_spread, avx2, made);
    return made;
}

void shadow_artificial_apply(image_access_argb32 view, const image_unified<image_simple<1, unsigned char>>& shadow,
                             QRect rect, bool avx2)
{
    if (view.data == nullptr || view.row_gap != 0 || shadow.data == nullptr || shadow.width != view.width ||
        shadow.height != view.height)
        throw kiv::exception("ERROR: shadow_artificial_apply needs a plane of the view's size.");
    rect = rect.intersected(QRect(0, 0, view.width, view.height));
    if (rect.isEmpty())
        return;
    const shadow_artificial_bodies& bodies = bodies_of(avx2);
    pixel_argb* const px = view.data;
    const uint8_t* const s = shadow.data;
    const size_t w = static_cast<size_t>(view.width);
    image_threaded_process(rect, [px, s, w, &bodies](QRect band) {
        const size_t count = static_cast<size_t>(band.width());
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const size_t first = static_cast<size_t>(y) * w + static_cast<size_t>(band.left());
            bodies.apply(px + first, s + first, count);
        }
    });
}

template <>
void image_unified<image_simple<1, unsigned char>>::shadow_artificial(float, float, float, float, float)
{
    check_assertion(false, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
}

template <>
void image_unified<image_simple<3, unsigned char>>::shadow_artificial(float, float, float, float, float)
{
    check_assertion(false, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
}

// A strength that is not above 0 (NaN included) means no shadow.
template <>
void image_unified<image_simple<4, unsigned char>>::shadow_artificial(float a, float b, float c, float d, float e)
{
    if (!(a > 0.f))
        return;
    dispatch({reinterpret_cast<pixel_argb*>(data), width, height, 0}, a, b, c, d, e);
}

template <>
void image_unified<image_crossbreed>::shadow_artificial(float a, float b, float c, float d, float e)
{
    if (!(a > 0.f) || isNull())
        return;
    // Written in place through the read-only pointer: no detach from QImage copies.
    pixel_argb* first = reinterpret_cast<pixel_argb*>(const_cast<uchar*>(constBits()));
    dispatch({first, QImage::width(), QImage::height(), 0}, a, b, c, d, e);
}

template <>
void image_unified<image_freeimage>::shadow_artificial(float a, float b, float c, float d, float e)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (bytes_per_pixel() != 4)
        check_assertion(false, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
    if (!(a > 0.f))
        return;
    dispatch(to_image_access_argb32(), a, b, c, d, e);
}

} // namespace kiv
