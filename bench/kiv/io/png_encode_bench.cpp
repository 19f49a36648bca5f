// The PNG encoder on a 24 MP cut-out: the fast and the slower mode on one
// worker and on all, beside libpng at its default level (one thread, its
// default filters) and a memcpy of the same bytes; both modes on 24 MP photos
// and on 1800 x 1200 green-screen photos. File sizes are counters.
#include "kiv/base/global_storage.h"
#include "kiv/io/fpng.h"
#include "kiv/parallel/image_threaded_process.h"
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#ifdef KIV_HAVE_LIBPNG
#include <png.h>
#endif
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times kiv's PNG encoder against other routes and reports throughput over the raw pixel bytes,
// with the file size in the png_MB counter. Test pictures are generated from fixed seeds on first
// use, kept in function-local statics and handed out by reference, so runs encode identical pixels
// and sizes can be compared. Each benchmark of our encoder first sets the process-wide worker
// count through set_workers, then hands pixels and mode flags to encode_loop. main has to run the
// parallel driver once before any benchmark does.
constexpr int W = 6000, H = 4000;

// A subject inside an ellipse with a soft edge, transparent black around it.
const std::vector<std::uint8_t>& cut_out()
{
    // Built by the first caller and then shared. The benchmarks fetch the picture before or
    // outside their timed loop, so generating it is not measured.
    static const std::vector<std::uint8_t> v = [] {
        std::vector<std::uint8_t> p(std::size_t(W) * H * 4);
        std::uint32_t noise = 12345;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The ellipse has half-axes of 2100 and 1800 pixels around the centre; d is the
                // squared normalised distance, 1.0 on its rim.
                const double dx = (x - W / 2.0) / (W * 0.35), dy = (y - H / 2.0) / (H * 0.45);
                const double d = dx * dx + dy * dy;
                // Alpha falls linearly from 255 to 0 while d goes from 0.98 to 1.0: at d = 0.99 it
                // is 0.01 / 0.02 * 255 = 127.5, cut to 127.
                const int a = d < 0.98 ? 255 : d > 1.0 ? 0 : static_cast<int>((1.0 - d) / 0.02 * 255);
                std::uint8_t* q = &p[(std::size_t(y) * W + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    // The generator steps once per channel, for transparent pixels too, so the
                    // noise at a position does not depend on the shape of the ellipse. Unsigned
                    // overflow wraps, which the generator relies on.
                    noise = noise * 1664525u + 1013904223u;
                    const double s = 128.0 + 60.0 * std::sin(x * 0.0021 + c) * std::cos(y * 0.0017 - c) +
                                     30.0 * std::sin((x + y) * 0.013) + static_cast<int>((noise >> 24) & 7) - 3;
                    // Colour is zeroed where alpha is 0, so the surroundings are long runs of zero
                    // bytes. Elsewhere s lies between 35 and 222, and the clamp only guards the
                    // cast against changed constants.
                    q[c] = a ? static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, s))) : 0;
                }
                q[3] = static_cast<std::uint8_t>(a);
            }
        return p;
    }();
    return v;
}

// The argument is a switch, not a count: 0 means one worker, anything else the number of hardware
// threads. The setting is global and stays until the next call, so a benchmark that depends on it
// must set it itself.
void set_workers(int all)
{
    kiv::global_storage<std::string, int>::set("custom_core_count",
                                               all ? static_cast<int>(std::thread::hardware_concurrency()) : 1);
}

// Encodes the picture in the mode of the flags; the file's size is a counter.
void encode_loop(benchmark::State& state, const std::vector<std::uint8_t>& pixels, std::uint32_t flags, int w = W,
                 int h = H)
{
    // Kept outside the loop so that the last file is still there for the size counter. The pixels
    // must hold w * h * 4 bytes, so a picture of another size than W x H has to pass its own
    // dimensions.
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        if (!kiv::fpng::fpng_encode_image_to_memory(pixels.data(), w, h, 4, png, flags))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(png.data());
    }
    // Counts raw input bytes, not compressed ones, so the rates of encoders with different file
    // sizes stay comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    state.counters["png_MB"] = double(png.size()) / 1e6;
}

void BM_png_ours(benchmark::State& state, std::uint32_t flags)
{
    set_workers(static_cast<int>(state.range(0)));
    encode_loop(state, cut_out(), flags);
}

