#pragma once
// Pieces the benchmark programs share: the memcpy floor beside which a
// kernel's time is read, and the run of the programs whose code under test
// reports on std::cout (those that drive a window, the loaders).
#include <QApplication>
#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

namespace bench_support {

// Copies `bytes` from one touched buffer to another: the least any pass over
// that many bytes costs.
inline void memcpy_floor(benchmark::State& state, std::size_t bytes)
{
    std::vector<unsigned char> source(bytes, 3), target(bytes, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The floor for the byte count given as the benchmark's argument.
inline void memcpy_floor_of_argument(benchmark::State& state)
{
    memcpy_floor(state, static_cast<std::size_t>(state.range(0)));
}

// Runs the registered benchmarks after `prepare` (which builds what they use
// outside the clock). The window's timers and the loaders report to
// std::cout on every call; those lines are dropped and the results go to the
// real standard output (MORAVEL_BENCH_TIMERS=1 keeps them).
inline void run_benchmarks_without_chatter(const std::function<void()>& prepare)
{
    std::ostream results(std::cout.rdbuf());
    std::ofstream discard("/dev/null");
    std::streambuf* const standard_output = std::cout.rdbuf();
    if (qgetenv("MORAVEL_BENCH_TIMERS").isEmpty())
        std::cout.rdbuf(discard.rdbuf());
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&results);
    reporter.SetErrorStream(&std::cerr);
    prepare();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout.rdbuf(standard_output);
}

// The same on the offscreen platform, for the programs that drive a window.
inline int run_window_benchmarks(int argc, char** argv, const std::function<void()>& prepare)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    run_benchmarks_without_chatter(prepare);
    return 0;
}

} // namespace bench_support
