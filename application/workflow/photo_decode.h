#pragma once
// The photo loaders' shared steps: a photo from the recent images or the file,
// and the working copy the keying engine reads.
#include "engine/keying_members.h"
#include "workflow/recent_images.h"
#include <QString>

struct decoded_photo {
    keying_members::image_photo image; // 32 bits per pixel; empty when the file cannot be decoded
    file_stamp stamp;                  // the file as it was before decoding
    bool from_buffer = false;
};

// Takes the photo from the recent images or decodes the file (its
// tags read, turned upright by its orientation tag unless ignore_orientation).
decoded_photo recall_or_decode_photo(const recent_image_buffer& recent, const QString& path, bool ignore_orientation);

// The display's profile (sRGB when the display has none); the caller closes it.
void* display_profile();
