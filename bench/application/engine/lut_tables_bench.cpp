// The 2^24-word colour tables: expanding a look (17 and 33 points), building
// the key desaturation table and the ICC table, beside a memcpy of the same
// 64 MiB (the floor). Argument: workers (0 one, 1 all).
#include "support/bench_support.h"
#include "engine/lut_desaturate.h"
#include "engine/lut_full.h"
#include "engine/lut_icc.h"
#include "engine/lut_rgba_variable.h"
#include "kiv/base/global_storage.h"
#include "kiv/image/icc.h"
#include "kiv/parallel/image_threaded_process.h"
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstring>
#include <lcms2.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// 2^24 words of four bytes make 2^26 = 67,108,864 bytes, the 64 MiB that each iteration is counted
// as.
constexpr int64_t table_bytes = int64_t(1) << 26; // 2^24 words

// Must run before the timed loop: the count goes into global storage and stays there for later
// benchmarks until the next call, so each one that takes the argument sets it again.
void set_workers(const benchmark::State& state)
{
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    kiv::global_storage<std::string, int>::set("custom_core_count", state.range(0) ? all : 1);
}

// Call after the loop, when the iteration count is final: 10 iterations count as 640 MiB, so the
// rates compare directly with the memcpy row.
void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * table_bytes);
}

void BM_memcpy_64MiB(benchmark::State& state)
{
    bench_support::memcpy_floor(state, static_cast<size_t>(table_bytes));
}

// The identity table supplies the layout for the given edge, then every entry is overwritten with
// random colours. The fixed seed gives the same look on every run, which keeps timings comparable.
kiv::lut_rgba_variable look(int edge)
{
    kiv::lut_rgba_variable lut = kiv::lut_rgba_variable::identity(edge);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(0.f, 1.f);
    for (auto& v : lut.values)
        v = kiv::lut_entry{d(rng), d(rng), d(rng), 1.f};
    return lut;
}

// The look and the output buffer are made once, outside the loop, so only the expansion is timed.
void calc_full(benchmark::State& state, int edge)
{
    set_workers(state);
    const kiv::lut_rgba_variable lut = look(edge);
    kiv::lut_words full(kiv::lut_full_count);
    std::memset(full.data(), 0, table_bytes); // touched before the clock runs
    for (auto _ : state) {
        kiv::calc_lut_full(lut, full);
        benchmark::ClobberMemory();
    }
    report(state);
}
void BM_calc_lut_full_17(benchmark::State& s) { calc_full(s, 17); }
void BM_calc_lut_full_33(benchmark::State& s) { calc_full(s, 33); }

// The lattice is read from its file before the loop, so the timing holds the table's building and
// no file access.
void BM_desaturation_table(benchmark::State& state)
{
    set_workers(state);
    kiv::lut_lattice_17 lattice;
    kiv::load_3dl_lut_17(lattice, kiv::desaturate_green_path);
    kiv::desaturation_words table(kiv::lut_full_count);
    for (auto _ : state) {
        kiv::build_desaturation_table(lattice, table);
        benchmark::ClobberMemory();
    }
    report(state);
}

// One transform serves all iterations, so its creation is not timed; it is deleted only after the
// loop because every update reads through it.
void BM_update_icc_lut(benchmark::State& state)
{
    set_workers(state);
    cmsHPROFILE srgb = kiv::create_srgb_profile();
    cmsHPROFILE adobe = kiv::load_adobe_rgb_profile();
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_BGRA_8, adobe, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    kiv::icc_lut_image table = kiv::make_icc_lut();
    for (auto _ : state) {
        kiv::update_icc_lut(table, transform);
        benchmark::ClobberMemory();
    }
    report(state);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(adobe);
}

void worker_args(benchmark::internal::Benchmark* b)
{
    // Real time is measured because the work runs on several threads, and the calling thread's CPU
    // time would miss the others' share.
    b->Arg(0)->Arg(1)->ArgName("all_workers")->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_memcpy_64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_calc_lut_full_17)->Apply(worker_args);
BENCHMARK(BM_calc_lut_full_33)->Apply(worker_args);
BENCHMARK(BM_desaturation_table)->Apply(worker_args);
BENCHMARK(BM_update_icc_lut)->Apply(worker_args);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The driver's pool keeps the worker count of its first use; make it with
    // all workers, so that the one-worker runs only differ in their bands.
    kiv::global_storage<std::string, int>::set("custom_core_count",
                                               static_cast<int>(std::thread::hardware_concurrency()));
    // An empty job over a single pixel is enough to count as the first use; it has to come after
    // the worker count is stored and before any benchmark runs.
    kiv::image_threaded_process(QRect(0, 0, 1, 1), [](QRect) {}, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
