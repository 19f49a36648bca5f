// Stain and hole removal of the refresh: both searches on their own threads,
// their verdicts combined into the stain layer.
#include "engine/stain_removal.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/parallel/image_threaded_process.h"
#include "kiv/parallel/thread.h"
#include "engine/keying_engine.h"
#include <climits>
#include <mutex>

namespace {

using image_w8 = keying_members::image_w8;

// Does nothing for a layer without pixels, so callers need not check first.
void fill_neutral(image_w8& layer)
{
    if (layer.data && layer.width > 0 && layer.height > 0)
        layer.fill(kiv::pixel<1, unsigned char>{{stain_neutral}});
}

// Some size of at least 1, and the hole size a whole number.
bool sizes_ask_for_search(const keying_inputs& in)
{
    bool whole_number = false;
    // toInt gives 0 for text that is no number. For dust that merely means no size, but for holes
    // it turns off both searches: dust "3" with holes "x" asks for none.
    const int hole_size = in.holes_text.toInt(&whole_number);
    return whole_number && (in.dust_text.toInt() >= 1 || hole_size >= 1);
}

} // namespace

bool keying_engine::stain_removal_on() const
{
    take_inputs();
    return sizes_ask_for_search(inputs_);
}

bool keying_engine::stains_held() const
{
    // An empty std::function throws when called, so it is tested first.
    return pointer_dragging && pointer_dragging();
}

bool keying_engine::remove_stains(QRect area)
{
    return search_stains(area, key_mask, nullptr);
}

bool keying_engine::remove_stains(QRect area, const image_w8& mask, QRect& moved)
{
    // Cleared before the search because a held layer returns early, and the caller must then see
    // that nothing moved.
    moved = QRect();
    return search_stains(area, mask, &moved);
}

// Without `moved` the new verdicts replace the layer's; with it they are combined over them and
// the changed box is reported. True is returned only where the layer was filled with the neutral
// value.
bool keying_engine::search_stains(QRect area, const image_w8& mask, QRect* moved)
{
    // While the user drags over the view the verdicts stay as they were.
    if (stains_held())
        return false;
    take_inputs();
    const int W = photo_rotated.width(), H = photo_rotated.height();
    const QRect whole(0, 0, W, H);
    if (stain_mask.width != W || stain_mask.height != H) {
        stain_mask = image_w8(W, H, false);
        // A new layer needs neutral content at once, as combining over it builds on what it holds.
        fill_neutral(stain_mask);
        if (moved)
            *moved = whole;
    }
    const int dust_size = inputs_.dust_text.toInt();
    const int hole_size = inputs_.holes_text.toInt();
    // stain_search receives bare pointers with a single W and H, so both layers must have exactly
    // the working photo's size.
    const bool layers_fit = mask.data && mask.width == W && mask.height == H && brush_layer.data &&
                            brush_layer.width == W && brush_layer.height == H;
    if (!sizes_ask_for_search(inputs_) || !layers_fit || W <= 0 || H <= 0) {
        fill_neutral(stain_mask);
        if (moved)
            *moved = whole;
        return true;
    }
    kiv::profiling_timer timer("remove_stains", true);
    timer.lap("init");

    // Static, so all engines share these buffers and two searches must not run at the same time.
    static image_w8 dust; // the dust search's verdicts, kept between calls
    if (dust.width != W || dust.height != H)
        dust = image_w8(W, H, false);
    // The hole search's verdicts where they are combined over the layer's own.
    static image_w8 holes_apart;
    if (moved && (holes_apart.width != W || holes_apart.height != H))
        holes_apart = image_w8(W, H, false);

    // An area without width or height means the whole photo. This is tested before clipping, so an
    // area lying wholly outside the photo is not widened to all of it.
    if (area.width() == 0 || area.height() == 0)
        area = whole;
    area = area.intersected(whole);
    const stain_source source{mask.data, brush_layer.data, W, H};
    // With `moved`, the holes go to their own buffer, since writing into the layer would destroy
    // the verdicts to compare with.
    uint8_t* holes_out = moved ? holes_apart.data : stain_mask.data;
    uint8_t* dust_out = dust.data;
    {
        // The searches write to separate buffers and need no lock between them. Combining needs
        // both results, hence the block that ends before it.
        kiv::thread_wait holes([&](kiv::thread&) { stain_search(source, holes_out, area, hole_size, stain_kind::holes); });
        kiv::thread_wait specks([&](kiv::thread&) { stain_search(source, dust_out, area, dust_size, stain_kind::dust); });
    }
    const uint64_t pixels = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
    timer.lap("searching for stains in both areas in parallel", pixels * 2 > INT_MAX ? INT_MAX : static_cast<int>(pixels * 2));

    if (!moved) {
        kiv::image_threaded_process(whole, [holes_out, dust_out, W](QRect band) {
            // Bands are treated as full rows: with W 1000, a band at row 64 of height 32 starts at
            // 64000 and covers 32000 pixels.
            const size_t first = static_cast<size_t>(band.top()) * static_cast<size_t>(W);
            const size_t count = static_cast<size_t>(band.height()) * static_cast<size_t>(W);
            combine_stain_verdicts(holes_out + first, dust_out + first, count);
        });
        return false;
    }
    // Over the layer's verdicts, noting where they changed, band by band.
    std::mutex bands_done;
    QRect changed;
    uint8_t* stain = stain_mask.data;
    kiv::image_threaded_process(whole, [&](QRect band) {
        const QRect box = combine_stain_verdicts_over(stain, holes_out, dust_out, W, band.top(), band.height());
        if (box.isEmpty())
            return;
        // Bands write separate rows of the layer; only the shared box needs the lock, and
        // unchanged bands skip it.
        const std::lock_guard<std::mutex> lock(bands_done);
        changed |= box;
    });
    *moved = changed;
    return false;
}
