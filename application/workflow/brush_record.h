#pragma once
// The brush settings record kept in a brush file's "Description" tag, its
// hexadecimal text, and the names of brush files and strip thumbnails. Pure
// functions over bytes and values; the photo workflow gathers and applies the
// values (workflow/photo_brush.cpp).
#include "engine/keying_members.h"
#include "kiv/base/packet.h"
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <string>
#include <vector>

// Two upper-case hexadecimal digits per byte, high digit first.
std::string hex_encode(const std::string& bytes);
// Lower-case letters count as upper-case; a trailing odd digit is ignored.
// Unchecked: callers that need a sound record use extract_brush_record.
std::string hex_decode(std::string text);

// The brush file of a photo: the photo path up to and including the last "."
// of its file name, then "brush". A file name without "." gets ".brush"
// appended, so the brush file always lies beside the photo.
QString brush_file_path(const QString& photo_path);
// The key of a photo's strip thumbnail: its path without the extension of its
// file name (the whole path when the file name has none).
QString thumbnail_key(const QString& path);

// A strip thumbnail as the PNG bytes a record keeps; empty for a null image.
std::string png_bytes(const QImage& image);

// FNV-1a hashes that tell whether what a brush file would keep changed:
// continued from `hash` over a layer's width, height and bytes (eight at a
// time), or over bytes.
constexpr uint64_t hash_start = 1469598103934665603ull;
uint64_t hash_layer(uint64_t hash, const keying_members::image_w8& layer);
uint64_t hash_bytes(uint64_t hash, const std::string& bytes);

// Paths travel as UTF-16 code units, little-endian, no terminator.
std::string utf16le_bytes(const QString& text);
QString from_utf16le(const std::string& bytes);

// The polygon list as the record's JSON text and back. Reading skips entries
// that are not objects and points that are not pairs of reals; a polygon
// without points is dropped.
std::string polygons_to_json(const std::vector<polygon_item>& polygons);
std::vector<polygon_item> polygons_from_json(const std::string& text);

// The values of one record. Reading fills the optional parts only where the
// record is long enough to hold them (records of earlier versions are shorter).
struct brush_settings {
    bool shrink_mask = false;
    bool auto_optimize = false;
    bool has_auto_optimize = true;
    int mask_shift_x = 0;
    int mask_shift_y = 0;
    bool has_crop = true;
    int crop_left = 0;
    int crop_right = 0;
    int crop_top = 0;
    int crop_bottom = 0;
    bool has_shift_and_blur = true;
    int photo_shift_x = 0;
    int photo_shift_y = 0;
    int background_blur = 0;
    float black = 0.0f;
    float white = 1.0f;
    float midrange = 0.5f;
    bool has_photo_scale = true;
    float photo_scale = 1.0f;
    bool has_paths = true;
    QString background_path;
    QString lut_path;
    bool has_thumbnail = true;
    std::string thumbnail_png;
    bool has_polygons = true;
    std::string polygon_json = "[]";
};

// The record: marker "B", the two boxes, nine int32, four floats, five strings
// ending in "end".
kiv::packet make_brush_record(const brush_settings& settings);
// Reads a record by position; shorter lists leave their parts unset (has_*).
// Numbers that are not finite give the untouched brush's value; black, white
// and midrange are kept within 0..1.
brush_settings read_brush_record(const kiv::packet& record);

// The crop rectangle a record holds, its edges taken as doubles (a record may
// hold any 32-bit values; right - left overflows an int) and, for a photo of
// width x height, kept within its pixels 0..width - 1 and 0..height - 1.
crop_rectangle record_crop(const brush_settings& settings, int width, int height);
// A crop edge for the record: truncated toward zero and held to the int range.
int record_crop_edge(double edge);

// Finds the record in a "Description" text: from the first "0142" to an end
// marker "656E64" after it on a byte boundary, whose bytes form a sound record
// (every record in order, every length inside the data, the last string
// "end"). A marker that occurs inside the data is passed over; a damaged or
// foreign text gives no record.
std::optional<kiv::packet> extract_brush_record(const std::string& text);

// The strip thumbnail's bound for a subject of w x h pixels: 50 high up to an
// aspect of 1.5, else 75 wide.
QSize brush_thumbnail_bound(int w, int h);

// Whether the copy of the brush layer that belongs to a saved image
// (brush_file_path(output_image)) may be written: never onto the current
// photo's own brush file, nor onto the brush file of another picture of the
// same name in that folder (IMG_1.png saved beside IMG_1.jpg).
bool brush_copy_allowed(const QString& output_image, const QString& current_photo);
