/*
 * Runs the shared refresh steps as the SSE2 build.
 */
#include "engine/update_images.h"

void update_images_sse2(update_images_parameters& request)
{
    // Remembers the last background blur between calls, separately from the AVX2 build.
    static update_images_state state;
    run_update_images(request, state, keying_build::sse2);
}