// The route this encoder replaced, as the anchor for its speed-up: every row
// filtered with "Up" on one thread, one libdeflate stream at level 1.
void BM_png_single_stream_route(benchmark::State& state)
{
    const auto& pixels = cut_out();
    // A PNG row is preceded by one filter-type byte, hence n + 1: 24001 bytes per row and
    // 96,004,000 in all.
    const std::size_t n = std::size_t(W) * 4, filtered_bytes = (n + 1) * H;
    std::vector<std::uint8_t> filtered(filtered_bytes), out;
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    // Sized for the worst case, since libdeflate returns 0 instead of a partial stream when the
    // output does not fit.
    out.resize(libdeflate_zlib_compress_bound(c, filtered_bytes));
    std::size_t size = 0;
    for (auto _ : state) {
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* cur = pixels.data() + std::size_t(y) * n;
            std::uint8_t* d = filtered.data() + std::size_t(y) * (n + 1);
            // Type 2 is "Up", type 0 is unfiltered. The first row has no row above it, and cur[i -
            // n] would read before the start of the pixels, so it is copied as it is.
            d[0] = y > 0 ? 2 : 0;
            if (y == 0)
                std::memcpy(d + 1, cur, n);
            else
                for (std::size_t i = 0; i < n; ++i)
                    d[1 + i] = std::uint8_t(cur[i] - cur[i - n]);
        }
        // Only the zlib stream is produced here; no PNG signature, chunks or checksums of chunks
        // are written, so the counter is the size of the compressed data alone.
        size = libdeflate_zlib_compress(c, filtered.data(), filtered_bytes, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_compressor(c);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    state.counters["png_MB"] = double(size) / 1e6;
}

#ifdef KIV_HAVE_LIBPNG
// libpng delivers the file in pieces, in order; each is appended to the vector registered with
// png_set_write_fn.
void write_to_vector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void BM_png_libpng_default(benchmark::State& state)
{
    const auto& pixels = cut_out();
    std::vector<std::uint8_t> out;
    std::vector<png_bytep> rows(H);
    // libpng takes non-const row pointers though it only reads them when writing, hence the cast.
    // The pointers refer straight into the shared picture.
    for (int y = 0; y < H; ++y)
        rows[y] = const_cast<png_bytep>(pixels.data() + std::size_t(y) * W * 4);
    for (auto _ : state) {
        // Cleared on each pass because write_to_vector appends; otherwise the file of one pass
        // would follow that of the last and the counter would grow.
        out.clear();
        out.reserve(pixels.size() / 2);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back here, so this must be set before the calls that
        // write. The struct is released on this path as well as at the end of a pass.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &out, write_to_vector, nullptr);
        png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    state.counters["png_MB"] = double(out.size()) / 1e6;
}

#endif

// Opaque 24 MP photos: 0 noise-free (smooth shading), 1 noisy (sensor grain on
// the same shading). The slower mode must never give the larger file.
const std::vector<std::uint8_t>& photo(int kind)
{
    static std::vector<std::uint8_t> made[2];
    // kind indexes the array and must be 0 or 1; an empty slot means that picture has not been
    // made yet.
    std::vector<std::uint8_t>& p = made[kind];
    if (p.empty()) {
        p.resize(std::size_t(W) * H * 4);
        std::uint32_t noise = 777;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t* q = &p[(std::size_t(y) * W + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    noise = noise * 1664525u + 1013904223u;
                    // The shading spans 38 to 218 and the grain adds -16 to 15, so values stay
                    // within 22 to 233 and clipping does not flatten the grain.
                    const double s = 128.0 + 90.0 * std::sin(x * 0.0011 + c) * std::cos(y * 0.0009 - 2 * c) +
                                     (kind ? static_cast<int>((noise >> 24) & 31) - 16 : 0);
                    q[c] = static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, s)));
                }
                q[3] = 255;
            }
    }
    return p;
}

void BM_png_photo(benchmark::State& state, std::uint32_t flags)
{
    // The second argument selects the workers, the first the picture, in the order of the ArgNames
    // given at registration.
    set_workers(static_cast<int>(state.range(1)));
    encode_loop(state, photo(static_cast<int>(state.range(0))), flags);
}

