#pragma once
// The pixel steps of the output composition over the two output image types,
// the crossbreed (what the output view shows) and 32-bit FreeImage images
// (what is saved): cutting, centring, borders, flattening onto a colour, the
// Save panel's border size.
#include "kiv/image/image_unified.h"
#include <QRect>
#include <QString>
#include <cstddef>

using image_qt = kiv::image_unified<kiv::image_crossbreed>;
using image_photo = kiv::image_unified<kiv::image_freeimage>;

// The pixel type behind an output image type (image_crossbreed or image_freeimage).
template <class T>
struct impl_of;
template <class Impl>
struct impl_of<kiv::image_unified<Impl>> {
    using type = Impl;
};

// The main view's background modes.
enum background_mode : int { background_transparent = 0, background_white = 1, background_black = 2, background_image = 3 };

// Canvas of centring, Fill and other paddings: white, transparent, else opaque black.
kiv::pixel_argb canvas_colour(int background_type);
// Canvas of the border: black, white, or transparent (white while transparent
// pixels are whitened); any other mode black.
kiv::pixel_argb border_canvas_colour(int background_type, bool fill_transparent_with_white);

// The Save panel's output size mode.
enum class size_mode { keep_original, specific, keep_subject, center_subject };

// What the Save panel says about the output size, as its controls hold it.
struct save_size_panel {
    size_mode mode = size_mode::keep_original;
    QString x_text;
    QString y_text;
    bool fill = true; // "Fill" (else "Fit")
    QString padding_text;
    bool padding_percent = false;
    QString margin_text;
    bool margin_percent = false;
    bool use_crop_as_subject_box = false;

    // X and Y both read as integers above 0.
    bool size_given() const;
};

// The border in pixels around a subject box for the panel's size mode: the
// padding of "X:", the margin of "Keep size of subject", else 0. A percentage
// is of the side that X x Y constrains (X or Y), else of the box's longer side.
int border_size(QRect box, const save_size_panel& panel);
// The padding or margin that the mode uses is below 0.
bool border_negative(const save_size_panel& panel);

// The size of an image of aspect r (width / height) fitted into x by y.
QSize fit_size(double x, double y, double r);

// The composite as an output image: a deep copy, or a 32-bit FreeImage copy.
template <class T>
T output_from(const image_qt& composite);

// Puts the source's pixels in place of the output's without copying them (a
// crossbreed's move would copy its pixels).
inline void take(image_qt& output, image_qt&& source)
{
    static_cast<QImage&>(output).swap(static_cast<QImage&>(source));
    output.tags.swap(source.tags);
    output.is_jpeg = source.is_jpeg;
    output.is_tiff = source.is_tiff;
    output.is_raw = source.is_raw;
}
inline void take(image_photo& output, image_photo&& source) { output = std::move(source); }

// A new image of that size in one colour.
template <class T>
T make_canvas(int width, int height, kiv::pixel_argb colour);

// The image moved by (dx, dy) on a canvas of its size in the canvas colour;
// (0, 0) gives a copy.
template <class T>
T center_image(const T& image, int dx, int dy, kiv::pixel_argb canvas);

// The image inside a border of b >= 0 pixels on every side. In the
// transparent mode pixels are copied as they are; in the others each pixel is
// blended onto the canvas colour and keeps its alpha.
template <class T>
T add_border(const T& image, int b, int background_type, bool fill_transparent_with_white);

// Every pixel onto the colour: colour = floor((v * a + c * (255 - a)) / 255)
// (kept as it is when the colour's alpha is 0), alpha 255.
template <class T>
void flatten_onto(T& image, kiv::pixel_argb colour);

// The per-pixel steps on n pixels in place, as the whole-image steps and the
// banded composition run them: flattening onto a colour, whitening fully
// transparent pixels, and a border's blend onto its canvas colour (each
// channel floor((c * (255 - a) + v * a) / 255), the alpha kept).
void flatten_pixels(kiv::pixel_argb* p, std::size_t n, kiv::pixel_argb colour);
void whiten_pixels(kiv::pixel_argb* p, std::size_t n);
void blend_onto_canvas_pixels(kiv::pixel_argb* p, std::size_t n, kiv::pixel_argb canvas);

// Pixels of alpha 0 become 0x00FFFFFF (white, still transparent).
template <class T>
void whiten_transparent(T& image);

// Copies the source into the canvas at (dx, dy), clipped to the canvas.
template <class T>
void copy_into(T& canvas, const T& source, int dx, int dy);

// Width and height of either output type (0 for an empty image).
inline int width_of(const image_qt& img) { return img.isNull() ? 0 : img.width(); }
inline int height_of(const image_qt& img) { return img.isNull() ? 0 : img.height(); }
inline int width_of(const image_photo& img) { return img.get_bitmap() ? img.width() : 0; }
inline int height_of(const image_photo& img) { return img.get_bitmap() ? img.height() : 0; }
