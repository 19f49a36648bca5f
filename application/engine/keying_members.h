#pragma once
// The keying engine's state: the working images, the correction layers, the
// tables and the crop, read and written by the refresh (engine/keying_engine*.cpp).
#include "engine/lut_desaturate.h"
#include "engine/lut_load.h"
#include "engine/lut_rgba_variable.h"
#include "engine/lut_words.h"
#include "engine/refresh_stamp.h"
#include "kiv/image/image_unified.h"
#include <QRect>
#include <array>
#include <cstdint>
#include <vector>

// The crop ("red") rectangle in working-photo pixels.
struct crop_rectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A point of a polygon item, as fractions of the working photo's width and height.
struct polygon_point {
    float x = 0;
    float y = 0;
};

// One item of the polygon list: 1 point is a region fill seed, 2 points the
// opposite corners of a rectangle, 3 or more a polygon. add paints 255
// (opaque), otherwise 0 (transparent).
struct polygon_item {
    std::vector<polygon_point> points;
    bool add = true;
};

// The tone curve of the key mask, as fractions of the black/white widget's track.
struct tone_curve_points {
    float black = 0.0f;
    float white = 1.0f;
    float midrange = 0.5f;
};

// The options of the artificial shadow as the refresh reads them.
struct shadow_settings {
    bool on = false;
    float intensity = 0.0f; // strength
    float blur = 0.0f;      // fraction of the longer side
    float offset = 0.0f;    // fraction of the longer side
};

// Read access to a photo the engine owns: its size, serial and pixels, the
// pixels through const pointers only. The engine changes what it shows only
// through its own operations, each of which leaves the photo a new serial;
// what the engine made from the photo is thus current while the serial is.
class photo_reader {
public:
    using image_photo = kiv::image_unified<kiv::image_freeimage>;
    explicit photo_reader(const image_photo& photo) : photo_(&photo) {}

    explicit operator bool() const { return bool(*photo_); }
    int width() const { return photo_->width(); }
    int height() const { return photo_->height(); }
    int bytes_per_pixel() const { return photo_->bytes_per_pixel(); }
    std::uint64_t serial() const { return photo_->serial(); }
    bool has_profile() const { return photo_->get_profile() != nullptr; }
    bool has_transform() const { return photo_->get_icc_profile_transform() != nullptr; }
    const unsigned char* row(int y) const { return photo_->data_row(y); }
    kiv::pixel_argb pixel(int x, int y) const { return photo_->get(x, y); }
    // The 32-bit pixels (empty for another depth).
    kiv::image_access<const kiv::pixel_argb> pixels() const;
    image_photo scaled_fast(int width, int height) const { return photo_->scaled_fast(width, height); }
    image_photo copy() const { return *photo_; } // a copy is a photo of its own, with its own serial

private:
    const image_photo* photo_;
};

inline kiv::image_access<const kiv::pixel_argb> photo_reader::pixels() const
{
    if (!*photo_ || photo_->bytes_per_pixel() != 4)
        return {};
    return {reinterpret_cast<const kiv::pixel_argb*>(photo_->data_row(0)), photo_->width(), photo_->height(), 0};
}

struct keying_members {
    using image_photo = kiv::image_unified<kiv::image_freeimage>;
    using image_w8 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
    using image_argb = kiv::image_unified<kiv::image_simple<4, unsigned char>>;
    using image_qt = kiv::image_unified<kiv::image_crossbreed>;

    crop_rectangle crop_rect;
    bool crop_placed = false; // set when the user or a brush file placed the crop
    int view_mode = 0;        // 0 photo, 1 mask, 2 background, 3 composite, 4 output

    image_photo photo;         // as loaded
    image_photo mask_photo;    // a separately loaded mask
    image_photo background;    // as loaded
    image_photo background_work; // colour-converted and blurred copy

