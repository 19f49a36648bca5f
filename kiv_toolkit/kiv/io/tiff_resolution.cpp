/*
 * Turns the resolution tags of an open TIFF into whole dots per metre. The overload for a file's
 * bytes opens them in memory, asks the first one and closes the handle.
 */
#include "kiv/io/tiff_resolution.h"
#include "kiv/io/tiff_memory.h"
#include <cstdint>
#include <limits>

namespace kiv {

namespace {

// Rounded to the nearest, held within 0 and the largest unsigned; a value
// that is no number counts as 0.
unsigned held_within_range(double dots_per_metre, bool& held)
{
    const double beyond = double(std::numeric_limits<unsigned>::max()) + 1;
    const double rounded = dots_per_metre + 0.5;
    // Written as a negation so that NaN, which fails every ordered comparison, ends here too.
    if (!(rounded >= 0)) {
        held = true;
        return 0;
    }
    // Tested before the conversion, which is undefined for a double of 2^32 or more.
    if (rounded >= beyond) {
        held = true;
        return std::numeric_limits<unsigned>::max();
    }
    return unsigned(rounded);
}

} // namespace

tiff_resolution read_tiff_resolution(TIFF* t)
{
    tiff_resolution r;
    // TIFFGetField leaves a variable alone when its tag is absent, so these stand as the defaults.
    float x = 300, y = 300;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &y);
    if (unit == RESUNIT_NONE && x > 0 && y > 0)
        unit = RESUNIT_INCH;
    if (unit == RESUNIT_INCH) {
        // For 300 per inch, 300 / 0.0254 is about 11811.02, which gives 11811.
        r.x = held_within_range(x / 0.0254, r.held);
        r.y = held_within_range(y / 0.0254, r.held);
    } else if (unit == RESUNIT_CENTIMETER) {
        r.x = held_within_range(x * 100.0, r.held);
        r.y = held_within_range(y * 100.0, r.held);
    }
    return r;
}

tiff_resolution read_tiff_resolution(const unsigned char* data, std::size_t size)
{
    tiff_memory m{data, toff_t(size)};
    TIFF* t = open_tiff_in_memory(m, "", "rm");
    if (!t)
        return tiff_resolution();
    const tiff_resolution r = read_tiff_resolution(t);
    TIFFClose(t);
    return r;
}

} // namespace kiv