// Green-screen photos of 1800 x 1200, the size at which the slower mode once
// wrote the larger file: 0 the photo as shot (a grainy subject on a backdrop
// with sensor grain), 1 its keyed cut-out (backdrop transparent, soft edge).
constexpr int GW = 1800, GH = 1200;

const std::vector<std::uint8_t>& green_screen(int kind)
{
    static std::vector<std::uint8_t> made[2];
    std::vector<std::uint8_t>& p = made[kind];
    if (p.empty()) {
        p.resize(std::size_t(GW) * GH * 4);
        std::uint32_t noise = 99;
        for (int y = 0; y < GH; ++y)
            for (int x = 0; x < GW; ++x) {
                std::uint8_t* q = &p[(std::size_t(y) * GW + x) * 4];
                const double dx = (x - GW / 2.0) / (GW * 0.25), dy = (y - GH / 2.0) / (GH * 0.4);
                const double d = dx * dx + dy * dy;
                // A wider edge than in cut_out: alpha drops over d from 0.95 to 1.0, so d = 0.975
                // gives 127.
                const int a = d < 0.95 ? 255 : d > 1.0 ? 0 : static_cast<int>((1.0 - d) / 0.05 * 255);
                noise = noise * 1664525u + 1013904223u;
                // One draw from -8 to 7 per pixel, shared by the three channels, so the grain
                // changes mostly brightness.
                const int grain = static_cast<int>(noise >> 28) - 8;
                const int subject[3] = {112 + grain + (y >> 5), 80 + grain, 64 + grain + (x >> 6)};
                const int backdrop[3] = {16 + (grain >> 1), 224 + grain - (y >> 6), 32 + (grain >> 1)};
                for (int c = 0; c < 3; ++c) {
                    // Mixes subject and backdrop by alpha in both kinds: with a = 127, red 112
                    // over 16 gives (14224 + 2048) / 255 = 63. The cut-out therefore keeps some
                    // green in its soft edge, and only fully transparent pixels become zero.
                    const int v = kind == 1 && a == 0 ? 0 : (a * subject[c] + (255 - a) * backdrop[c]) / 255;
                    q[c] = static_cast<std::uint8_t>(std::min(255, std::max(0, v)));
                }
                q[3] = static_cast<std::uint8_t>(kind == 1 ? a : 255);
            }
    }
    return p;
}

void BM_png_green_screen(benchmark::State& state, std::uint32_t flags)
{
    set_workers(1); // all workers, as a save runs
    encode_loop(state, green_screen(static_cast<int>(state.range(0))), flags, GW, GH);
}

void BM_memcpy(benchmark::State& state)
{
    const auto& pixels = cut_out();
    // Filling the target touches its memory before timing starts, so first-use page faults are not
    // counted as copying.
    std::vector<std::uint8_t> target(pixels.size(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), pixels.data(), pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}

} // namespace

// Wall-clock time is used in these registrations because the CPU time reported by default covers
// the main thread and would miss work done on worker threads.
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_png_single_stream_route)->Unit(benchmark::kMillisecond)->UseRealTime();
// The captured number is the encoder's flags value: 0 for the fast mode, 1 for the slower one.
BENCHMARK_CAPTURE(BM_png_ours, fast, 0u)->ArgName("all_workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_png_ours, slower, 1u)->ArgName("all_workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_png_photo, fast, 0u)->ArgNames({"noisy", "all_workers"})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_png_photo, slower, 1u)->ArgNames({"noisy", "all_workers"})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_png_green_screen, fast, 0u)->ArgName("cut_out")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_png_green_screen, slower, 1u)->ArgName("cut_out")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef KIV_HAVE_LIBPNG
// The pass count is fixed at two, which bounds the run time instead of letting the library choose
// it.
BENCHMARK(BM_png_libpng_default)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
#endif

int main(int argc, char** argv)
{
    // The driver's pool keeps the worker count of its first use: make it with all.
    kiv::global_storage<std::string, int>::set("custom_core_count",
                                               static_cast<int>(std::thread::hardware_concurrency()));
    // An empty job on a single pixel is enough to create the pool. It must come before the
    // benchmarks, since one of them might otherwise make the first use with one worker.
    kiv::image_threaded_process(QRect(0, 0, 1, 1), [](QRect) {}, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
