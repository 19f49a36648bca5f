#include "kiv/simd/fused_rows_columns.h"
#include "kiv/base/kept_block.h"
#include "kiv/parallel/image_threaded_process.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kiv {

namespace {

// Rows first..first + count - 1 of the image through the rows pass into
// `count` rows at `to`.
void pass_rows(plane_pass rows, const byte_plane& image, int radius, int first, int count, unsigned char* to,
               std::ptrdiff_t stride)
{
    const byte_plane src{image.row(first), image.width, count, image.stride};
    const byte_plane dst{to, image.width, count, stride};
    rows(src, dst, radius, 0, count - 1);
}

int round_up(int v, int to)
{
    return (v + to - 1) / to * to;
}

} // namespace

const unsigned char* band_rows::at(int k) const
{
    if (k < own_first_)
        return top_ + static_cast<std::ptrdiff_t>(k - top_first_) * stride;
    if (k > own_last_)
        return bottom_ + static_cast<std::ptrdiff_t>(k - bottom_first_) * stride;
    return ring_ + static_cast<std::ptrdiff_t>((k - own_first_) % ring_rows_) * stride;
}

void band_rows::compute_through(int k)
{
    k = std::min(k, own_last_);
    while (done_ < k) {
        // Chunks start at whole multiples of `chunk` from own_first_ and the
        // ring holds a whole number of them, so no chunk wraps around.
        const int a = done_ + 1;
        const int b = std::min(a + chunk - 1, own_last_);
        const int slot = (a - own_first_) % ring_rows_;
        pass_rows(rows_, *image_, radius_, a, b - a + 1, ring_ + static_cast<std::ptrdiff_t>(slot) * stride, stride);
        done_ = b;
    }
}

bool fused_pass_pays(const byte_plane& image, int radius)
{
    return radius <= fused_max_radius &&
           static_cast<int64_t>(image.height) >= 4 * static_cast<int64_t>(radius) * strip_count_automatic();
}

void run_fused_rows_columns(const byte_plane& image, int bytes_per_pixel, int radius, plane_pass rows,
                            band_stream stream, const strip_runner& run)
{
    const int n = image.height;
    if (n <= 0 || image.width <= 0 || radius <= 0)
        return;
    const int r = radius;
    const int row_bytes = image.width * bytes_per_pixel;
    const std::ptrdiff_t stride = round_up(row_bytes, 64);

    // Every band holds at least 2r rows, so the rows a band needs from its
    // neighbours come from the cuts on either side of it only.
    const int64_t fit = static_cast<int64_t>(n) / (2 * static_cast<int64_t>(r));
    const int bands = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(strip_count_automatic(), fit)));
    auto band_first = [&](int i) { return static_cast<int>(static_cast<int64_t>(n) * i / bands); };

    // A window of 2r + 1 rows, a chunk computed ahead, whole chunks; never
    // more than the image has.
    const int ring_rows = std::min(round_up(2 * r + band_rows::chunk, band_rows::chunk),
                                   round_up(n, band_rows::chunk));
    const int zone_rows = std::min(2 * r, n);
    const size_t ring_bytes = static_cast<size_t>(ring_rows) * static_cast<size_t>(stride);
    const size_t zone_bytes = static_cast<size_t>(zone_rows) * static_cast<size_t>(stride);
    const int zones = bands - 1;
    const size_t total = ring_bytes * static_cast<size_t>(bands) + zone_bytes * static_cast<size_t>(zones);
    const kept_block_lease block = lease_kept_block(total);
    unsigned char* const rings = block.get();
    unsigned char* const zone_base = rings + ring_bytes * static_cast<size_t>(bands);
    // The bytes past every row stay 0 (vector loads read them, their lanes are thrown away).
    for (size_t at = 0; at < total; at += static_cast<size_t>(stride))
        std::memset(rings + at + row_bytes, 0, static_cast<size_t>(stride - row_bytes));
    auto zone = [&](int cut) { return zone_base + zone_bytes * static_cast<size_t>(cut); };

    // The rows around each cut, before any band writes: rows b - r .. b + r - 1
    // around the first row b of the band below the cut.
    if (zones > 0)
        run(QRect(0, 0, 1, zones),
            [&](QRect part) {
                for (int cut = part.top(); cut <= part.bottom(); ++cut) {
                    const int b = band_first(cut + 1);
                    const int z1 = std::max(0, b - r), z2 = std::min(n - 1, b + r - 1);
                    pass_rows(rows, image, r, z1, z2 - z1 + 1, zone(cut), stride);
                }
            },
            false);

    run(QRect(0, 0, 1, bands),
        [&](QRect part) {
            for (int i = part.top(); i <= part.bottom(); ++i) {
                band_rows h;
                h.first = band_first(i);
                h.last = band_first(i + 1) - 1;
                h.row_bytes = row_bytes;
                h.stride = stride;
                h.image_ = &image;
                h.rows_ = rows;
                h.radius_ = r;
                h.own_first_ = 0;
                h.own_last_ = n - 1;
                if (i > 0) {
                    h.top_ = zone(i - 1);
                    h.top_first_ = std::max(0, h.first - r);
                    h.own_first_ = h.first + r;
                }
                if (i < bands - 1) {
                    h.bottom_ = zone(i);
                    h.bottom_first_ = h.last + 1 - r;
                    h.own_last_ = h.last - r;
                }
                h.ring_ = rings + ring_bytes * static_cast<size_t>(i);
                h.ring_rows_ = ring_rows;
                h.done_ = h.own_first_ - 1;
                stream(h, image, r);
            }
        },
        false);
}

} // namespace kiv
