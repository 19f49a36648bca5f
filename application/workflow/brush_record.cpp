/*
 * Turns a photo's brush settings into a packet and back, finds such a packet as hex digits within
 * a longer text, and derives the file names, thumbnail bounds and hashes used along with it.
 * Writer and reader share a fixed order in each typed list, so a value is known only by its index,
 * and the reader's has_ flags tell which parts a shorter list held. For extraction the digits are
 * decoded, the layout walk finds where a record ends, and only then is a packet built from those
 * bytes. The hash functions chain, each taking the hash so far.
 */
#include "workflow/brush_record.h"
#include "kiv/base/exception.h"
#include "kiv/base/json.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

// Upper case matters: extract_brush_record() searches for the end marker exactly as written here,
// "end" being 656E64.
std::string hex_encode(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Does not check its input, so callers pass hex digits only; an odd last digit is dropped. The
// text is taken by value because it is put in upper case in place.
std::string hex_decode(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // '9' has code 57, so codes below 58 are digits; 'A' is 65 and gives 10. "4A" thus becomes 16
    // * 4 + 10 = 74.
    auto v = [](unsigned char c) { return c < 58 ? c - 48 : c - 55; };
    std::string out(text.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>((16 * v(text[2 * i]) + v(text[2 * i + 1])) & 255);
    return out;
}

namespace {

// Index of the extension dot in the file name part of a path, or -1.
int extension_dot(const QString& path)
{
    // A dot in a folder name does not count: in "/a.b/photo" the last slash comes after the dot,
    // so there is no extension. With neither dot nor slash both are -1, which also gives -1.
    const int dot = path.lastIndexOf('.');
    const int slash = path.lastIndexOf('/');
    return dot > slash ? dot : -1;
}

} // namespace

// "a/photo.jpg" gives "a/photo.brush". Pictures that differ only in their extension share one
// brush file, which is why brush_copy_allowed() looks for such neighbours.
QString brush_file_path(const QString& photo_path)
{
    const int dot = extension_dot(photo_path);
    if (dot < 0)
        return photo_path + QStringLiteral(".brush");
    return photo_path.left(dot + 1) + QStringLiteral("brush");
}

QString thumbnail_key(const QString& path)
{
    const int dot = extension_dot(path);
    return dot < 0 ? path : path.left(dot);
}

std::string png_bytes(const QImage& image)
{
    if (image.isNull())
        return std::string();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", -1);
    return png.toStdString();
}

// The low byte goes first whatever the machine's byte order: "A" becomes 41 00. A character
// outside the basic plane passes as its two surrogates.
std::string utf16le_bytes(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()) * 2);
    for (QChar c : text) {
        const ushort u = c.unicode();
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

QString from_utf16le(const std::string& bytes)
{
    QString out;
    out.reserve(static_cast<int>(bytes.size() / 2));
    // The bound i + 1 leaves out a lone last byte instead of reading past the end.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const ushort u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.append(QChar(u));
    }
    return out;
}

// Writes a list of objects, each with "white" and a list of [x, y] pairs. corrections_signature()
// hashes this text, so a change to its layout changes the signatures too.
std::string polygons_to_json(const std::vector<polygon_item>& polygons)
{
    kiv::json::value list = kiv::json::value::array();
    for (const polygon_item& polygon : polygons) {
        kiv::json::value entry = kiv::json::value::object();
        entry.members.emplace_back("white", kiv::json::value::of_boolean(polygon.add));
        kiv::json::value points = kiv::json::value::array();
        for (const polygon_point& p : polygon.points) {
            kiv::json::value pair = kiv::json::value::array();
            pair.elements.push_back(kiv::json::value::of_real(p.x));
            pair.elements.push_back(kiv::json::value::of_real(p.y));
            points.elements.push_back(std::move(pair));
        }
        entry.members.emplace_back("points", std::move(points));
        list.elements.push_back(std::move(entry));
    }
    return list.to_json(true, 0, "%f");
}

// Takes what it can use: text that is no array gives no polygons, malformed entries and points are
// skipped one by one, and a polygon left without points is dropped. A missing "white" reads as
// false.
std::vector<polygon_item> polygons_from_json(const std::string& text)
{
    std::vector<polygon_item> out;
    const kiv::json::value list = kiv::json::interpret(text);
    if (list.type != kiv::json::type_array)
        return out;
    auto member = [](const kiv::json::value& object, const char* name) -> const kiv::json::value* {
        for (const kiv::json::member& m : object.members)
            if (m.first == name)
                return &m.second;
        return nullptr;
    };
    for (const kiv::json::value& entry : list.elements) {
        if (entry.type != kiv::json::type_object)
            continue;
        polygon_item polygon;
        const kiv::json::value* white = member(entry, "white");
        polygon.add = white && white->type == kiv::json::type_boolean && white->boolean;
        const kiv::json::value* points = member(entry, "points");
        if (points && points->type == kiv::json::type_array) {
            for (const kiv::json::value& p : points->elements) {
                if (p.type != kiv::json::type_array || p.elements.size() < 2 ||
                    p.elements[0].type != kiv::json::type_real || p.elements[1].type != kiv::json::type_real)
                    continue;
                polygon.points.push_back(
                    {static_cast<float>(p.elements[0].real), static_cast<float>(p.elements[1].real)});
            }
        }
        if (!polygon.points.empty())
            out.push_back(std::move(polygon));
    }
    return out;
}

kiv::packet make_brush_record(const brush_settings& s)
{
    kiv::packet p;
    // 66 is 0x42. extract_brush_record() finds a record by the digits 0142, type tag 1 followed by
    // this byte, so it must stay the first value.
    p.int8_values.push_back(66);
    // read_brush_record() reads these lists by index and judges by their length what is present,
    // so a new number can only go at the end of its list.
    p.uint8_values = {static_cast<uint8_t>(s.shrink_mask ? 1 : 0), static_cast<uint8_t>(s.auto_optimize ? 1 : 0)};
    p.int32_values = {s.mask_shift_x, s.mask_shift_y,  s.crop_left,     s.crop_right,     s.crop_top,
                      s.crop_bottom,  s.photo_shift_x, s.photo_shift_y, s.background_blur};
    p.float_values = {s.black, s.white, s.midrange, s.photo_scale};
    // "end" must stay the last string: the layout walk takes it for the end of the record, and the
    // reader counts it in its length tests.
    p.string_values = {utf16le_bytes(s.background_path), utf16le_bytes(s.lut_path), s.thumbnail_png, s.polygon_json,
                       "end"};
    return p;
}

brush_settings read_brush_record(const kiv::packet& r)
{
    // Starts from the defaults, so whatever the record lacks keeps its default value.
    brush_settings s;
    const auto& u8 = r.uint8_values;
    s.shrink_mask = !u8.empty() && u8[0] != 0;
    s.has_auto_optimize = u8.size() >= 2;
    s.auto_optimize = s.has_auto_optimize && u8[1] != 0;

    const auto& i32 = r.int32_values;
    if (i32.size() >= 1)
        s.mask_shift_x = i32[0];
    if (i32.size() >= 2)
        s.mask_shift_y = i32[1];
    // The crop is taken whole or not at all: four edges at indices 2 to 5 need six values. Shift
    // and blur likewise need all nine.
    s.has_crop = i32.size() >= 6;
    if (s.has_crop) {
        s.crop_left = i32[2];
        s.crop_right = i32[3];
        s.crop_top = i32[4];
        s.crop_bottom = i32[5];
    }
    s.has_shift_and_blur = i32.size() >= 9;
    if (s.has_shift_and_blur) {
        s.photo_shift_x = i32[6];
        s.photo_shift_y = i32[7];
        s.background_blur = i32[8];
    }

    // A number that is not finite is refused and the untouched brush's value
    // stands; the tone curve's points are fractions of the track.
    const auto& f = r.float_values;
    const brush_settings untouched;
    // 1.7 becomes 1 and -0.2 becomes 0, while a missing or NaN value takes the fallback. The
    // finite test must come first, because clamping would let NaN through.
    auto fraction = [&f](size_t i, float fallback) {
        return i < f.size() && std::isfinite(f[i]) ? std::clamp(f[i], 0.0f, 1.0f) : fallback;
    };
    s.black = fraction(0, untouched.black);
    s.white = fraction(1, untouched.white);
    s.midrange = fraction(2, untouched.midrange);
    s.has_photo_scale = f.size() >= 4;
    if (s.has_photo_scale && std::isfinite(f[3]))
        s.photo_scale = f[3];

    const auto& str = r.string_values;
    // The lengths include the closing "end": two paths need three strings, the thumbnail four and
    // the polygons five.
    s.has_paths = str.size() >= 3;
    if (s.has_paths) {
        s.background_path = from_utf16le(str[0]);
        s.lut_path = from_utf16le(str[1]);
    }
    s.has_thumbnail = str.size() >= 4;
    if (s.has_thumbnail)
        s.thumbnail_png = str[2];
    s.has_polygons = str.size() >= 5;
    s.polygon_json = s.has_polygons ? str[3] : std::string();
    return s;
}

// With a known picture size the edges are held to its pixels: at width 4000 a right edge of 4000
// becomes 3999, and with left at 100 the crop is 3899 wide. Without one they pass unclamped. The
// differences are taken in double, so edges far apart cannot overflow an int.
crop_rectangle record_crop(const brush_settings& s, int width, int height)
{
    double left = s.crop_left, right = s.crop_right, top = s.crop_top, bottom = s.crop_bottom;
    if (width > 0 && height > 0) {
        auto inside = [](double v, int size) { return std::clamp(v, 0.0, static_cast<double>(size - 1)); };
        left = inside(left, width);
        right = inside(right, width);
        top = inside(top, height);
        bottom = inside(bottom, height);
    }
    return {left, top, right - left, bottom - top};
}

int record_crop_edge(double edge)
{
    // NaN is handled apart because the clamp below would pass it on. Clamping comes before the
    // cast, as converting a double outside int's range is undefined; -3.7 becomes -3.
    if (std::isnan(edge))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(edge, -2147483648.0, 2147483647.0)));
}

