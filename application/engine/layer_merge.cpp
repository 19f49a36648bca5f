/*
 * Splits the block into bands of rows for the workers and runs a span kernel over each, changing
 * the mask in place. The kernel is picked once, before the split, so that all bands use the same
 * one.
 */
#include "engine/layer_merge.h"
#include "engine/keying_build.h"
#include "engine/layer_merge_kernels.h"
#include "kiv/parallel/image_threaded_process.h"
#include <algorithm>

void merge_layer_block(const unsigned char* layer, std::ptrdiff_t layer_stride, unsigned char* mask,
                       std::ptrdiff_t mask_stride, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const layer_merge_span span =
        current_keying_build() == keying_build::avx2 ? layer_merge_span_avx2 : layer_merge_span_sse2;
    // Rows of one band are contiguous when both strides equal the width: one span each band.
    const bool packed = layer_stride == width && mask_stride == width;
    kiv::image_threaded_process(QRect(0, 0, width, height), [=](QRect band) {
        if (packed) {
            const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(band.top()) * width;
            const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(band.height()) * width;
            // A span takes its count as an int, so a longer band goes in pieces: 2^31 bytes as two
            // of 2^30.
            for (std::ptrdiff_t done = 0; done < count;) {
                const int piece = static_cast<int>(std::min<std::ptrdiff_t>(count - done, 1 << 30));
                span(layer + first + done, mask + first + done, piece);
                done += piece;
            }
            return;
        }
        // With gaps between rows a span must stop at the width, or it would merge into the gap
        // bytes.
        for (int y = band.top(); y <= band.bottom(); ++y)
            span(layer + y * layer_stride, mask + y * mask_stride, width);
    });
}
