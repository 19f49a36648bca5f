// Finding the brush record in a "Description" text: a hostile 1.2 MB text of
// end markers (target: well under 50 ms; it took minutes when every marker
// restarted the search) and a sound record with a 600 KB thumbnail.
#include "workflow/brush_record.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

void end_markers_1200KB(benchmark::State& state)
{
    std::string text = "0142";
    while (text.size() < 1200000)
        text += "656E64";
    for (auto _ : state)
        benchmark::DoNotOptimize(extract_brush_record(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(end_markers_1200KB)->Unit(benchmark::kMillisecond);

void record_with_600KB_thumbnail(benchmark::State& state)
{
    brush_settings s;
    s.thumbnail_png.assign(600000, 'x');
    // Markers inside the data, as a thumbnail may hold them by chance.
    for (size_t i = 0; i + 3 <= s.thumbnail_png.size(); i += 300)
        std::memcpy(&s.thumbnail_png[i], "end", 3);
    const std::string text = hex_encode(make_brush_record(s).serialize(false));
    for (auto _ : state)
        benchmark::DoNotOptimize(extract_brush_record(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(record_with_600KB_thumbnail)->Unit(benchmark::kMillisecond);

// The floor: copying the same bytes.
void memcpy_1200KB(benchmark::State& state)
{
    const std::string from(1200000, 'x');
    std::string to(from.size(), '\0');
    for (auto _ : state) {
        std::memcpy(&to[0], from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(memcpy_1200KB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
