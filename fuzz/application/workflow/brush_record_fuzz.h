#pragma once
// The property of the brush record's reader, shared by the text and the
// bytes targets: a record read is written back and read again the same, with
// finite numbers and the crop's edges within a photo.
#include "support/fuzz_check.h"
#include "workflow/brush_record.h"
#include <cmath>

inline bool same_settings(const brush_settings& a, const brush_settings& b)
{
    return a.shrink_mask == b.shrink_mask && a.auto_optimize == b.auto_optimize &&
           a.mask_shift_x == b.mask_shift_x && a.mask_shift_y == b.mask_shift_y && a.crop_left == b.crop_left &&
           a.crop_right == b.crop_right && a.crop_top == b.crop_top && a.crop_bottom == b.crop_bottom &&
           a.photo_shift_x == b.photo_shift_x && a.photo_shift_y == b.photo_shift_y &&
           a.background_blur == b.background_blur && a.black == b.black && a.white == b.white &&
           a.midrange == b.midrange && a.photo_scale == b.photo_scale && a.background_path == b.background_path &&
           a.lut_path == b.lut_path && a.thumbnail_png == b.thumbnail_png;
}

inline void check_record(const kiv::packet& record)
{
    const brush_settings read = read_brush_record(record);
    for (float v : {read.black, read.white, read.midrange, read.photo_scale})
        FUZZ_CHECK(std::isfinite(v));
    FUZZ_CHECK(read.black >= 0 && read.black <= 1 && read.white >= 0 && read.white <= 1);
    FUZZ_CHECK(read.midrange >= 0 && read.midrange <= 1);

    // Written back (every part present, as the window writes it) and read again.
    brush_settings full = read;
    full.has_auto_optimize = full.has_crop = full.has_shift_and_blur = full.has_photo_scale = true;
    full.has_paths = full.has_thumbnail = full.has_polygons = true;
    if (full.polygon_json.empty())
        full.polygon_json = "[]";
    // A thumbnail or polygon text of exactly "end" reads as the end marker and
    // ends the record there; the window never writes one (a PNG, a JSON array).
    if (full.thumbnail_png != "end" && full.polygon_json != "end") {
        const std::string text = hex_encode(make_brush_record(full).serialize(false));
        const std::optional<kiv::packet> again = extract_brush_record(text);
        FUZZ_CHECK(again.has_value());
        const brush_settings reread = read_brush_record(*again);
        FUZZ_CHECK(same_settings(full, reread));
        FUZZ_CHECK(reread.polygon_json == full.polygon_json);
    }

    // The crop in a photo stays inside it; its arithmetic cannot overflow.
    const crop_rectangle c = record_crop(read, 640, 480);
    FUZZ_CHECK(c.x >= 0 && c.x <= 639 && c.y >= 0 && c.y <= 479);
    FUZZ_CHECK(c.x + c.width >= 0 && c.x + c.width <= 639 && c.y + c.height >= 0 && c.y + c.height <= 479);
    const crop_rectangle raw = record_crop(read, 0, 0);
    FUZZ_CHECK(record_crop_edge(raw.x + raw.width) == read.crop_right);
    FUZZ_CHECK(record_crop_edge(raw.y + raw.height) == read.crop_bottom);

    // The polygon text, whatever it holds, gives polygons with points.
    for (const polygon_item& p : polygons_from_json(read.polygon_json))
        FUZZ_CHECK(!p.points.empty());
}
