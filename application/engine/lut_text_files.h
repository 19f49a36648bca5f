#pragma once
// Readers of the ".cube" and ".3dl" lookup-table text files.
#include "engine/lut_rgba_variable.h"
#include <QString>

namespace kiv {

// Largest lattice edge the readers accept (256 points per axis is already a
// full table); anything larger is a damaged or hostile file.
constexpr int lut_max_edge = 256;

// Both readers fill `lut` only once the whole file has been read and checked;
// otherwise they throw kiv::exception with a readable text ("ERROR while
// loading CUBE LUT: ...", "ERROR while loading 3DL LUT: ...") and leave `lut`
// as it was.
void load_cube_lut(lut_rgba_variable& lut, const QString& path);
void load_3dl_lut(lut_rgba_variable& lut, const QString& path);

} // namespace kiv
