#pragma once
// The background picture as the composition blends the subject over it: the
// loaded background in 32 bits, converted into the working photo's colours
// and blurred five times with the "Blur: " fader's radius. The output view
// composes on every refresh and a folder batch on every photo, each time over
// the same background, so the last one made is kept (while memory allows) and
// handed out again while the picture is the same image state (its serial(), so
// a new load, copy or conversion makes it again; a caller that writes the
// picture's pixels in place must hand over a copy), its profile, the working
// photo's profile and the radius are the same. Naming the pixels by their
// serial instead of a digest of them spares a read of the whole picture on
// every composition.
#include "engine/compose_placement.h"
#include "kiv/base/system_memory.h"
#include <cstdint>
#include <functional>
#include <memory>

// The memory reading the keep is decided on: the machine's, read at each
// preparation, unless the caller gives one of its own.
using background_memory_probe = std::function<kiv::system_memory()>;

std::shared_ptr<const image_photo> prepared_background(const image_photo& loaded, const image_photo* working_photo,
                                                       int blur, const background_memory_probe& memory = {});

// Drops the kept one.
void release_prepared_background();

// How many have been made so far (for the tests that check the reuse).
std::uint64_t prepared_background_builds();
