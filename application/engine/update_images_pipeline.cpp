// The refresh pipeline: buffers sized to the photo, the mask steps, the edge
// steps, the blurred background, the desaturation table, the pixel pass of the
// view mode and the subject box, each timed.
#include "engine/key_mask.h"
#include "engine/layer_merge.h"
#include "engine/lut_desaturate.h"
#include "engine/pass_inputs.h"
#include "engine/pixel_passes.h"
#include "engine/refresh_records.h"
#include "engine/stain_removal.h"
#include "engine/update_images.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "kiv/ops/mask/blur_box.h"
#include "kiv/ops/mask/shrink_from_transparent.h"
#include "kiv/ops/shadow/shadow_artificial.h"
#include "engine/keying_engine.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace {

using image_w8 = keying_members::image_w8;
using image_qt = keying_members::image_qt;

int lap_bytes(uint64_t bytes)
{
    return bytes > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
}

uint64_t pixels(int width, int height)
{
    return width > 0 && height > 0 ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) : 0;
}

kiv::image_access_w8 view_of(image_w8* img)
{
    if (!img || !img->data)
        return {};
    return {img->data, img->width, img->height, 0};
}

// Replaces a layer of another size; returns whether it did.
bool fit_layer(image_w8* layer, int width, int height, bool neutral)
{
    if (!layer || (layer->width == width && layer->height == height))
        return false;
    *layer = image_w8(width, height, false);
    if (neutral && layer->data)
        layer->fill(kiv::pixel<1, unsigned char>{{127}});
    return true;
}

// Merges the part of a layer (photo coordinates) that lies in the region into
// a block that holds the region.
void merge_into_block(const image_w8* layer, const QRect& region, image_w8& block)
{
    if (!layer || !layer->data || layer->width < region.right() + 1 || layer->height < region.bottom() + 1)
        return;
    const unsigned char* first = layer->data + static_cast<std::ptrdiff_t>(region.top()) * layer->width + region.left();
    merge_layer_block(first, layer->width, block.data, block.width, region.width(), region.height());
}

// Copies the mask into the kept one, whose memory serves again while its size
// holds; no mask empties the kept one.
void keep_mask_copy(const image_w8* mask, image_w8& kept)
{
    if (!mask || !mask->data) {
        kept = image_w8();
        return;
    }
    if (kept.width != mask->width || kept.height != mask->height || !kept.data)
        kept = image_w8(mask->width, mask->height, false);
    if (kept.data)
        std::memcpy(kept.data, mask->data, mask->byte_count());
}

template <class Pass>
void run_pass(image_qt& target, const QRect& rect, Pass pass)
{
    if (rect.isEmpty())
        return;
    kiv::image_threaded_process<kiv::image_crossbreed>(target, rect, [&pass](image_qt&, QRect band) { pass(band); });
}

struct edge_amounts {
    int shrink = 0; // n: grows the transparent areas
    int blur = 0;   // b
};

edge_amounts read_edge_amounts(const keying_engine& win)
{
    edge_amounts e;
    e.blur = win.inputs().blur;
    const int enlarge = win.inputs().enlarge;
    e.shrink = win.inputs().blur_in ? enlarge + e.blur : enlarge;
    return e;
}

// The mask steps over the whole photo: the key mask is made anew everywhere,
// so both layers are merged everywhere too. The stains are searched from every
// pixel whatever the request's area, as a stroke's refresh must find the same
// verdicts; keep_searched keeps the mask the search read for that refresh.
void whole_mask_steps(keying_engine& win, update_images_parameters& p, kiv::profiling_timer& timer, edge_amounts edges,
                      bool keep_searched)
{
    const int kw = p.key_mask ? p.key_mask->width : 0;
    const int kh = p.key_mask ? p.key_mask->height : 0;
    const int bytes = lap_bytes(pixels(kw, kh));
    const QRect whole(0, 0, kw, kh);
    win.update_mask(p.area, p.photo, view_of(p.mask_file), view_of(p.key_mask), false);
    timer.lap("update_mask", bytes);
    win.update_polygons();
    timer.lap("update_polygons", bytes);
    if (p.polygon_layer && p.key_mask)
        win.merge_polygon_mask(whole, *p.polygon_layer, *p.key_mask);
    timer.lap("merge_polygon_mask", bytes);
    keep_mask_copy(keep_searched ? p.key_mask : nullptr, win.mask_before_stains);
    const bool neutral = win.remove_stains(QRect());
    timer.lap("remove_stains", bytes);
    if (!neutral) // a neutral layer merges to the same mask
        win.merge_stain_mask(whole);
    timer.lap("merge_stain_mask", bytes);
    if (!p.key_mask)
        return;
    if (edges.shrink > 0) {
        p.key_mask->shrink_from_transparent(edges.shrink);
        timer.lap("mask_shrink", bytes);
    }
    if (edges.blur > 0) {
        p.key_mask->blur_box(edges.blur, true, true);
        timer.lap("mask_blur", bytes);
    }
}

