#pragma once
// A little-endian TIFF written entry by entry, for files no writer makes: a
// directory with values libtiff's writer refuses, thousands of tags sharing
// one block of data, a file cut inside its directory. The data blocks come
// first, then the one directory.
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiv_test {

struct tiff_entry {
    std::uint16_t tag;
    std::uint16_t type; // 1 BYTE, 3 SHORT, 4 LONG, 7 UNDEFINED …
    std::uint32_t count;
    std::uint32_t value = 0; // the value itself, when block is empty
    std::string block;       // else the name of the data block it points at
};

struct tiff_entries {
    std::vector<tiff_entry> entries;
    std::map<std::string, QByteArray> blocks;

    void add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
    {
        entries.push_back({tag, type, count, value, std::string()});
    }
    void add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const std::string& block)
    {
        entries.push_back({tag, type, count, 0, block});
    }

    QByteArray bytes() const
    {
        QByteArray out("II\x2a\x00\0\0\0\0", 8);
        const auto put = [&out](std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.append(char((v >> (8 * i)) & 0xff));
        };
        std::map<std::string, std::uint32_t> at;
        for (const auto& b : blocks) {
            at[b.first] = std::uint32_t(out.size());
            out += b.second;
            if (out.size() % 2)
                out.append('\0');
        }
        const std::uint32_t directory = std::uint32_t(out.size());
        for (int i = 0; i < 4; ++i)
            out[4 + i] = char((directory >> (8 * i)) & 0xff);
        std::vector<tiff_entry> sorted = entries;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const tiff_entry& a, const tiff_entry& b) { return a.tag < b.tag; });
        put(sorted.size(), 2);
        for (const tiff_entry& e : sorted) {
            put(e.tag, 2);
            put(e.type, 2);
            put(e.count, 4);
            put(e.block.empty() ? e.value : at.at(e.block), 4);
        }
        put(0, 4);
        return out;
    }
};

// An uncompressed picture of one strip: width x height pixels of `samples`
// samples of `bits` (8 or 16, all alike), photometric as given, its bytes
// a pattern.
inline tiff_entries plain_tiff(std::uint32_t width, std::uint32_t height, std::uint16_t samples, std::uint16_t bits,
                               std::uint16_t photometric)
{
    tiff_entries t;
    const std::uint32_t bytes = (width * samples * bits + 7) / 8 * height;
    QByteArray pixels(int(bytes), '\0');
    for (int i = 0; i < pixels.size(); ++i)
        pixels[i] = char((i * 37 + i / 97) & 0xff);
    t.blocks["pixels"] = pixels;
    t.add(256, 4, 1, width);
    t.add(257, 4, 1, height);
    if (samples <= 2) {
        t.add(258, 3, samples, bits | (samples == 2 ? std::uint32_t(bits) << 16 : 0u));
    } else {
        QByteArray each;
        for (int s = 0; s < samples; ++s)
            each.append(char(bits & 0xff)).append(char(bits >> 8));
        t.blocks["bits"] = each;
        t.add(258, 3, samples, "bits");
    }
    t.add(259, 3, 1, 1);
    t.add(262, 3, 1, photometric);
    t.add(273, 4, 1, "pixels");
    t.add(277, 3, 1, samples);
    t.add(278, 4, 1, height);
    t.add(279, 4, 1, bytes);
    t.add(284, 3, 1, 1);
    return t;
}

// Replaces the entries of `tag` by one.
inline void set_entry(tiff_entries& t, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
{
    t.entries.erase(std::remove_if(t.entries.begin(), t.entries.end(), [tag](const tiff_entry& e) { return e.tag == tag; }),
                    t.entries.end());
    t.add(tag, type, count, value);
}

inline void remove_entry(tiff_entries& t, std::uint16_t tag)
{
    t.entries.erase(std::remove_if(t.entries.begin(), t.entries.end(), [tag](const tiff_entry& e) { return e.tag == tag; }),
                    t.entries.end());
}

} // namespace kiv_test