    // 8-bit layers of the working photo's size; the last three are neutral at 127.
    image_w8 mask_file;
    image_w8 key_mask; // 0 transparent .. 255 opaque
    image_w8 brush_layer;
    image_w8 stain_mask;
    image_w8 polygon_layer;
    // Set whenever polygon_layer is refilled or replaced, so that the next
    // refresh draws the polygons into it again.
    bool polygon_layer_stale = true;
    // Counts the drawings of polygon_layer: a mask made before a drawing lacks it.
    std::uint64_t polygon_drawings = 0;
    // The key mask of the last whole refresh as the stain search read it (the
    // polygon layer merged, the stain layer not yet), kept while stain removal
    // is on: a stroke's refresh searches it again over the whole photo.
    image_w8 mask_before_stains;
    // What key_mask and preview were last made from over the whole photo; a
    // stroke's refresh keeps what lies outside its area only while these hold.
    refresh_stamps made_from;

    // The shadow plane of the last whole composite preview and its options; a
    // stroke's refresh applies it to the stroke's area only.
    image_w8 shadow_plane;
    shadow_settings shadow_plane_options;

    image_qt preview;        // the default refresh target
    image_qt external_image; // what the external preview window shows
    image_qt view_image;     // what the output view shows
    image_qt background_view;
    image_qt external_background;

    int mask_shift_x = 0;
    int mask_shift_y = 0;
    int key_color = 2; // 1 red, 2 green, any other value blue
    bool key_color_mode = true;
    bool lut_disabled = false;
    bool background_changed = true;

    kiv::lut_rgba_variable lut; // the colour look
    kiv::lut_words lut_full;    // its 2^24-word table
    std::uint64_t look_builds = 0; // counts the builds of lut_full
    kiv::lut_source lut_file;   // the look's file and its modification time when read
    image_argb icc_lut;         // 2^24 display colours plus one spare row
    // What the table was last built from (the transform's key) and the digest
    // of its words then: a new photo with the same profiles keeps the table.
    std::uint64_t icc_lut_transform_key = 0;
    std::uint64_t icc_lut_digest = 0;
    std::uint64_t icc_lut_builds = 0; // counts the writes of update_icc_lut
    // The identity table the saves put in icc_lut's place, kept between saves
    // (see identity_icc_scope); empty until the first save.
    image_argb icc_identity_lut;
    kiv::desaturation_words desaturation_table;
    int desaturation_key = -999; // the key colour desaturation_table was built for; -999 none
    // Filled from the resources when the mask panel is built.
    kiv::lut_lattice_17 lut_desaturate_red = kiv::lut_lattice_17(kiv::lut_lattice_17_size, 0);
    kiv::lut_lattice_17 lut_desaturate_green = kiv::lut_lattice_17(kiv::lut_lattice_17_size, 0);
    kiv::lut_lattice_17 lut_desaturate_blue = kiv::lut_lattice_17(kiv::lut_lattice_17_size, 0);

    std::vector<polygon_item> polygons;

    QRect subject_box;
    // Leftmost, rightmost, topmost, bottommost subject pixel; -1 = not found.
    std::array<kiv::point_2d, 4> subject_points{{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
    float rotation_correction = 0.0f; // degrees
    // The angle the working photo and mask file were last turned by (degrees).
    float working_rotation = 0.0f;
    bool working_bilinear = false; // and whether with interpolated pixels
    std::uint64_t working_serial = 0; // photo_rotated's serial as that turn left it
    // The loaded photo's and mask's serials that turn started from.
    std::uint64_t turned_photo_serial = 0, turned_mask_serial = 0;
    // While above 0, fast border shrinks leave the subject box alone (a save
    // composes with the exact box through its own refresh).
    int subject_box_holds = 0;

    // The rotation-corrected working copy all keying reads.
    photo_reader working_photo() const { return photo_reader(photo_rotated); }
    // Names the photo shown: a load, a step or a reset that replaces the
    // loaded photo gives a new one (a photo taken again from the recent images
    // is a copy with a serial of its own), while turning the working photo or
    // giving it the display's colours does not.
    std::uint64_t shown_photo_serial() const { return photo.serial(); }

protected:
    // Written only by the engine's operations: every write gives it a new
    // serial, by which the key mask and the turn tell that it changed.
    image_photo photo_rotated;
};

// Keeps the subject box through a refresh while it lives.
class subject_box_hold {
public:
    explicit subject_box_hold(keying_members& members) : members_(members) { ++members_.subject_box_holds; }
    ~subject_box_hold() { --members_.subject_box_holds; }
    subject_box_hold(const subject_box_hold&) = delete;
    subject_box_hold& operator=(const subject_box_hold&) = delete;

private:
    keying_members& members_;
};
