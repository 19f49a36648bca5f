// The strip driver on a 24 MP 4-byte image: a trivial per-pixel pass at 1, 2,
// 4 and 8 workers beside a memcpy of the same bytes, and the fixed cost of one
// call on a 64 x 64 area.
#include "kiv/parallel/image_threaded_process.h"
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

// A non-owning 4-byte image of the benchmark's own. The tag gives every
// worker count its own storage type, because the driver keeps one pool per
// type with the worker count of its first call.
template <int Tag>
struct bench_store {
    int w = 0, h = 0;
    uint32_t* pixels = nullptr;
};

namespace kiv {
template <int Tag>
class image_unified<bench_store<Tag>> : public bench_store<Tag> {
public:
    image_unified(int width, int height, uint32_t* data)
    {
        this->w = width;
        this->h = height;
        this->pixels = data;
    }
};
template <int Tag>
struct image_rows<bench_store<Tag>> {
    using image = image_unified<bench_store<Tag>>;
    static int width(const image& i) { return i.w; }
    static int height(const image& i) { return i.h; }
    static int bytes_per_pixel(const image&) { return 4; }
    static unsigned char* row(image& i, int y)
    {
        return reinterpret_cast<unsigned char*>(i.pixels + static_cast<size_t>(y) * static_cast<size_t>(i.w));
    }
};
} // namespace kiv

namespace {

constexpr int big_w = 6000, big_h = 4000;
constexpr size_t big_pixels = static_cast<size_t>(big_w) * big_h;
constexpr int64_t big_bytes = static_cast<int64_t>(big_pixels) * 4;

std::vector<uint32_t>& source_buffer()
{
    static std::vector<uint32_t> buffer(big_pixels, 0x80402010u);
    return buffer;
}
std::vector<uint32_t>& target_buffer()
{
    static std::vector<uint32_t> buffer(big_pixels, 0u);
    return buffer;
}

void set_workers(int n)
{
    kiv::global_storage<std::string, int>::set("custom_core_count", n);
}

// Inverts the colour bytes and keeps alpha.
template <int Tag>
void invert_strip(kiv::image_unified<bench_store<Tag>>& img, QRect strip)
{
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        uint32_t* row = img.pixels + static_cast<size_t>(y) * static_cast<size_t>(img.w);
        for (int x = strip.left(); x <= strip.right(); ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

void BM_memcpy(benchmark::State& state)
{
    auto& from = source_buffer();
    auto& to = target_buffer();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), static_cast<size_t>(big_bytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * big_bytes);
}
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

template <int Workers>
void BM_per_pixel_pass(benchmark::State& state)
{
    set_workers(Workers);
    kiv::image_unified<bench_store<Workers>> img(big_w, big_h, target_buffer().data());
    for (auto _ : state) {
        kiv::image_threaded_process<bench_store<Workers>, 0>(img, QRect(0, 0, big_w, big_h),
                                                             &invert_strip<Workers>);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * big_bytes);
}
BENCHMARK_TEMPLATE(BM_per_pixel_pass, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_per_pixel_pass, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_per_pixel_pass, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_per_pixel_pass, 8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pass through the pixel-range form, which starts its threads per call.
template <int Workers>
void BM_per_pixel_pass_pixel_range(benchmark::State& state)
{
    using store = bench_store<Workers + 100>;
    set_workers(Workers);
    kiv::image_unified<store> img(big_w, big_h, target_buffer().data());
    for (auto _ : state) {
        kiv::image_threaded_process<store, 0>(
            img, [](kiv::image_unified<store>&, kiv::unified_pixel_iterator<store> begin,
                    kiv::unified_pixel_iterator<store> end, unsigned int) {
                for (uint32_t* p = reinterpret_cast<uint32_t*>(begin.get());
                     p != reinterpret_cast<uint32_t*>(end.get()); ++p)
                    *p ^= 0x00FFFFFFu;
            });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * big_bytes);
}
BENCHMARK_TEMPLATE(BM_per_pixel_pass_pixel_range, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_per_pixel_pass_pixel_range, 8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fixed cost of one call: a 64 x 64 area, where the pixels take next to no time.
template <int Workers>
void BM_call_on_64x64(benchmark::State& state)
{
    static std::vector<uint32_t> small(64 * 64, 0u);
    set_workers(Workers);
    kiv::image_unified<bench_store<Workers>> img(64, 64, small.data());
    for (auto _ : state) {
        kiv::image_threaded_process<bench_store<Workers>, 0>(img, QRect(0, 0, 64, 64), &invert_strip<Workers>);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 64 * 64 * 4);
}
BENCHMARK_TEMPLATE(BM_call_on_64x64, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_call_on_64x64, 8)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
