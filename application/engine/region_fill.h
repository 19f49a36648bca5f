#pragma once
// The region fill of a polygon item with a single point: from the seed it
// spreads along rows and into the rows above and below over the pixels whose
// key mask value is not the fill value, and writes the fill value into the key
// mask and the polygon layer.
#include "kiv/image/pixel.h"
#include <vector>

// key and layer are width x height, rows packed. work is the first-in-first-out
// work list, kept by the caller between fills and emptied by each fill.
void region_fill(unsigned char* key, unsigned char* layer, int width, int height, kiv::point_2d seed,
                 unsigned char value, std::vector<kiv::point_2d>& work);
