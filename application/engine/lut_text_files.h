#pragma once
// Readers of the ".cube" and ".3dl" lookup-table text files.
#include "engine/lut_rgba_variable.h"
#include <QByteArray>
#include <QString>

namespace kiv {

// Largest lattice edge the readers accept (256 points per axis is already a
// full table); anything larger is a damaged or hostile file.
constexpr int lut_max_edge = 256;

// Both readers fill `lut` only once the whole file has been read and checked;
// otherwise they throw kiv::exception with a readable text ("ERROR while
// loading CUBE LUT: ...", "ERROR while loading 3DL LUT: ...") and leave `lut`
// as it was. A table they fill has edge^3 entries, each component 0..1.
// The file must be a regular file of a look's size (kiv/base/regular_file.h).
//
// ".cube": a 1-D table, alone or as a shaper before the 3-D table, is refused,
// and so are domain bounds and entries that are not finite numbers.
// ".3dl": the edge comes from a "Mesh N M" header (2^N + 1 points, values up
// to 2^M - 1) when there is one, else from the input line; the data rows must
// be exactly the edge cubed.
void load_cube_lut(lut_rgba_variable& lut, const QString& path);
void load_3dl_lut(lut_rgba_variable& lut, const QString& path);

// The same readers over a file's text; `name` is for log lines.
void read_cube_lut(lut_rgba_variable& lut, const QByteArray& text);
void read_3dl_lut(lut_rgba_variable& lut, const QByteArray& text, const QString& name);

} // namespace kiv
