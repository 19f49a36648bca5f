#include "engine/lut_text_files.h"
#include "engine/lut_number.h"
#include "kiv/base/exception.h"
#include "kiv/base/misc.h"
#include "kiv/base/regular_file.h"
#include "kiv/base/split.h"
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kiv {

namespace {

const char* const cube_error = "ERROR while loading CUBE LUT: ";
const char* const dl3_error = "ERROR while loading 3DL LUT: ";

// The whole file, refused before it is read when it is no regular file or
// larger than a look may be.
QByteArray file_bytes(const QString& path, const char* error_prefix)
{
    QByteArray bytes;
    std::string why;
    if (!read_regular_file(path, max_look_file_bytes, bytes, why))
        throw kiv::exception(std::string(error_prefix) + "The file \"" + path.toStdString() + "\" cannot be read. " +
                             why);
    return bytes;
}

// The lines of a text, handed out one at a time without their line ends.
class line_reader {
public:
    explicit line_reader(const QByteArray& text) : bytes(text) {}

    // False at the end of the text.
    bool next(std::string& line)
    {
        const int size = bytes.size();
        if (position > size || (position == size && size > 0 && bytes[size - 1] == '\n'))
            return false;
        int end = bytes.indexOf('\n', position);
        if (end < 0)
            end = size;
        line.assign(bytes.constData() + position, static_cast<size_t>(end - position));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        position = end + 1;
        ++number;
        return true;
    }

    // 1-based number of the line last handed out.
    long number = 0;

private:
    const QByteArray& bytes;
    int position = 0;
};

std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\r\n\f\v";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// The words of a line: cut at blanks, tabs counting as blanks, runs of blanks
// giving no empty words.
std::vector<std::string> words_of(std::string line)
{
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::vector<std::string> words = kiv::split(line, ' ');
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    return words;
}

bool starts_numeric(const std::string& line)
{
    if (line.empty())
        return false;
    const char c = line.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

std::string ascii_lower(std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The title after the keyword, without the quotes around it.
std::string cube_title(const std::string& line)
{
    const size_t keyword_end = line.find_first_of(" \t");
    if (keyword_end == std::string::npos)
        return {};
    std::string title = trimmed(line.substr(keyword_end));
    if (title.size() >= 2 && title.front() == '"' && title.back() == '"')
        title = title.substr(1, title.size() - 2);
    return title;
}

void check_edge(int edge, const char* error_prefix)
{
    if (edge < 2)
        throw kiv::exception(std::string(error_prefix) + "Edge length is less than 2.");
    if (edge > lut_max_edge)
        throw kiv::exception(std::string(error_prefix) + "Edge length above " + std::to_string(lut_max_edge) +
                             " is not supported.");
}

} // namespace

void read_cube_lut(lut_rgba_variable& lut, const QByteArray& text)
{
    line_reader lines(text);

    std::string title;
    double domain_min[3] = {0.0, 0.0, 0.0};
    double domain_max[3] = {1.0, 1.0, 1.0};
    bool three_d = false; // a 3-D size after the last 1-D size
    bool saw_1d = false;
    int edge = 0;

    std::string raw, line;
    bool data = false;
    while (lines.next(raw)) {
        line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        if (starts_numeric(line)) {
            data = true;
            break;
        }
        const std::vector<std::string> words = words_of(line);
        const std::string keyword = ascii_lower(words.front());
        if (keyword == "title") {
            title = cube_title(line);
        } else if (keyword == "lut_1d_size") {
            three_d = false;
            saw_1d = true;
        } else if (keyword == "lut_3d_size") {
            three_d = true;
            edge = kiv::parse_int(words.size() > 1 ? words[1] : std::string(), 17);
        } else if (keyword == "domain_min" || keyword == "domain_max") {
            double* bounds = keyword == "domain_min" ? domain_min : domain_max;
            for (size_t k = 0; k < 3 && k + 1 < words.size(); ++k)
                bounds[k] = lut_parse_number(words[k + 1], bounds[k]);
        }
    }

    if (!three_d)
        throw kiv::exception(std::string(cube_error) + "One dimensional LUTs are not supported.");
    // Its rows come first and would be read as lattice entries: a wrong look.
    if (saw_1d)
        throw kiv::exception(std::string(cube_error) +
                             "A 1-D shaper before the 3-D table is not supported. Export the look without it.");
    check_edge(edge, cube_error);
    double span[3];
    for (int k = 0; k < 3; ++k) {
        span[k] = domain_max[k] - domain_min[k];
        if (!std::isfinite(span[k]))
            throw kiv::exception(std::string(cube_error) + "DOMAIN_MIN and DOMAIN_MAX are too far apart.");
        if (!(span[k] > 0.0))
            throw kiv::exception(std::string(cube_error) + "DOMAIN_MAX must be above DOMAIN_MIN.");
        // A domain such as 0..255 counts its values as steps of 1/256.
        if (span[k] > 1.0)
            span[k] += 1.0;
    }

    // Lines are gathered first so that a short file costs no more memory
    // than its own size, whatever size it claims.
    const size_t e = static_cast<size_t>(edge);
    const size_t needed = e * e * e;
    std::vector<std::array<float, 3>> rows;
    const double no_number = std::numeric_limits<double>::quiet_NaN();
    bool have = data; // the first data line is already in `line`
    while (have && rows.size() < needed) {
        if (!line.empty() && line.front() != '#') {
            const std::vector<std::string> words = words_of(line);
            std::array<float, 3> rgb{};
            bool complete = words.size() >= 3;
            for (size_t k = 0; complete && k < 3; ++k) {
                // The reader gives no number for a word that is none or not finite.
                const double v = lut_parse_number(words[k], no_number);
                const double scaled = (v - domain_min[k]) / span[k];
                complete = std::isfinite(scaled);
                rgb[k] = static_cast<float>(std::clamp(scaled, 0.0, 1.0));
            }
            if (!complete)
                throw kiv::exception(std::string(cube_error) + "Line " + std::to_string(lines.number) +
                                     " holds fewer than three numbers.");
            rows.push_back(rgb);
        }
        have = lines.next(raw);
        if (have)
            line = trimmed(raw);
    }
    if (rows.size() < needed)
        throw kiv::exception(std::string(cube_error) + "Less values than dimension^3 are not supported.");

    lut_rgba_variable result;
    result.edge_length = edge;
    result.title = title;
    result.values.resize(needed);
    // Red varies fastest in the file; the table keeps blue fastest.
    size_t i = 0;
    for (size_t b = 0; b < e; ++b)
        for (size_t g = 0; g < e; ++g)
            for (size_t r = 0; r < e; ++r, ++i) {
                const auto& rgb = rows[i];
                result.values[(r * e + g) * e + b] = lut_entry{rgb[2], rgb[1], rgb[0], 1.f};
            }
    lut = std::move(result);
}

void load_cube_lut(lut_rgba_variable& lut, const QString& path)
{
    read_cube_lut(lut, file_bytes(path, cube_error));
}

namespace {

// The "Mesh N M" header of Lustre-style files: a lattice of 2^N + 1 points
// per axis and output values up to 2^M - 1.
struct dl3_mesh {
    bool present = false;
    int edge = 0;
    double maximum = 0.0;
};

bool read_mesh_line(const std::string& line, dl3_mesh& mesh)
{
    const std::vector<std::string> words = words_of(line);
    if (words.size() != 3 || ascii_lower(words[0]) != "mesh")
        return false;
    const int n = kiv::parse_int(words[1], -1);
    const int m = kiv::parse_int(words[2], -1);
    if (n < 0 || n > 8 || m < 1 || m > 30)
        throw kiv::exception(std::string(dl3_error) + "The header \"" + line + "\" gives no usable lattice size.");
    mesh.present = true;
    mesh.edge = (1 << n) + 1;
    mesh.maximum = std::ldexp(1.0, m) - 1.0;
    return true;
}

} // namespace

void read_3dl_lut(lut_rgba_variable& lut, const QByteArray& text, const QString& name)
{
    line_reader lines(text);

    std::string raw;
    std::vector<std::string> first; // the first numeric line: the input line, or the first entry
    dl3_mesh mesh;
    while (lines.next(raw)) {
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#' || line.compare(0, 6, "3DMESH") == 0)
            continue;
        if (!starts_numeric(line)) {
            if (!mesh.present)
                read_mesh_line(line, mesh);
            continue;
        }
        first = words_of(line);
        break;
    }
    const int edge = mesh.present ? mesh.edge : static_cast<int>(std::min<size_t>(first.size(), lut_max_edge + 1));
    check_edge(edge, dl3_error);
    if (first.empty())
        throw kiv::exception(std::string(dl3_error) + "Less values than needed.");

    const size_t e = static_cast<size_t>(edge);
    const size_t needed = e * e * e;
    const double indicated = mesh.present ? mesh.maximum : lut_parse_number(first.back(), 1023.0);
    std::vector<lut_entry> values;
    double largest = -std::numeric_limits<double>::infinity();
    auto add_entry = [&](const std::vector<std::string>& words) {
        const double r = lut_parse_number(words[0], indicated);
        const double g = lut_parse_number(words[1], indicated);
        const double b = lut_parse_number(words[2], indicated);
        const double limit = std::numeric_limits<float>::max();
        if (!(std::fabs(r) <= limit && std::fabs(g) <= limit && std::fabs(b) <= limit))
            throw kiv::exception(std::string(dl3_error) + "An entry holds a value out of range.");
        largest = std::max({largest, r, g, b});
        values.push_back(lut_entry{static_cast<float>(b), static_cast<float>(g), static_cast<float>(r), 1.f});
    };
    // Every data row is read, up to one more than the lattice takes: a file
    // with more rows than its edge cubed describes some other lattice.
    while (values.size() <= needed && lines.next(raw)) {
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string> words = words_of(line);
        if (words.size() >= 3)
            add_entry(words);
    }
    // Without a header the first line is the input line and its length the
    // edge. With one, a first line of the edge's length is the input line and
    // one of three numbers the first entry (a file without an input line);
    // at edge 3 the two look alike and the number of rows decides.
    bool input_line = true;
    if (mesh.present) {
        if (first.size() == 3)
            input_line = e == 3 && values.size() == needed;
        else if (first.size() != e)
            throw kiv::exception(std::string(dl3_error) + "The input line lists " + std::to_string(first.size()) +
                                 " points, the Mesh header " + std::to_string(edge) + ".");
    }
    if (!input_line) {
        add_entry(first);
        std::rotate(values.begin(), values.end() - 1, values.end());
    }
    if (values.size() < needed)
        throw kiv::exception(std::string(dl3_error) + "Less values than needed.");
    if (values.size() > needed)
        throw kiv::exception(std::string(dl3_error) + "More values than needed: a lattice of " +
                             std::to_string(edge) + " points per axis has " + std::to_string(needed) + " entries.");
    const double lowest = input_line ? lut_parse_number(first.front(), 0.0) : 0.0;

    // Files often state 1023 and hold 12-bit values: the data's own range,
    // the next power of two above its largest value, wins when larger.
    double actual = 0.0;
    if (largest >= 1.0)
        actual = std::exp2(std::ceil(std::log2(std::min(largest, 1073741824.0)))) - 1.0;
    double maximum = indicated;
    if (indicated < actual) {
        qWarning("%s: Actual maximum data value is %d which differs from value indicated in file %d",
                 qUtf8Printable(name), static_cast<int>(actual),
                 static_cast<int>(std::clamp(indicated, -2147483648.0, 2147483647.0)));
        maximum = actual;
    }
    const double float_limit = std::numeric_limits<float>::max();
    if (!(std::fabs(lowest) <= float_limit && std::fabs(maximum) <= float_limit))
        throw kiv::exception(std::string(dl3_error) + "Its input line or maximum holds a value out of range.");
    const float divisor = static_cast<float>(maximum - lowest + 1.0);
    if (!(divisor > 0.f) || !std::isfinite(divisor))
        throw kiv::exception(std::string(dl3_error) + "The lowest value of the first line is above its maximum.");
    const float low = static_cast<float>(lowest);
    // A value too large for a float is not a colour.
    auto scale = [divisor, low](float c) {
        const float v = (c - low) / divisor;
        if (!std::isfinite(v))
            throw kiv::exception(std::string(dl3_error) + "An entry holds a value out of range.");
        return std::clamp(v, 0.f, 1.f);
    };
    for (auto& v : values) {
        v.blue = scale(v.blue);
        v.green = scale(v.green);
        v.red = scale(v.red);
    }

    lut_rgba_variable result;
    result.edge_length = edge;
    result.values = std::move(values);
    lut = std::move(result);
}

void load_3dl_lut(lut_rgba_variable& lut, const QString& path)
{
    read_3dl_lut(lut, file_bytes(path, dl3_error), path);
}

} // namespace kiv
