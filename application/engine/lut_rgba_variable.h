#pragma once
// A 3-D colour lookup table (a colour look) as a lattice of float entries, or,
// at edge 256, as a full table of 2^24 ARGB words.
#include "engine/lut_entry.h"
#include "engine/lut_words.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

// A float colour component as a byte: trunc(v * 255 + 0.5) in single
// precision, held to 0..255 so that a value slightly above 1 stays white
// instead of wrapping to near-black.
uint8_t lut_component_byte(float v);
// An entry as one word A << 24 | R << 16 | G << 8 | B.
uint32_t lut_pack(const lut_entry& e);

class lut_rgba_variable {
public:
    // Lattice points per axis: 0 no table, 256 a full table in values_full.
    int edge_length = 0;
    // Entry (ri, gi, bi) at (ri * edge + gi) * edge + bi: red slowest, blue fastest.
    std::vector<lut_entry> values;
    // At edge 256: 2^24 words indexed by 0xRRGGBB.
    lut_words values_full;
    std::string title;

    lut_rgba_variable() = default;
    // The identity lattice of the given edge.
    static lut_rgba_variable identity(int edge);

    // Resets the table to the identity and keeps its edge: edge 0 changes
    // nothing, edge 256 zeroes the full table's words.
    void set_identity();

    // True when the lattice can be expanded: edge 2..255 with edge^3 entries,
    // or edge 256 with a full table or 256^3 entries.
    bool usable() const;

    // The entry for the 8-bit colour (r, g, b): trilinear between the lattice
    // points around it (edge 256: the entry itself). Needs a usable table.
    lut_entry interpolate(int r, int g, int b) const;
    // The table sampled at a point (a, b, c), each 0..16, of a 17-point
    // lattice (red, green, blue); an edge-17 table gives its entry unchanged.
    lut_entry interpolate_17(int a, int b, int c) const;

    // Reads a ".kivlut" file (a regular file of a look's size). Throws
    // kiv::exception with a readable text when the file cannot be read or is
    // damaged (also for entries that are not finite); the table is then
    // unchanged.
    void load_kivlut(const QString& path);
    // The same over the file's text.
    void read_kivlut(const QByteArray& bytes);
    // Writes a ".kivlut" file; false when it could not be written completely
    // (an existing file at the path then stays as it was).
    bool save_as_kivlut(const QString& path, const QString& name, const QString& program_name,
                        const QString& author_name) const;
};

} // namespace kiv
