// The refresh entry: completes the request, keeps the crop's aspect ratio,
// runs the kernel of the machine's build, and tells the output view and the
// strip thumbnail to follow.
#include "engine/update_images.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "kiv/simd/cpu_features.h"
#include "engine/keying_engine.h"
#include <QSize>
#include <algorithm>

std::unique_ptr<update_images_parameters> keying_engine::default_update_request()
{
    auto r = std::make_unique<update_images_parameters>();
    r->area = QRect();
    r->engine = this;
    r->photo = photo_rotated.to_image_access_argb32();
    r->mask_file = &mask_file;
    r->stain_mask = &stain_mask;
    r->key_mask = &key_mask;
    r->brush_layer = &brush_layer;
    r->polygon_layer = &polygon_layer;
    r->target = &preview;
    r->crop_x = crop_rect.x;
    r->crop_y = crop_rect.y;
    r->crop_width = crop_rect.width;
    r->crop_height = crop_rect.height;
    r->overlays = true;
    r->view_mode = view_mode;
    return r;
}

void apply_aspect_lock(crop_rectangle& c, update_images_parameters& r, float a, float b, int W, int H)
{
    const int photo_width = r.photo.width;
    if (r.crop_y + r.crop_height >= H)
        r.crop_height = H - 1 - r.crop_y;
    if (c.y < 0) {
        c.height += c.y;
        c.y = 0;
    }
    c.width = c.height * a / b;
    r.crop_width = a * r.crop_height / b;
    // A box past the right edge moves left, as far as the photo allows.
    if (c.x + c.width > W)
        c.x = std::max(0.0, W - c.width);
    if (r.crop_x + r.crop_width > photo_width)
        r.crop_x = std::max(0.0, photo_width - r.crop_width);
    if (c.x < 0) {
        c.width += c.x;
        c.x = 0;
    }
    if (r.crop_x < 0) {
        r.crop_width += r.crop_x;
        r.crop_x = 0;
    }
    if (c.width > W) {
        c.width = W;
        c.height = b * static_cast<float>(W) / a;
    }
}

QSize strip_thumbnail_size(int width, int height)
{
    const double r = static_cast<double>(width) / static_cast<double>(height);
    if (r > 1.5)
        return QSize(75, static_cast<int>(75 / r));
    return QSize(static_cast<int>(r * 50), 50);
}

void keying_engine::update_images(std::unique_ptr<update_images_parameters> request)
{
    take_inputs();
    if (!request)
        request = default_update_request();
    if (view_mode == 4)
        request->overlays = false;
    if (!photo) {
        if (request->target)
            *request->target = image_qt();
        // Without a photo no view shows one: the output view's picture goes
        // back to the blank of a window that never composed one, and the
        // external view's copy goes, or both would go on showing the photo
        // before (a refused file leaves no photo).
        view_image = image_qt(100, 100, kiv::pixel_argb(0xff000000));
        external_image = image_qt();
        if (view_mode == 4)
            emit output_view_composed();
        emit images_changed();
        return;
    }
    if (view_image.isNull())
        view_image = image_qt(100, 100, kiv::pixel_argb(0xff000000));

    const int W = photo_rotated.width();
    const int H = photo_rotated.height();
    if (inputs_.crop_on && inputs_.aspect_lock) {
        const float a = inputs_.aspect_numerator;
        const float b = inputs_.aspect_denominator;
        if (a > 0 && b > 0)
            apply_aspect_lock(crop_rect, *request, a, b, W, H);
    }
    if (!inputs_.crop_on)
        crop_rect = {0, 0, static_cast<double>(W), static_cast<double>(H)};

    // A save or a thumbnail refreshes into a picture of its own: the preview,
    // and the strip thumbnail that follows it, stay as they are.
    const bool into_preview = request->target == &preview;
    if (kiv::use_avx2())
        update_images_avx2(*request);
    else
        update_images_sse2(*request);

    if (view_mode == 4) {
        compose_output_view();
        emit output_view_composed();
    }
    if (into_preview)
        emit preview_refreshed();
}