namespace {

// Walks the records of a serialised packet once, as its writer lays them out:
// lists in type order, each either as single records or as one block, strings
// last. Calls `at_end(length)` at every point where the records so far are
// known and whole and the last one is the string "end", so bytes[0, length)
// would be a sound record; a true answer stops the walk. Junk read as records
// stops it at once.
template <class At_end>
void walk_record_layout(const std::string& bytes, At_end at_end)
{
    // Bytes per value, indexed by type. Strings, type 11, are not in it, as each carries its own
    // length.
    static const int sizes[11] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    size_t pos = 0;
    int last_type = 0;
    bool last_was_block = false;
    const size_t n = bytes.size();
    while (pos < n) {
        const unsigned tag = static_cast<unsigned char>(bytes[pos++]);
        bool ends_with_end = false;
        int type = 0;
        bool block = false;
        if (tag >= 1 && tag <= 10) {
            type = static_cast<int>(tag);
            // pos never passes n, so n - pos cannot wrap; the length tests below rely on the same.
            if (n - pos < static_cast<size_t>(sizes[type]))
                return;
            pos += sizes[type];
        } else if (tag >= 17 && tag <= 26) {
            // A block is a tag 16 above its type, a count byte and the values: tag 21 with count 9
            // is type 5 and takes 9 * 4 = 36 bytes.
            type = static_cast<int>(tag) - 16;
            block = true;
            if (pos >= n)
                return;
            const size_t count = static_cast<unsigned char>(bytes[pos++]);
            if (count == 0 || (n - pos) / sizes[type] < count)
                return;
            pos += count * sizes[type];
        } else if (tag == 11 || tag == 12 || tag == 27) {
            type = 11;
            // Tag 12 carries a 4-byte length, tags 11 and 27 an 8-byte one. The short form fills
            // the low half of the zeroed 64-bit variable.
            const size_t width = tag == 12 ? 4 : 8;
            if (n - pos < width)
                return;
            uint64_t length = 0;
            std::memcpy(&length, bytes.data() + pos, width); // little-endian
            pos += width;
            // Compared with what is left rather than added to pos, since a huge length read from
            // junk could wrap the sum.
            if (length > n - pos)
                return;
            ends_with_end = length == 3 && bytes.compare(pos, 3, "end") == 0;
            pos += static_cast<size_t>(length);
        } else {
            return;
        }
        // Types may not go back, and only single values or strings may repeat their type: a second
        // block, or a block mixed with singles of one type, means these bytes are no record.
        if (type < last_type || (type == last_type && type != 11 && (block || last_was_block)))
            return;
        last_type = type;
        last_was_block = block;
        if (ends_with_end && at_end(pos))
            return;
    }
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

std::optional<kiv::packet> extract_brush_record(const std::string& text)
{
    // One pass: the digits from the first "0142" on are decoded once and the
    // records walked once; the record ends at the first "end" string, written
    // as the upper-case marker, after which the records read so far are whole.
    // An "end" inside the data is passed over, as the walk steps over it.
    static const std::string end_marker = hex_encode("end");
    // The walk starts at these digits, so text in front of the record is skipped.
    const size_t start = text.find("0142");
    if (start == std::string::npos)
        return std::nullopt;
    size_t stop = start;
    // The first character that is no hex digit bounds the data, so the decoder gets only digits.
    while (stop < text.size() && is_hex_digit(text[stop]))
        ++stop;
    const std::string bytes = hex_decode(text.substr(start, stop - start));

    std::optional<kiv::packet> found;
    walk_record_layout(bytes, [&](size_t length) {
        // Each byte is two digits, so a record of 40 bytes that starts at 10 ends at 90, and its
        // last six digits, 84 to 89, must be the marker. Answering false lets the walk go on to a
        // later "end".
        if (text.compare(start + 2 * length - end_marker.size(), end_marker.size(), end_marker) != 0)
            return false; // "end" written in lower-case digits is not the marker
        try {
            kiv::packet record(bytes.substr(0, length));
            // Paths are UTF-16: an odd byte count means a length was damaged
            // (and stays so at any later end).
            const auto& str = record.string_values;
            if (str.size() < 3 || (str[0].size() % 2 == 0 && str[1].size() % 2 == 0))
                found = std::move(record);
        } catch (const kiv::exception&) {
            // the layout walk and the reader agree; a refusal ends the search
        }
        // The first real marker ends the search even if the record was refused; the result is then
        // empty.
        return true;
    });
    return found;
}

// Fits the picture's shape into 75x50, whose ratio is 1.5: 4000x3000 is bound by the height and
// gives 66x50, 3000x1000 by the width and gives 75x25. Fractions are cut off.
QSize brush_thumbnail_bound(int w, int h)
{
    if (w <= 0 || h <= 0)
        return QSize();
    const double a = static_cast<double>(w) / static_cast<double>(h);
    if (a <= 1.5)
        return QSize(static_cast<int>(a * 50), 50);
    return QSize(75, static_cast<int>(75 / a));
}

// Tells whether a brush file may be written beside an output image without taking the place of
// another picture's. It may not be the current photo's own brush file, nor may the folder hold
// another file of the same base name: with a.jpg present, a.png gets no a.brush.
bool brush_copy_allowed(const QString& output_image, const QString& current_photo)
{
    const QFileInfo copy(brush_file_path(output_image));
    if (!current_photo.isEmpty() &&
        QFileInfo(brush_file_path(current_photo)).absoluteFilePath() == copy.absoluteFilePath())
        return false;
    const QString own = QFileInfo(output_image).absoluteFilePath();
    const QString stem = copy.completeBaseName();
    const QDir folder = copy.absoluteDir();
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.completeBaseName() != stem || entry.absoluteFilePath() == own)
            continue;
        // A brush file already there does not forbid the copy by itself; only a neighbour of
        // another kind does.
        if (entry.suffix().compare(QStringLiteral("brush"), Qt::CaseInsensitive) != 0)
            return false; // the brush file of another picture of this name
    }
    return true;
}

