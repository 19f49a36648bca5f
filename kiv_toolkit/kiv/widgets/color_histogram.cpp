#include "kiv/widgets/color_histogram.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/parallel/image_threaded_process.h"
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace kiv {

namespace {

// Walks outwards from bin q, right before left at each distance, to the first
// bin below threshold; q itself when the walk reaches either end first.
int edge_of_peak(const std::vector<float>& b, int q, float threshold)
{
    for (int d = 0;; ++d) {
        if (b[q + d] < threshold)
            return q + d;
        if (b[q - d] < threshold)
            return q - d;
        if (q + d > 253 || q - d <= 1)
            return q;
    }
}

// Four interleaved tables keep runs of equal values from stalling on one counter.
struct counter {
    std::uint64_t table[4][256] = {};

    color_histogram::counts merged() const
    {
        color_histogram::counts out{};
        for (int v = 0; v < 256; ++v)
            out[v] = table[0][v] + table[1][v] + table[2][v] + table[3][v];
        return out;
    }
};

} // namespace

color_histogram::color_histogram() : bins(256, 0.0f) {}

void color_histogram::calculate_chroma(const image_unified<image_freeimage>& image, int key)
{
    if (!image || image.bytes_per_pixel() != 4) {
        if (image)
            qWarning("color_histogram: the key-colour histogram needs a 32-bit image, not %d bits per pixel.",
                     image.bits_per_pixel());
        return;
    }
    calculate_chroma(image_access<const pixel_argb>{reinterpret_cast<const pixel_argb*>(image.data_row(0)), image.width(),
                                                    image.height(), 0},
                     key);
}

void color_histogram::calculate_chroma(image_access<const pixel_argb> image, int key)
{
    const int width = image.width;
    const int height = image.height;
    if (!image.data || width <= 0 || height <= 0)
        return;
    const size_t stride = static_cast<size_t>(width) + static_cast<size_t>(std::max(image.row_gap, 0));
    profiling_timer timer("histogram calculation", true);

    // Byte offsets within B, G, R, A.
    const int k = key == 1 ? 2 : key == 2 ? 1 : 0;
    const int p = k == 0 ? 1 : 0;
    const int q = k == 2 ? 1 : 2;
    // Bands of rows on the workers, each with its own tables; counts add up
    // to the same totals in any order.
    counts count{};
    std::mutex merge;
    image_threaded_process(QRect(0, 0, width, height), [&](QRect band) {
        counter c;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const unsigned char* row = reinterpret_cast<const unsigned char*>(image.data + stride * static_cast<size_t>(y));
            for (int x = 0; x < width; ++x) {
                const unsigned char* px = row + 4 * static_cast<size_t>(x);
                const int v = 2 * px[k] - (px[p] + px[q]);
                // -1 halves to 0 like every other small excess; below that nothing is keyed.
                const int value = v < -1 ? 0 : v / 2;
                ++c.table[x & 3][value];
            }
        }
        const counts part = c.merged();
        std::lock_guard<std::mutex> guard(merge);
        for (int v = 0; v < 256; ++v)
            count[v] += part[v];
    });

    timer.start = profiling_timer::now();
    calculate_statistics(count, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height), 0.003f);
}

void color_histogram::calculate_w8(image_access<pixel_w> image)
{
    if (!image.data || image.width <= 0 || image.height <= 0)
        return;
    const size_t stride = static_cast<size_t>(image.width) + static_cast<size_t>(std::max(image.row_gap, 0));
    counter c;
    for (int y = 0; y < image.height; ++y) {
        const pixel_w* row = image.data + stride * static_cast<size_t>(y);
        for (int x = 0; x < image.width; ++x)
            ++c.table[x & 3][row[x]];
    }
    calculate_statistics(c.merged(), static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height),
                         0.005f);
}

void color_histogram::calculate_argb32(image_access<pixel_argb> image)
{
    if (!image.data || image.width <= 0 || image.height <= 0)
        return;
    profiling_timer timer("histogram calculation", true);
    const size_t stride = static_cast<size_t>(image.width) + static_cast<size_t>(std::max(image.row_gap, 0));
    counter c;
    for (int y = 0; y < image.height; ++y) {
        const pixel_argb* row = image.data + stride * static_cast<size_t>(y);
        for (int x = 0; x < image.width; ++x) {
            const pixel_argb w = row[x];
            const int sum = static_cast<int>((w >> 16) & 0xff) + static_cast<int>((w >> 8) & 0xff) +
                            static_cast<int>(w & 0xff);
            ++c.table[x & 3][sum / 3];
        }
    }
    const counts count = c.merged();
    timer.start = profiling_timer::now();
    calculate_statistics(count, static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height),
                         0.012f);
}

void color_histogram::calculate_statistics(const counts& count, std::uint64_t total, float floor)
{
    if (total == 0)
        return;
    const float n = static_cast<float>(total);
    std::vector<float> b(256);
    float peak = 0.0f;
    for (int j = 0; j < 256; ++j) {
        b[j] = static_cast<float>(count[255 - j]) / n;
        peak = std::max(peak, b[j]);
    }
    bins = b;

    // The median lies in the dominant part of the picture, normally the backdrop.
    int median = 255;
    float sum = 0.0f;
    for (int j = 0; j < 256; ++j) {
        sum += b[j];
        if (sum > 0.5f) {
            median = j;
            break;
        }
    }
    // Where the median's peak falls off: a coarse and a fine pass.
    int q1 = median;
    if (median > 0 && median < 255)
        q1 = edge_of_peak(b, median, 0.01f);
    int q2 = q1;
    if (q1 >= 1 && q1 <= 254)
        q2 = edge_of_peak(b, q1, 0.005f);
    const int split = std::max(q2, 128);

    // Points 5 levels inside the first t of the pixels on either side of the
    // split; t grows until the points are a tenth of the track apart.
    float white = suggested_white;
    float black = suggested_black;
    float t = 0.007f;
    for (;;) {
        bool found = false;
        sum = 0.0f;
        for (int j = split; j <= 255; ++j) {
            sum += b[j];
            if (sum > t) {
                white = static_cast<float>(j - 5) / 255.0f;
                found = true;
                break;
            }
        }
        sum = 0.0f;
        for (int j = split; j >= 1; --j) {
            sum += b[j];
            if (sum > t) {
                black = static_cast<float>(j + 5) / 255.0f;
                found = true;
                break;
            }
        }
        if (std::fabs(black - white) >= 0.1)
            break;
        // Neither side reaches t, so no larger t can: no pair of points exists
        // (a uniform picture), and the previous suggestions stay.
        if (!found)
            return;
        t = static_cast<float>(static_cast<double>(t) + 0.002);
        if (t > 100.0f)
            return;
    }
    suggested_white = white;
    suggested_black = black;

    // Rare values are raised to the floor so that they stay visible.
    for (int j = 0; j < 256; ++j) {
        float v = b[j] / peak;
        if (v >= 0.001f && v <= floor)
            v = floor;
        bins[j] = v;
    }
    if (suggested_black > suggested_white)
        std::swap(suggested_black, suggested_white);
}

} // namespace kiv
