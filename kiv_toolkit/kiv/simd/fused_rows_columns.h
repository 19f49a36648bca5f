#pragma once
// The one-pass form of a separable mask kernel: every band of image rows runs
// its rows pass a few rows ahead into a small ring of result rows and its
// columns pass from that ring straight back into the image, so the picture is
// read once and written once and no whole temporary plane is needed. The rows
// near a cut between bands, whose pixels the neighbouring band overwrites, are
// passed through the rows pass first, before any band writes.
#include "kiv/simd/byte_plane.h"
#include <cstddef>

namespace kiv {

// How a separable mask kernel runs: its own choice by radius, through a whole
// temporary plane, or in one pass (forcing one is for tests and benchmarks).
enum class mask_route { automatic, two_passes, fused };

class band_rows;

// The columns pass of one band: streams rows first..last of the image from
// the band's rows pass results (window radius r, clamped at the image's ends).
using band_stream = void (*)(band_rows& rows, const byte_plane& image, int radius);

// The rows pass results a band of image rows first..last needs: rows
// first - r .. last + r, clamped to the image. at(k) is valid from the moment
// compute_through(k) has run until the columns pass has moved r rows past k.
// Rows are `stride` bytes apart; the bytes past row_bytes up to the stride
// are 0, so vector loads may run over the end of a row.
class band_rows {
public:
    int first = 0, last = 0; // the band's image rows
    int row_bytes = 0;
    std::ptrdiff_t stride = 0;

    // Out of line on purpose: the AVX2 units call it too, and an inline copy
    // compiled there could be the one the linker keeps for everyone.
    const unsigned char* at(int k) const;

    // Runs the rows pass up to row k (chunks of whole ring blocks).
    void compute_through(int k);

    // The number of rows the ring holds beyond the window: rows are computed
    // this many at a time, so the rows passes see whole blocks of rows.
    static constexpr int chunk = 32;

private:
    friend void run_fused_rows_columns(const byte_plane&, int, int, plane_pass, band_stream, const strip_runner&);
    const byte_plane* image_ = nullptr;
    plane_pass rows_ = nullptr;
    int radius_ = 0;
    const unsigned char* top_ = nullptr;
    int top_first_ = 0;
    const unsigned char* bottom_ = nullptr;
    int bottom_first_ = 0;
    unsigned char* ring_ = nullptr;
    int ring_rows_ = 1;
    int own_first_ = 0, own_last_ = -1; // the rows this band passes through the rows pass itself
    int done_ = -1;                     // the last of them done so far
};

// Whether the one pass is the quicker route for this image and radius: while
// every worker's band holds at least 4r rows (each band passes 2r rows around
// its cuts and starts its column sums over 2r rows, work the two passes do
// not repeat) and the radius stays within fused_max_radius (beyond it the ring
// of rows outgrows the caches). Measured with bench/kiv/ops/mask.
bool fused_pass_pays(const byte_plane& image, int radius);

constexpr int fused_max_radius = 128;

// Runs `rows` and `stream` over the image in bands on `run`'s workers, one
// band per worker where every band can hold 2r rows, fewer where not. Leaves
// the same bytes as run_rows_then_columns with the matching columns pass.
void run_fused_rows_columns(const byte_plane& image, int bytes_per_pixel, int radius, plane_pass rows,
                            band_stream stream, const strip_runner& run);

} // namespace kiv
