// The engine's side of the composition: what the Save and Background panels,
// the settings and the main scene say (the inputs), handed to the composition
// steps (engine/compose.h); the output view's picture and the picture a save writes.
#include "engine/compose.h"
#include "engine/keying_engine.h"
#include <cmath>
#include <iostream>

save_size_panel keying_engine::save_size_state() const
{
    take_inputs();
    return inputs_.size;
}

// Gathers one record for the composition steps from fresh inputs and the engine's own state. The
// background and the working photo go in as pointers, so the record must be used while the engine
// lives and sees later changes to those images.
compose_state keying_engine::composition_state() const
{
    take_inputs();
    compose_state s;
    s.background_type = inputs_.background_type;
    s.size = inputs_.size;
    s.append_background_name = inputs_.append_background_name;
    s.fill_transparent_with_white = inputs_.fill_transparent_with_white;
    s.subject_box = subject_box;
    s.crop_rect = QRectF(crop_rect.x, crop_rect.y, crop_rect.width, crop_rect.height);
    s.background = &background;
    s.background_work_size = background_work ? QSize(background_work.width(), background_work.height()) : QSize();
    s.background_blur = inputs_.background_blur;
    // The width of the loaded photo, not of the turned working one; 0 stands for no photo.
    s.photo_width = photo ? photo.width() : 0;
    s.photo_scale = inputs_.photo_scale;
    s.photo_shift = inputs_.photo_shift;
    s.background_path = inputs_.background_path;
    s.working_photo = &photo_rotated;
    return s;
}

template <class T>
compose_result keying_engine::save_with_background(T& output, QString& name, const image_qt& composite)
{
    // The leading :: picks the free function of the same name; the state is built at the call, so
    // it holds the subject box of that moment.
    return ::save_with_background(output, name, composite, composition_state());
}

template <class T>
compose_result keying_engine::save_without_background(T& output, QString& name, const image_qt& composite)
{
    return ::save_without_background(output, name, composite, composition_state());
}

// The template bodies live in this source file, so each image type that other files use has to be
// instantiated here.
template compose_result keying_engine::save_with_background(image_qt&, QString&, const image_qt&);
template compose_result keying_engine::save_with_background(image_photo&, QString&, const image_qt&);
template compose_result keying_engine::save_without_background(image_qt&, QString&, const image_qt&);
template compose_result keying_engine::save_without_background(image_photo&, QString&, const image_qt&);

template <class T>
T keying_engine::center_image(T& image, int dx, int dy) const
{
    take_inputs();
    return ::center_image(image, dx, dy, canvas_colour(inputs_.background_type));
}

template <class T>
T keying_engine::add_border(T& image)
{
    const compose_state s = composition_state();
    const int b = ::border_size(subject_box, s.size);
    // A negative border size is taken as no border.
    return ::add_border(image, b < 0 ? 0 : b, s.background_type, s.fill_transparent_with_white);
}

template image_qt keying_engine::center_image(image_qt&, int, int) const;
template image_photo keying_engine::center_image(image_photo&, int, int) const;
template image_qt keying_engine::add_border(image_qt&);
template image_photo keying_engine::add_border(image_photo&);

int keying_engine::border_size(QRect box) const
{
    return ::border_size(box, save_size_state());
}

// Composes the preview into view_image. The name is a throwaway, as nothing is written to disk
// here, and a refused composition is only logged.
void keying_engine::compose_output_view()
{
    take_inputs();
    QString name;
    const compose_result r = inputs_.background_type == background_image
                                 ? save_with_background(view_image, name, preview)
                                 : save_without_background(view_image, name, preview);
    if (!r.ok)
        std::cerr << "output view: " << r.error.toStdString() << std::endl;
}

// The order matters: refresh at full size into a local target, measure the subject box exactly on
// the resulting key mask, then compose, since the composition reads that box.
compose_result keying_engine::compose_for_save(image_photo& output, QString& name)
{
    take_inputs();
    if (!photo)
        return {false, QString::fromUtf8(compose_error_no_photo)};
    const int W = photo_rotated.width(), H = photo_rotated.height();
    image_qt target(W, H, true);
    auto request = default_update_request();
    request->area = QRect(0, 0, W, H);
    request->target = &target;
    // The crop is kept in fractions but requested in whole pixels; std::round takes halves away
    // from zero, so 10.5 becomes 11.
    request->crop_x = std::round(crop_rect.x);
    request->crop_y = std::round(crop_rect.y);
    request->crop_width = std::round(crop_rect.width);
    request->crop_height = std::round(crop_rect.height);
    request->overlays = false;
    request->view_mode = 3;
    {
        // The refresh would end with a coarse measurement; the exact one below
        // gives the box the picture is cut to.
        subject_box_hold hold(*this);
        // While the hold stands, a fast border_shrink returns without measuring. The hold concerns
        // only fast runs, so it never blocks an exact one.
        update_images(std::move(request));
    }
    // Measured on the key mask this refresh made: a photo loaded without a
    // refresh (the folder batch steps so) must not be cut at the box of the
    // photo before it.
    border_shrink(false, true);
    const save_size_panel size = save_size_state();
    // border_shrink sets the extreme points to -1 before it searches, so -1 here tells that no
    // subject point was found. This only informs; the save goes on.
    if (size.mode != size_mode::keep_original && !size.use_crop_as_subject_box && subject_points[3].x == -1)
        qInfo("No subject found in '%s': the whole photo (or its crop) stands for the subject box.",
              qUtf8Printable(inputs_.photo_path));
    take_inputs();
    return inputs_.background_type == background_image ? save_with_background(output, name, target)
                                                            : save_without_background(output, name, target);
}

void keying_engine::reset_subject_box()
{
    // Set before measuring because border_shrink may return early, when the layers are unusable or
    // its gate refuses the run; the whole photo then stays as the box.
    if (photo_rotated)
        subject_box = QRect(0, 0, photo_rotated.width(), photo_rotated.height());
    border_shrink(false, false);
    update_images();
}
