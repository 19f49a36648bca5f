/*
 * Merges byte by byte in int arithmetic, also for the last 1 to 15 bytes of the SSE2 twin.
 */
#include "engine/layer_merge_kernels.h"
#include <algorithm>

void layer_merge_span_reference(const unsigned char* layer, unsigned char* mask, int count)
{
    for (int i = 0; i < count; ++i) {
        const int l = layer[i];
        // Without this test 127 would take 1 away, as 2 * 127 - 255 = -1.
        if (l != 127)
            mask[i] = static_cast<unsigned char>(std::clamp(mask[i] + 2 * l - 255, 0, 255));
    }
}
