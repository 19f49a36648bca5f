#pragma once
// The tilt of a standing subject: how far the centre line between its left
// and right edges leans, measured on sampled rows of a key mask. Suits
// symmetrical subjects such as bottles.
#include "kiv/image/image_unified.h"
#include <QRect>
#include <vector>

using image_w8 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;

// Sorts the values and returns the mean of the middle half: with k = n / 4,
// the sum of elements k .. 3k - 1 divided by 2k (not a number below 4 values).
float median_average(std::vector<float> values);
// Sorts the values and returns element n / 2; throws std::out_of_range when empty.
float median(std::vector<float> values);

struct tilt_measurement {
    bool measured = false; // a sampled row held subject pixels
    float degrees = 0;     // the correction; 0 with fewer than four slopes
    int slopes = 0;
};

// Rows box.top() + 1, + 101, + 201, ... below min(box.bottom() - 1, last row)
// are sampled; in each, the columns from box.left() up to but not including
// min(box.right(), last column) that are not 0 give the centre
// (first + last) / 2. The slopes between consecutive centres (change of
// column per row) give atan of their middle-half mean, in degrees; a subject
// leaning right as it goes down gives a positive correction. With fewer than
// four slopes the middle half is empty and the correction is 0.
tilt_measurement measure_tilt(const image_w8& mask, QRect box);

// The box limited to a width x height image.
QRect clamp_box(QRect box, int width, int height);

// Where a box of an image turned by the angle (degrees, about the centre, as
// kiv::image_unified::rotated turns) lies in the image before the turn: the
// bounding box of its four corners, limited to the image. Angle 0 keeps it.
QRect box_before_rotation(QRect box, int width, int height, float angle);
