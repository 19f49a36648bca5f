// Reading and writing a lookup-table document (".kivlut" layout: a few text
// members and one array of four reals per table entry) at edge lengths 17, 33
// and 65, beside a memcpy of the same bytes. The counter peak_bytes is the
// highest heap use above the starting point during one call, counted by the
// replaced operator new below; peak_per_text_byte shows that it grows in step
// with the document's size.
#include "kiv/base/json.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace {

// Builds a cube-shaped table document, then times parsing its text, writing it out and copying the
// text's bytes. The replaced allocation operators keep two shared totals, the live heap bytes and
// the highest value they reached. The parse and write loops note the live total, reset the peak to
// it, make the call and read how far the peak rose. That order matters, because the peak otherwise
// only ever climbs.
std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};

void note_allocation(void* p)
{
    // fetch_add returns the total before the addition, so the size is added once more to get the
    // total that includes this block.
    int64_t now = live_bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                  static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = peak_bytes.load();
    // A failed exchange reloads peak, so the test runs again on the newer value. With now at 150
    // and peak at 120, another thread storing 160 makes the exchange fail, and the loop ends
    // because 150 is not above 160.
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
}

void* counted_new(size_t n)
{
    // malloc(0) may return null, which would look like a failure here; operator new must return a
    // non-null pointer even for size zero.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    note_allocation(p);
    return p;
}

void counted_delete(void* p) noexcept
{
    if (!p)
        return;
    // The size must be read while the block is still allocated. Using the usable size on both
    // sides makes each block subtract what it added, even when delete is not told a size.
    live_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}

} // namespace

// These replacements act on the whole program. All six go through the same malloc and free pair,
// and the sized deletes ignore their size argument.
void* operator new(size_t n) { return counted_new(n); }
void* operator new[](size_t n) { return counted_new(n); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, size_t) noexcept { counted_delete(p); }

namespace {

using kiv::json::value;

// The edge must be at least 2, since the step divides by edge - 1. Edge 17 gives 4913 entries and
// a step of 0.0625, so each channel runs from 0 to 1.
value lut_document(int edge)
{
    value doc = value::object();
    doc.members.emplace_back("name", value::of_string("bench"));
    doc.members.emplace_back("uuid", value::of_string("{6f1c2a56-4d7e-4c1a-9a57-0d1f2e3b4c5d}"));
    doc.members.emplace_back("title", value::of_string("Benchmark look"));
    doc.members.emplace_back("program_name", value::of_string("Moravel"));
    doc.members.emplace_back("author_name", value::of_string("Bench"));
    doc.members.emplace_back("edge_length", value::of_integer(edge));
    value values = value::array();
    const size_t entries = static_cast<size_t>(edge) * edge * edge;
    values.elements.reserve(entries);
    const double step = 1.0 / (edge - 1);
    for (int r = 0; r < edge; ++r)
        for (int g = 0; g < edge; ++g)
            for (int b = 0; b < edge; ++b) {
                value entry = value::array();
                entry.elements.push_back(value::of_real(r * step));
                entry.elements.push_back(value::of_real(g * step));
                entry.elements.push_back(value::of_real(b * step));
                entry.elements.push_back(value::of_real(1.0));
                values.elements.push_back(std::move(entry));
            }
    doc.members.emplace_back("values", std::move(values));
    return doc;
}

const std::string& lut_text(int edge)
{
    // One slot per benchmarked edge, filled on first use and kept for later runs. Any edge other
    // than 17 or 33 shares the third slot, so a new size needs its own.
    static std::string texts[3];
    std::string& t = texts[edge == 17 ? 0 : edge == 33 ? 1 : 2];
    if (t.empty())
        t = lut_document(edge).to_json(true, 0, "%f");
    return t;
}

void report(benchmark::State& state, size_t bytes, int64_t peak)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["text_bytes"] = static_cast<double>(bytes);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_per_text_byte"] = static_cast<double>(peak) / static_cast<double>(bytes);
}

void BM_json_parse(benchmark::State& state)
{
    const std::string& text = lut_text(static_cast<int>(state.range(0)));
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t base = live_bytes.load();
        peak_bytes.store(base);
        value v = kiv::json::interpret(text);
        // Keeps the highest rise of any iteration, measured from that iteration's own base.
        peak = std::max(peak, peak_bytes.load() - base);
        benchmark::DoNotOptimize(v.members.data());
    }
    report(state, text.size(), peak);
}

void BM_json_write(benchmark::State& state)
{
    const int edge = static_cast<int>(state.range(0));
    // The document is built before the loop, so neither its time nor its memory counts towards
    // writing.
    const value doc = lut_document(edge);
    size_t bytes = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t base = live_bytes.load();
        peak_bytes.store(base);
        std::string text = doc.to_json(true, 0, "%f");
        peak = std::max(peak, peak_bytes.load() - base);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    report(state, bytes, peak);
}

void BM_memcpy_floor(benchmark::State& state)
{
    const std::string& text = lut_text(static_cast<int>(state.range(0)));
    std::vector<char> target(text.size());
    for (auto _ : state) {
        std::memcpy(target.data(), text.data(), text.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_json_parse)->Arg(17)->Arg(33)->Arg(65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_json_write)->Arg(17)->Arg(33)->Arg(65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpy_floor)->Arg(17)->Arg(33)->Arg(65)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
