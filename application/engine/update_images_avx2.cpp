// The AVX2 build of the refresh kernel: the shared steps with the AVX2 bodies.
// This unit holds nothing but the entry, so no shared code is compiled for AVX2.
#include "engine/update_images.h"

void update_images_avx2(update_images_parameters& request)
{
    static update_images_state state;
    run_update_images(request, state, keying_build::avx2);
}