// A stroke's stain search. The search's groups are grown in the order of the
// whole photo's pixels and may reach across it, so no part of the photo gives
// the whole search's verdicts: it searches the whole mask kept from the last
// whole refresh (the stroke changed only the brush layer). The verdicts are
// combined over the layer's own, which tells where they changed without a
// copy of the layer or another pass over it. Returns whether the stain layer
// is neutral, and widens `changed` by the verdicts that changed.
bool stroke_stains(keying_engine& win, QRect& changed)
{
    if (win.stains_held() || !win.stain_removal_on())
        return win.remove_stains(QRect());
    QRect moved;
    const bool neutral = win.remove_stains(QRect(), win.mask_before_stains, moved);
    if (!moved.isEmpty())
        changed = changed.united(moved);
    return neutral;
}

// The mask steps of a stroke: only the brush layer changed within the stroke's
// area, so the finished mask changes only within the reach r of the shrink and
// blur around the area and around the stain verdicts that changed. The mask is
// made anew in a block reaching 2r around these (enough for exact shrunk and
// blurred values within r of them), both layers are merged there, and the
// block's part within r goes back into the key mask. Returns the part of the
// key mask that was renewed.
QRect stroke_mask_steps(keying_engine& win, update_images_parameters& p, kiv::profiling_timer& timer,
                        edge_amounts edges)
{
    const int w = p.key_mask->width;
    const int h = p.key_mask->height;
    const QRect whole(0, 0, w, h);
    QRect changed = p.area;
    const bool neutral = stroke_stains(win, changed);
    timer.lap("remove_stains", lap_bytes(pixels(w, h)));
    const int reach = std::max(edges.shrink, 0) + std::max(edges.blur, 0);
    const QRect renewed = changed.adjusted(-reach, -reach, reach, reach).intersected(whole);
    const QRect block_area = changed.adjusted(-2 * reach, -2 * reach, 2 * reach, 2 * reach).intersected(whole);
    const int bytes = lap_bytes(pixels(block_area.width(), block_area.height()));

    image_w8 block(block_area.width(), block_area.height(), false);
    compute_key_mask(make_key_mask_job(win, p.photo, block.data, block.width, block_area.left(), block_area.top()),
                     block_area);
    timer.lap("update_mask", bytes);
    win.update_polygons(); // the list is unchanged here: nothing to draw
    timer.lap("update_polygons", bytes);
    merge_into_block(p.polygon_layer, block_area, block);
    timer.lap("merge_polygon_mask", bytes);
    if (!neutral)
        merge_into_block(&win.stain_mask, block_area, block);
    timer.lap("merge_stain_mask", bytes);
    if (edges.shrink > 0) {
        block.shrink_from_transparent(edges.shrink);
        timer.lap("mask_shrink", bytes);
    }
    if (edges.blur > 0) {
        block.blur_box(edges.blur, true, true);
        timer.lap("mask_blur", bytes);
    }
    for (int y = renewed.top(); y <= renewed.bottom(); ++y)
        std::memcpy(p.key_mask->row(y) + renewed.left(),
                    block.row(y - block_area.top()) + (renewed.left() - block_area.left()),
                    static_cast<size_t>(renewed.width()));
    return renewed;
}

