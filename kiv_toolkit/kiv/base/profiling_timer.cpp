/*
 * Measures the time between points on one clock and prints it in seconds. The constructor takes
 * the start, lap appends a time point, and the destructor, when print is set, turns these points
 * into stage lengths. The readings go through now, so a clock given to set_clock serves all
 * timers.
 */
#include "kiv/base/profiling_timer.h"
#include <atomic>
#include <iostream>

namespace kiv {

namespace {

// Atomic so that set_clock may run while other threads call now.
std::atomic<profiling_timer::clock_function> clock_source{nullptr};

// Whole microseconds, as seconds.
double seconds_between(profiling_timer::clock::time_point from, profiling_timer::clock::time_point to)
{
    // The integer division drops what is below a microsecond: 1234567 ns gives 0.001234.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return static_cast<double>(ns / 1000) / 1e6;
}

// Callers make sure that seconds is above 0, which a stage shorter than a microsecond is not.
void write_throughput(std::ostream& out, double bytes, double seconds)
{
    out << " \t" << bytes / seconds / 1073741824.0 << " GB/s";
}

} // namespace

void profiling_timer::set_clock(clock_function function)
{
    clock_source.store(function);
}

profiling_timer::clock::time_point profiling_timer::now()
{
    clock_function f = clock_source.load();
    return f ? f() : clock::now();
}

// A null name becomes empty, as a std::string must not be built from null.
profiling_timer::profiling_timer(const char* name_, bool print_, uint64_t bytes_)
    : name(name_ ? name_ : ""), print(print_), bytes(bytes_)
{
    start = now();
}

void profiling_timer::lap(const std::string& text, int lap_bytes)
{
    lap_record record;
    // The size before the append, so numbering starts at 0: a first lap with the text "load" is
    // named "0 load".
    record.name = std::to_string(laps.size());
    if (!text.empty()) {
        record.name += ' ';
        record.name += text;
    }
    record.bytes = lap_bytes;
    record.time = now();
    laps.push_back(std::move(record));
}

profiling_timer::~profiling_timer()
{
    if (print)
        write_report();
}

void profiling_timer::write_report() const
{
    std::ostream& out = std::cout;
    const double total = seconds_between(start, now());
    if (name.empty()) {
        out << "timer time: " << total;
    } else {
        out << total << " \t<- " << name;
        if (bytes != 0 && total > 0)
            write_throughput(out, static_cast<double>(bytes), total);
    }
    out << std::endl;

    clock::time_point previous = start;
    // Laps hold time points, not lengths: laps 2 ms and 5 ms after the start print 0.002 and
    // 0.003.
    for (const lap_record& l : laps) {
        const double stage = seconds_between(previous, l.time);
        out << "  " << stage << " \t<- " << l.name;
        if (l.bytes != 0 && stage > 0)
            write_throughput(out, static_cast<double>(l.bytes), stage);
        out << std::endl;
        previous = l.time;
    }
    if (!laps.empty())
        out << "  " << seconds_between(previous, now()) << " to end" << std::endl;
}

} // namespace kiv