namespace {

// Multiplying after the xor makes the order of the values count. The product wraps modulo 2^64, as
// unsigned arithmetic does.
uint64_t mixed(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * 1099511628211ull;
}

} // namespace

// Width and height go in first, so the same bytes laid out as 2x8 and as 4x4 hash differently. A
// layer without data adds only its dimensions.
uint64_t hash_layer(uint64_t hash, const keying_members::image_w8& layer)
{
    hash = mixed(hash, static_cast<uint64_t>(layer.width));
    hash = mixed(hash, static_cast<uint64_t>(layer.height));
    const size_t bytes = layer.data ? static_cast<size_t>(layer.size) : 0;
    size_t i = 0;
    // Whole groups of eight bytes are mixed as one value and the rest singly: 19 bytes make two
    // groups and three single steps. The copy through memcpy avoids an unaligned read.
    for (; i + 8 <= bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, layer.data + i, 8);
        hash = mixed(hash, v);
    }
    for (; i < bytes; ++i)
        hash = mixed(hash, layer.data[i]);
    return hash;
}

// Mixes byte by byte and adds no length, so an empty string returns the hash unchanged.
uint64_t hash_bytes(uint64_t hash, const std::string& bytes)
{
    for (unsigned char c : bytes)
        hash = mixed(hash, c);
    return hash;
}