// Whether the request works on the engine's own key mask, layers and working photo.
bool on_own_images(const keying_engine& win, const update_images_parameters& p)
{
    if (p.key_mask != &win.key_mask || p.polygon_layer != &win.polygon_layer || p.stain_mask != &win.stain_mask ||
        p.brush_layer != &win.brush_layer)
        return false;
    const kiv::image_access<const kiv::pixel_argb> working = win.working_photo().pixels();
    return p.photo.data == working.data && p.photo.width == working.width && p.photo.height == working.height &&
           p.photo.row_gap == working.row_gap;
}

// The mask steps of a full refresh. A stroke's area on the engine's own images
// renews only the mask around it, and only while the rest of the mask was made
// from the inputs of now; anything else makes the whole mask. Returns the part
// of the mask that was made, and whether the rest was kept.
QRect mask_steps(keying_engine& win, update_images_parameters& p, kiv::profiling_timer& timer, edge_amounts edges,
                 bool layers_replaced, bool& rest_kept)
{
    const int W = p.photo.width, H = p.photo.height;
    const QRect whole(0, 0, W, H);
    // An empty crop means the whole photo; settled here, so that the stamp
    // holds the crop the mask is made with.
    if (win.crop_rect.width <= 0 || win.crop_rect.height <= 0)
        win.crop_rect = {0, 0, static_cast<double>(W), static_cast<double>(H)};
    const bool own = on_own_images(win, p) && pixels(W, H) > 0;
    const mask_stamp now = make_mask_stamp(win, edges.shrink, edges.blur);
    // With stain removal on, a stroke searches the mask its whole refresh kept.
    const bool stains_on = win.stain_removal_on();
    const image_w8& searched = win.mask_before_stains;
    const bool searched_kept = searched.data && searched.width == W && searched.height == H;
    rest_kept = own && !layers_replaced && p.area != whole && win.made_from.mask == now &&
                !win.polygons_need_drawing() && (!stains_on || searched_kept);
    if (rest_kept)
        return stroke_mask_steps(win, p, timer, edges);
    win.made_from.mask.reset(); // until the whole mask is done
    whole_mask_steps(win, p, timer, edges, own && stains_on);
    if (own) {
        mask_stamp made = now;
        made.polygon_drawing = win.polygon_drawings; // the steps may have drawn the polygons
        win.made_from.mask = made;
    }
    return whole;
}

void refresh_background(keying_engine& win, update_images_state& state, kiv::profiling_timer& timer)
{
    const int v = win.inputs().background_blur;
    if (v != state.last_background_blur || win.background_changed) {
        win.background_work = win.background;
        win.background_work.apply_icc_profile(win.background.get_icc_profile_transform());
        for (int i = 0; i < 5; ++i)
            win.background_work.blur_box(v, true, true);
        win.background_view = win.background_work.to_crossbreed();
        emit win.external_image_due(win.background_view, win.external_background);
    }
    state.last_background_blur = v;
    win.background_changed = false;
    timer.lap("update background");
}

void prepare_key_color(keying_engine& win, bool full)
{
    win.mask_shift_x = 0;
    win.mask_shift_y = 0;
    // The table belongs to the engine and remembers its key colour: another
    // engine or the other build may have built its own since.
    const size_t entries = size_t(1) << 24;
    if (!full || (win.key_color == win.desaturation_key && win.desaturation_table.size() == entries))
        return;
    win.desaturation_key = -999; // until the table is whole
    const kiv::lut_lattice_17& lattice =
        kiv::desaturation_lattice(win.key_color, win.lut_desaturate_red, win.lut_desaturate_green, win.lut_desaturate_blue);
    // Lattices the mask panel has not filled yet are all 0, and so is every
    // word interpolated from them: no lookups needed.
    if (std::all_of(lattice.begin(), lattice.end(), [](uint32_t w) { return w == 0; }))
        win.desaturation_table.assign(entries, 0);
    else
        kiv::build_desaturation_table(lattice, win.desaturation_table);
    win.desaturation_key = win.key_color;
}

shadow_settings read_shadow(const keying_engine& win)
{
    return win.inputs().shadow;
}

kiv::image_access_argb32 argb_view(image_qt& target)
{
    return {reinterpret_cast<kiv::pixel_argb*>(target.bits()), target.width(), target.height(), 0};
}

