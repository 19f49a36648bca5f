#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

// Times a scope and its stages. When print is set, the destructor writes the
// total, one line per lap and the time from the last lap to the end to
// standard output, with GB/s where a byte count is known.
class profiling_timer {
public:
    using clock = std::chrono::steady_clock;
    // Where the timers read the time; tests put a clock of their own here.
    using clock_function = clock::time_point (*)();

    struct lap_record {
        std::string name;
        clock::time_point time;
        int bytes = 0; // processed in the stage that ends at this lap
    };

    profiling_timer(const char* name, bool print, uint64_t bytes = 0);
    profiling_timer(const profiling_timer&) = delete;
    profiling_timer& operator=(const profiling_timer&) = delete;
    ~profiling_timer();

    // Marks the end of a stage; it is named by its number, then the text.
    void lap(const std::string& text, int bytes = 0);

    // Null restores the steady clock.
    static void set_clock(clock_function function);
    static clock::time_point now();

    std::string name;
    std::vector<lap_record> laps;
    bool print;
    uint64_t bytes;
    clock::time_point start;

private:
    void write_report() const;
};

} // namespace kiv
