#pragma once
#include "engine/keying_members.h"

// The automatic crop of a width x height photo: a fixed inset, on a 500 x 500
// grid from 51 to 447, grown by 5 pixels on each side; the whole photo when the
// inset would be less than 2 pixels wide or high.
crop_rectangle mask_shrink_rectangle(int width, int height);
