#pragma once
// A TIFF written entry by entry, for files no writer makes: a directory with
// values libtiff's writer refuses, thousands of tags sharing one block of
// data, a file cut inside its directory. Either byte order, classic or
// BigTIFF; the data blocks come first, then the one directory.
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
    std::map<std::string, QByteArray> blocks; // in the file's byte order
    bool big_endian = false;
    bool big_tiff = false;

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
        QByteArray out;
        const auto put = [&out, this](std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.append(char((v >> (8 * (big_endian ? n - 1 - i : i))) & 0xff));
        };
        const int offset_bytes = big_tiff ? 8 : 4;
        std::map<std::string, std::uint64_t> at;
        std::uint64_t end = big_tiff ? 16 : 8;
        for (const auto& b : blocks) {
            at[b.first] = end;
            end += std::uint64_t(b.second.size() + b.second.size() % 2);
        }
        out.append(big_endian ? "MM" : "II");
        put(big_tiff ? 43 : 42, 2);
        if (big_tiff) {
            put(8, 2);
            put(0, 2);
        }
        put(end, offset_bytes); // the directory, after the blocks
        for (const auto& b : blocks) {
            out += b.second;
            if (b.second.size() % 2)
                out.append('\0');
        }
        std::vector<tiff_entry> sorted = entries;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const tiff_entry& a, const tiff_entry& b) { return a.tag < b.tag; });
        put(sorted.size(), big_tiff ? 8 : 2);
        for (const tiff_entry& e : sorted) {
            put(e.tag, 2);
            put(e.type, 2);
            put(e.count, offset_bytes);
            if (!e.block.empty()) {
                const QByteArray& data = blocks.at(e.block);
                if (data.size() <= offset_bytes) {
                    // Data that fits the field sits in it, as the format has it.
                    out += data + QByteArray(offset_bytes - data.size(), '\0');
                } else if (e.count == 1 && e.type == 4) {
                    // One LONG that is the block's place (a single strip's offset).
                    put(at.at(e.block), 4);
                    put(0, offset_bytes - 4);
                } else {
                    put(at.at(e.block), offset_bytes);
                }
                continue;
            }
            // Values sit at the start of their field: one or two SHORTs, or a LONG.
            const int used = 4;
            if (e.type == 3) {
                put(e.value & 0xffff, 2);
                put(e.count > 1 ? e.value >> 16 : 0, 2);
            } else {
                put(e.value, 4);
            }
            put(0, offset_bytes - used);
        }
        put(0, offset_bytes);
        return out;
    }
};

// An uncompressed picture of one strip: width x height pixels of `samples`
// samples of `bits` (8 or 16, all alike), photometric as given, its bytes
// a pattern; in either byte order, classic or BigTIFF.
inline tiff_entries plain_tiff(std::uint32_t width, std::uint32_t height, std::uint16_t samples, std::uint16_t bits,
                               std::uint16_t photometric, bool big_endian = false, bool big_tiff = false)
{
    tiff_entries t;
    t.big_endian = big_endian;
    t.big_tiff = big_tiff;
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
            each.append(char(big_endian ? bits >> 8 : bits & 0xff)).append(char(big_endian ? bits & 0xff : bits >> 8));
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