// Whether the kept shadow plane belongs to this picture and these options.
bool kept_plane_fits(const keying_engine& win, const image_qt& target, const shadow_settings& s)
{
    const image_w8& plane = win.shadow_plane;
    const shadow_settings& m = win.shadow_plane_options;
    return plane.data && plane.width == target.width() && plane.height == target.height() && m.on &&
           m.intensity == s.intensity && m.blur == s.blur && m.offset == s.offset;
}

// The composite picture of the area: the pass, the artificial shadow and the
// highlights. The shadow of the whole picture is made from the freshly
// composed pixels; a stroke's area gets the plane kept from the last whole
// picture, so that the rest, which already holds its shadow, is not darkened
// again. Returns the rectangle that was composed.
QRect composite_steps(keying_engine& win, update_images_parameters& p, const pass_inputs& in, QRect area, bool full,
                      keying_build build)
{
    image_qt& target = *p.target;
    const QRect whole(0, 0, target.width(), target.height());
    const shadow_settings shadow = read_shadow(win);
    const bool kept = p.target == &win.preview;
    const bool shade = full && shadow.on;
    if (shade && area != whole && !(kept && kept_plane_fits(win, target, shadow)))
        area = whole; // no plane for this picture: make the whole picture and its plane
    // The highlights go on each band while its rows are still in the cache:
    // right after the pass, or after the shadow's last step where there is a shadow.
    if (!shade) {
        run_pass(target, area, [&in, build](QRect band) {
            composite_pass(in, band, build);
            overlay_pass(in, band);
        });
        if (full && kept && win.shadow_plane.data) {
            win.shadow_plane = image_w8();
            win.shadow_plane_options = shadow_settings();
        }
        return area;
    }
    run_pass(target, area, [&in, build](QRect band) { composite_pass(in, band, build); });
    const bool avx2 = build == keying_build::avx2;
    const auto shade_and_highlight = [&](const image_w8& plane) {
        const kiv::image_access_argb32 view = argb_view(target);
        if (plane.data)
            kiv::shadow_artificial_apply(view, plane, QRect(), avx2); // refuses a plane of another size here, not in a band
        run_pass(target, area, [&](QRect band) {
            if (plane.data)
                kiv::shadow_artificial_apply(view, plane, band, avx2);
            overlay_pass(in, band);
        });
    };
    if (area == whole) {
        // The kept plane's memory is refilled in place: a refresh allocates no plane.
        image_w8 own_plane;
        image_w8& plane = kept ? win.shadow_plane : own_plane;
        if (kept)
            win.shadow_plane_options = shadow_settings(); // until the plane is made
        kiv::shadow_artificial_plane_into(argb_view(target), shadow.intensity, shadow.blur, 0.666f * shadow.blur,
                                          shadow.offset, 3.5f * shadow.offset, avx2, plane);
        if (kept)
            win.shadow_plane_options = shadow;
        shade_and_highlight(plane);
    } else {
        shade_and_highlight(win.shadow_plane);
    }
    return area;
}

// A full refresh runs every step. A picture of the working photo's size made
// on the engine's own layers counts too, although the preview has another
// size: a save while the view shows the background (whose preview is empty)
// must not lose the shadow or use a stale mask.
bool is_full_refresh(const keying_engine& win, const update_images_parameters& p, int W, int H)
{
    const int tw = p.target->width(), th = p.target->height();
    if (tw == win.preview.width() && th == win.preview.height())
        return true;
    return p.key_mask == &win.key_mask && tw == W && th == H && W > 0 && H > 0;
}

} // namespace

QRect clamp_refresh_area(const QRect& area, int width, int height)
{
    QRect r;
    if (area.isNull()) {
        r = QRect(QPoint(0, 0), QPoint(width - 1, height - 1));
    } else {
        const int x1 = std::max(area.left(), 0);
        const int y1 = std::max(area.top(), 0);
        const int w = std::min(area.right() - area.left() + 1, width - x1);
        const int h = std::min(area.bottom() - area.top() + 1, height - y1);
        r = QRect(QPoint(x1, y1), QPoint(x1 + w - 1, y1 + h - 1));
    }
    r = r.normalized();
    auto clamp_x = [width](int v) { return std::min(std::max(v, 0), width - 1); };
    auto clamp_y = [height](int v) { return std::min(std::max(v, 0), height - 1); };
    r = QRect(QPoint(clamp_x(r.left()), clamp_y(r.top())), QPoint(clamp_x(r.right()), clamp_y(r.bottom())));
    return r.normalized();
}

