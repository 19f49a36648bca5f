#pragma once
// The pixel passes of the view modes, run by the refresh in bands of rows on
// the workers: each call handles the rows of its band, reads the request record
// and writes the record's target.
#include "engine/keying_build.h"
#include <QRect>

struct update_images_parameters;

// Every column of the target: the photo through the colour look and the display table.
void photo_pass(update_images_parameters& request, QRect band, keying_build build);
// The band's columns of the refresh area.
void mask_pass(update_images_parameters& request, QRect band);
void composite_pass(update_images_parameters& request, QRect band);
void overlay_pass(update_images_parameters& request, QRect band);
