/*
 * Merges a rectangle of the polygon or stain layer into a mask, in place. Both entry points narrow
 * the area to what the two images share and pass the block to merge_layer_block; an unallocated
 * image or a size mismatch gives an empty area, and the mask stays as it was.
 */
#include "engine/layer_merge.h"
#include "kiv/base/profiling_timer.h"
#include "engine/keying_engine.h"

namespace {

// The area within both images, which must be allocated and of one size.
QRect merge_area(const keying_members::image_w8& layer, const keying_members::image_w8& mask, QRect area)
{
    if (!layer.data || !mask.data || layer.width != mask.width || layer.height != mask.height)
        return QRect();
    return area.intersected(QRect(0, 0, mask.width, mask.height));
}

void merge(const keying_members::image_w8& layer, keying_members::image_w8& mask, QRect area)
{
    if (area.isEmpty())
        return;
    // One offset serves both images because merge_area admits only equal widths; merge itself
    // checks no bounds.
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(area.top()) * mask.width + area.left();
    merge_layer_block(layer.data + offset, layer.width, mask.data + offset, mask.width, area.width(), area.height());
}

uint64_t area_bytes(QRect area)
{
    return area.isEmpty() ? 0 : 2 * static_cast<uint64_t>(area.width()) * static_cast<uint64_t>(area.height());
}

} // namespace

void keying_engine::merge_polygon_mask(QRect area, image_w8& layer, image_w8& mask)
{
    // An area with a negative origin or a side under two pixels is dropped here, whereas the stain
    // merge clips it.
    if (area.left() < 0 || area.top() < 0 || area.width() < 2 || area.height() < 2)
        return;
    kiv::profiling_timer timer("void keying_engine::merge_polygon_mask(QRect, kiv::image_unified<kiv::image_simple<1>> &, "
                               "kiv::image_unified<kiv::image_simple<1>> &)",
                               false, area_bytes(area));
    // A layer of another size than the mask (a photo of another size) is not merged.
    merge(layer, mask, merge_area(layer, mask, area));
}

void keying_engine::merge_stain_mask(QRect area)
{
    kiv::profiling_timer timer("void keying_engine::merge_stain_mask(QRect)", false, area_bytes(area));
    merge(stain_mask, key_mask, merge_area(stain_mask, key_mask, area));
}
