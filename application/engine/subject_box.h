#pragma once
// The subject's bounding box and extreme points: where the key mask, the
// brush layer and the stain layer together leave pixels visible. The border
// shrink measures them after every refresh, coarsely at once and exactly a
// moment later, and keeps the working photo turned by the rotation.
#include "kiv/image/image_unified.h"
#include "kiv/base/profiling_timer.h"
#include <QRect>
#include <QRectF>
#include <array>
#include <atomic>

using image_w8 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;
using image_photo = kiv::image_unified<kiv::image_freeimage>;

struct subject_search_result {
    bool found = false;
    QRect box; // inclusive corners; valid only when found
    // Leftmost, rightmost, topmost, bottommost subject pixel; -1 = not found.
    std::array<kiv::point_2d, 4> points{{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
};

// The three layers can be searched: the brush layer holds pixels, all three
// hold pixels and are of one size.
bool subject_layers_usable(const image_w8& key_mask, const image_w8& brush_layer, const image_w8& stain_mask);

// Searches the crop rectangle (x, y, width, height) of the layers in bands of
// rows. A pixel is subject when key + o(brush) + o(stain) > 0, o(v) = 0 for
// 127, else 2v - 255. The coarse search looks at every tenth row and column of
// each band (and not at the crop's right edge), the exact one at every pixel.
// The first pixel in scan order wins a tie.
subject_search_result search_subject(const image_w8& key_mask, const image_w8& brush_layer,
                                     const image_w8& stain_mask, const QRectF& crop, bool coarse);

// The pixels the exact search looks at (inclusive corners): the crop within a
// width x height layer, or the whole layer when the crop leaves nothing. It
// stands for the subject when none is found.
QRect searched_area(const QRectF& crop, int width, int height);

// The crop rectangle limited to the right and bottom edges of a width x height
// layer (only its width and height change).
QRectF clamp_crop_to(QRectF crop, int width, int height);

// The angle the working images are turned by: the dial's position in
// thousandths of a degree plus the measured correction, in single precision.
float working_rotation_angle(int dial_position, float correction);

// Makes the working photo and the working mask file from the loaded photo and
// the separately loaded mask, turned by the angle (bilinear or nearest);
// plain copies for an angle of 0. A mask that is not loaded gives an empty
// working mask file.
void rotate_working_images(const image_photo& photo, const image_photo& mask_photo, float angle, bool bilinear,
                           image_photo& photo_rotated, image_w8& mask_file);

// When the border shrink may run: one run at a time, and a run that is
// neither fast nor forced only 0.1 s or more after the last run ended. Times
// come from kiv::profiling_timer::now(), so tests can set the clock.
class border_shrink_gate {
public:
    // The one gate of the process.
    static border_shrink_gate& process();

    // Claims the gate for a run (true) or drops the call (false). The first
    // call of a gate sets the last-run time to its own time, so a first call
    // that is neither fast nor forced is dropped.
    bool try_begin(bool fast, bool force);
    // Ends the run: the last-run time becomes now.
    void end();
    bool busy() const { return busy_.load(); }

private:
    std::atomic<bool> busy_{false};
    bool started_ = false;
    kiv::profiling_timer::clock::time_point last_run_{};
};
