#pragma once
// Merging a correction layer into a mask over a block of rows, on the workers,
// with the build of the running refresh.
#include <cstddef>

// Merges width x height bytes: row r of the layer at layer + r * layer_stride
// into row r of the mask at mask + r * mask_stride.
void merge_layer_block(const unsigned char* layer, std::ptrdiff_t layer_stride, unsigned char* mask,
                       std::ptrdiff_t mask_stride, int width, int height);
