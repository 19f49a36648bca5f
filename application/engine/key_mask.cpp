/*
 * Gathers the engine's settings into a job, then runs it over a region of the photo. The tone
 * points become integer thresholds and two slopes once per job, so the pixel loops need no
 * division. Bands are split by rows and write separate output rows.
 */
#include "engine/key_mask.h"
#include "engine/keying_build.h"
#include "kiv/parallel/image_threaded_process.h"
#include "engine/keying_engine.h"

key_mask_tone make_key_mask_tone(const tone_curve_points& points)
{
    key_mask_tone t;
    t.white = static_cast<int>(255.0f * points.white);
    t.black = static_cast<int>(255.0f * points.black);
    // Truncates: white 1, black 0 and midrange 0.5 give mid 127, hence k1 = 127 / 127 and k2 = 128
    // / 128.
    t.mid = static_cast<int>(static_cast<float>(t.white - t.black) * points.midrange + static_cast<float>(t.black));
    const int low = t.mid - t.black;
    const int high = t.white - t.mid;
    t.k1 = 127.0f / static_cast<float>(low == 0 ? 1 : low);
    t.k2 = 128.0f / static_cast<float>(high == 0 ? 1 : high);
    return t;
}

key_mask_job make_key_mask_job(const keying_engine& engine, kiv::image_access_argb32 photo, unsigned char* out,
                               std::ptrdiff_t out_stride, int out_x, int out_y)
{
    key_mask_job job;
    job.photo = photo;
    job.out = out;
    job.out_stride = out_stride;
    job.out_x = out_x;
    job.out_y = out_y;
    job.key_color = engine.key_color;
    job.tone = make_key_mask_tone(engine.tone_curve());
    const crop_rectangle& crop = engine.crop_rect;
    job.crop = make_crop_window(crop.x, crop.y, crop.width, crop.height, engine.mask_shift_x, engine.mask_shift_y);
    return job;
}

void compute_key_mask(const key_mask_job& job, QRect region)
{
    // Clipping keeps the span bodies, which do no bounds checks, inside the photo.
    region = region.intersected(QRect(0, 0, job.photo.width, job.photo.height));
    if (region.isEmpty())
        return;
    const key_mask_span span = current_keying_build() == keying_build::avx2 ? key_mask_span_avx2 : key_mask_span_sse2;
    kiv::image_threaded_process(region, [&job, span](QRect band) {
        key_mask_rows(job, span, band.left(), band.right(), band.top(), band.bottom());
    });
}