void run_update_images(update_images_parameters& p, update_images_state& state, keying_build build)
{
    keying_build_scope scope(build);
    keying_engine& win = *p.engine;
    emit win.refresh_begins();
    if (!p.target)
        return;
    const int W = p.photo.width;
    const int H = p.photo.height;
    const bool full = is_full_refresh(win, p, W, H);
    const uint64_t mask_file_pixels = p.mask_file ? pixels(p.mask_file->width, p.mask_file->height) : 0;
    kiv::profiling_timer timer("update_images", true, mask_file_pixels + 4 * pixels(W, H));

    if (!win.inputs().crop_on || p.crop_width <= 0 || p.crop_height <= 0) {
        p.crop_x = 0;
        p.crop_y = 0;
        p.crop_width = W;
        p.crop_height = H;
    }
    if (full)
        emit win.settings_due();
    p.area = clamp_refresh_area(p.area, W, H);

    if (p.target->width() != W || p.target->height() != H)
        *p.target = image_qt(W, H, false);
    const int tw = p.target->width();
    const int th = p.target->height();
    if (pixels(W, H) > 0 && pixels(tw, th) == 0)
        return; // the target could not be made (the out-of-memory box has been shown)
    bool replaced = fit_layer(p.brush_layer, tw, th, true);
    if (fit_layer(p.polygon_layer, tw, th, true)) {
        replaced = true;
        if (p.polygon_layer == &win.polygon_layer)
            win.polygon_layer_stale = true;
    }
    replaced = fit_layer(p.key_mask, tw, th, false) || replaced;
    replaced = fit_layer(p.stain_mask, tw, th, true) || replaced;
    timer.lap("init");

    const edge_amounts edges = read_edge_amounts(win);
    QRect pass_area = p.area;
    bool rest_kept = false;
    if (full) {
        if (win.inputs().auto_correct) {
            win.correct_rotation();
            timer.lap("correct_rotation", lap_bytes(4 * pixels(W, H)));
        }
        pass_area = mask_steps(win, p, timer, edges, replaced, rest_kept);
    }

    if (full && win.background)
        refresh_background(win, state, timer);
    prepare_key_color(win, full);

    const QRect whole_target(0, 0, tw, th);
    const pass_inputs in = gather_pass_inputs(win, p);
    // The preview outside a stroke's area is kept only while it was made
    // from the inputs of now, around a mask whose rest was kept too.
    std::optional<picture_stamp> picture;
    const bool own_preview = full && p.target == &win.preview;
    if (own_preview) {
        picture = make_picture_stamp(win, p.view_mode, in, read_shadow(win));
        if (!(rest_kept && win.made_from.picture == *picture))
            pass_area = whole_target;
        win.made_from.picture.reset(); // until the picture is done
    } else if (full) {
        pass_area = whole_target;
    }
    // A new preview goes to the external view too; other targets are no picture it shows.
    const auto preview_made = [&] {
        if (p.target == &win.preview)
            emit win.external_image_due(win.preview, win.external_image);
    };
    switch (p.view_mode) {
    case 0:
        if (pixels(W, H) > 0) {
            run_pass(*p.target, whole_target, [&in, build](QRect band) { photo_pass(in, band, build); });
            preview_made();
            break;
        }
        *p.target = image_qt();
        win.external_image = image_qt();
        break;
    case 1:
        run_pass(*p.target, pass_area, [&in](QRect band) { mask_pass(in, band); });
        preview_made();
        break;
    case 3:
    case 4:
        if (pixels(W, H) > 0) {
            composite_steps(win, p, in, pass_area, full, build);
            if (full)
                preview_made();
            break;
        }
        *p.target = image_qt();
        win.external_image = image_qt();
        break;
    default:
        *p.target = image_qt();
        win.external_image = image_qt();
        break;
    }
    if (own_preview)
        win.made_from.picture = picture;
    timer.lap("image calculation");

    if (full) {
        win.border_shrink(true, false);
        timer.lap("border shrink");
    }
    emit win.images_changed();
}
