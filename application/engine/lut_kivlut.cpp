// The ".kivlut" file: one JSON object with the table's title and edge and
// either the lattice ("values", one [red, green, blue, alpha] per entry) or,
// at edge 256, the full table as a Base64 PNG of 4096 x 4096 ARGB pixels.
#include "engine/lut_rgba_variable.h"
#include "engine/lut_text_files.h"
#include "kiv/base/exception.h"
#include "kiv/base/json.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/base/regular_file.h"
#include "kiv/io/fpng.h"
#include <QSaveFile>
#include <QUuid>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kiv {

namespace {

const char* const kivlut_error = "ERROR while loading KIVLUT: ";
constexpr int full_side = 4096; // 4096 x 4096 pixels hold the 2^24 words

// Returns the first member with that key, or null. The pointer aims into `object`, so it must not
// outlive it.
const json::value* member(const json::value& object, const char* key)
{
    for (const auto& m : object.members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

// Anything that is not a number, such as a string, counts as 0 and is no error. A real like 1e39
// becomes infinity here, which the finite check in read_kivlut then turns into a failure.
float number_or_zero(const json::value& v)
{
    // A real beyond a float's range reads as infinite, and is refused.
    if (v.type == json::type_real)
        return std::fabs(v.real) <= std::numeric_limits<float>::max() ? static_cast<float>(v.real)
                                                                       : std::numeric_limits<float>::infinity();
    if (v.type == json::type_integer)
        return static_cast<float>(v.integer);
    return 0.f;
}

// Callers rely on this not returning: the lines after a check use what was tested, such as
// full->string after the null test.
[[noreturn]] void fail(const std::string& text)
{
    throw kiv::exception(kivlut_error + text);
}

} // namespace

void lut_rgba_variable::load_kivlut(const QString& path)
{
    QByteArray bytes;
    std::string why;
    if (!read_regular_file(path, max_look_file_bytes, bytes, why))
        fail("The file \"" + path.toStdString() + "\" cannot be read. " + why);
    read_kivlut(bytes);
}

// Everything is parsed into a local table that replaces this object only in the last statement, so
// a throw from any check leaves the object as it was. Fields the file does not set end up at their
// defaults, not at their earlier values.
void lut_rgba_variable::read_kivlut(const QByteArray& bytes)
{
    const json::value root = json::interpret(bytes.toStdString());
    if (root.type != json::type_object)
        fail("The file is not a lookup table.");

    lut_rgba_variable result;
    if (const json::value* t = member(root, "title"); t && t->type == json::type_string)
        result.title = t->string;
    const json::value* e = member(root, "edge_length");
    // A missing or non-integer edge counts as 1 and so meets the "less than 2" error. The value
    // stays 64 bits wide until both limits are checked, so a huge number cannot wrap into the
    // accepted range when cast to int.
    const int64_t edge = e && e->type == json::type_integer ? e->integer : 1;
    if (edge < 2)
        fail("Edge length is less than 2.");
    if (edge > lut_max_edge)
        fail("Edge length above " + std::to_string(lut_max_edge) + " is not supported.");
    result.edge_length = static_cast<int>(edge);

    if (edge == 256) {
        const json::value* full = member(root, "values_full");
        if (!full || full->type != json::type_string)
            fail("The table of edge 256 has no full table.");
        const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(full->string));
        std::vector<uint8_t> rgba;
        uint32_t width = 0, height = 0, channels = 0;
        // Four channels are requested, so each pixel takes four bytes. The size check guarantees
        // that the loop below, which advances four bytes per word, stays inside the decoded
        // buffer.
        if (kiv::fpng::fpng_decode_memory(png.constData(), static_cast<size_t>(png.size()), rgba, width, height,
                                          channels, 4) != kiv::fpng::FPNG_DECODE_SUCCESS ||
            width != full_side || height != full_side || rgba.size() != lut_full_count * 4)
            fail("The full table is damaged.");
        // Pixels are taken row by row, so word i is pixel i: colour 0x001000 (4096) is the first
        // pixel of row 1.
        result.values_full.resize(lut_full_count);
        uint32_t* out = result.values_full.data();
        const uint8_t* p = rgba.data();
        // The decoded bytes are red, green, blue, alpha: 10 20 30 FF in hex becomes the word
        // 0xFF102030.
        for (size_t i = 0; i < lut_full_count; ++i, p += 4)
            out[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    } else {
        const size_t n = static_cast<size_t>(edge);
        const size_t needed = n * n * n;
        const json::value* values = member(root, "values");
        if (values && values->type == json::type_array) {
            result.values.reserve(needed);
            for (const auto& element : values->elements) {
                // Entries beyond edge^3 are ignored.
                if (result.values.size() == needed)
                    break;
                // A malformed element is skipped without leaving a gap, so later entries move down
                // one place. At edge 2, which needs 8 entries, nine elements with one malformed
                // still load, while eight with one malformed fail the count below.
                if (element.type != json::type_array || element.elements.size() != 4)
                    continue;
                const auto& c = element.elements;
                // The file lists red first but lut_entry starts with blue, hence the indices 2, 1,
                // 0, then 3 for alpha.
                const lut_entry entry{number_or_zero(c[2]), number_or_zero(c[1]), number_or_zero(c[0]),
                                      number_or_zero(c[3])};
                if (!std::isfinite(entry.blue) || !std::isfinite(entry.green) || !std::isfinite(entry.red) ||
                    !std::isfinite(entry.alpha))
                    fail("An entry holds a value that is not a finite number.");
                result.values.push_back(entry);
            }
        }
        if (result.values.size() < needed)
            fail("Less values than dimension^3 are not supported.");
    }
    *this = std::move(result);
}

// Builds the whole document in memory and writes it in one call. Of the members written,
// read_kivlut uses "title", "edge_length" and the table itself; the others only describe the file.
// The uuid is new on each save, so saving the same table twice gives different files.
bool lut_rgba_variable::save_as_kivlut(const QString& path, const QString& name, const QString& program_name,
                                       const QString& author_name) const
{
    // Written beside the target and renamed over it at the end, so a failed
    // write never leaves a broken file in place of a good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    profiling_timer timer("save_as_kivlut", true);
    json::value root = json::value::object();
    root.members.emplace_back("name", json::value::of_string(name.toStdString()));
    root.members.emplace_back("uuid", json::value::of_string(QUuid::createUuid().toString().toStdString()));
    root.members.emplace_back("title", json::value::of_string(title));
    root.members.emplace_back("program_name", json::value::of_string(program_name.toStdString()));
    root.members.emplace_back("author_name", json::value::of_string(author_name.toStdString()));
    root.members.emplace_back("edge_length", json::value::of_integer(edge_length));

    if (edge_length == 256 && values_full.size() == lut_full_count) {
        // The words are the pixels of a 4096 x 4096 ARGB image, blue first in memory.
        const uint8_t* words = reinterpret_cast<const uint8_t*>(values_full.data());
        uint8_t* png = nullptr;
        size_t png_size = 0;
        // The callback hands the encoder pointers straight into values_full, without copying the
        // table; row 1 starts at byte 16384. The vector must stay unchanged until the call
        // returns.
        const bool encoded = kiv::fpng::encode_png_rows(
            [words](uint32_t y) { return words + static_cast<size_t>(y) * full_side * 4; }, true, full_side,
            full_side, 4, 0, {}, &png, &png_size);
        if (!encoded) {
            file.cancelWriting();
            return false;
        }
        // fromRawData only wraps the encoder's buffer, while toBase64 produces a separate array.
        // The buffer may therefore be freed after this statement, but not before it.
        const QByteArray base64 =
            QByteArray::fromRawData(reinterpret_cast<const char*>(png), static_cast<int>(png_size)).toBase64();
        std::free(png);
        timer.lap("values_full create PNG");
        root.members.emplace_back("values_full", json::value::of_string(base64.toStdString()));
    } else {
        json::value array = json::value::array();
        array.elements.reserve(values.size());
        for (const auto& v : values) {
            json::value entry = json::value::array();
            // Red, green, blue, alpha: the order the reader takes them in.
            entry.elements = {json::value::of_real(v.red), json::value::of_real(v.green),
                              json::value::of_real(v.blue), json::value::of_real(v.alpha)};
            array.elements.push_back(std::move(entry));
        }
        root.members.emplace_back("values", std::move(array));
    }

    const std::string text = root.to_json(false, 0, "%f");
    timer.lap("print JSON");
    // A short write, for instance on a full disk, shows up as a smaller count. Cancelling then
    // discards the temporary file and leaves the target alone.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    // The target is replaced only here, so a failed commit must also be reported as a failed save.
    return file.commit();
}

} // namespace kiv
