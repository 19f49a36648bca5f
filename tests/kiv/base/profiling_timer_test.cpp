/*
 * Checks the text a profiling_timer prints at the end of its life, and the laps it records. The
 * first test replaces the clock by a variable that moves only when told to, so the printed seconds
 * can be compared exactly. The second uses the real clock and can check just names and order.
 */
#include "kiv/base/profiling_timer.h"
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using kiv::profiling_timer;

// Lives outside the function because set_clock takes a plain function pointer, which cannot carry
// state. It is not reset between cases, as only differences count.
profiling_timer::clock::time_point fake_now{};
profiling_timer::clock::time_point fake_clock()
{
    return fake_now;
}

// Removes the fake clock in the destructor, so it does not outlast the test even on an early
// return.
struct fake_clock_guard {
    fake_clock_guard() { profiling_timer::set_clock(&fake_clock); }
    ~fake_clock_guard() { profiling_timer::set_clock(nullptr); }
};

TEST(ProfilingTimer, ReportFromInjectedClock)
{
    struct step {
        nanoseconds wait;
        std::string text;
        int bytes;
    };
    struct cas {
        const char* name;
        bool print;
        uint64_t bytes;
        std::vector<step> laps;
        nanoseconds tail; // from the last lap (or the start) to the end
        std::string expected;
    };
    // The total is the sum of laps and tail: 0.5 + 0.25 + 0.125 = 0.875. Throughput counts 2^30
    // bytes as a GB, so 2^29 bytes in 0.25 s give 2 GB/s.
    const std::vector<cas> cases = {
        {"update_images", true, 0, {{milliseconds(500), "init", 0}, {milliseconds(250), "correct_rotation", 0}},
         milliseconds(125),
         "0.875 \t<- update_images\n"
         "  0.5 \t<- 0 init\n"
         "  0.25 \t<- 1 correct_rotation\n"
         "  0.125 to end\n"},
        // no laps: one line; empty name: no throughput even with a byte count
        {"", true, 1u << 30, {}, seconds(2), "timer time: 2\n"},
        // 2^30 bytes in one second is 1 GB/s
        {"blur", true, 1u << 30, {}, seconds(1), "1 \t<- blur \t1 GB/s\n"},
        // laps named by number alone; a stage under 1 us is 0 and gets no throughput;
        // six significant digits
        {"x", true, 0, {{nanoseconds(999), "", 1000}, {milliseconds(250), "", 1 << 29}, {nanoseconds(1234567890), "", 0}},
         microseconds(3),
         "1.48457 \t<- x\n"
         "  0 \t<- 0\n"
         "  0.25 \t<- 1 \t2 GB/s\n"
         "  1.23457 \t<- 2\n"
         "  3e-06 to end\n"},
        {"quiet", false, 0, {{seconds(1), "a", 0}}, seconds(1), ""},
    };

    fake_clock_guard guard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        {
            profiling_timer timer(c.name, c.print, c.bytes);
            for (const auto& s : c.laps) {
                fake_now += s.wait;
                timer.lap(s.text, s.bytes);
            }
            // The tail must pass before the scope closes, since the timer's destructor takes the
            // end time and prints the report.
            fake_now += c.tail;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST(ProfilingTimer, RealClockRecordsLapsInOrder)
{
    profiling_timer timer("real", false, 0);
    timer.lap("first");
    timer.lap("");
    ASSERT_EQ(timer.laps.size(), 2u);
    EXPECT_EQ(timer.laps[0].name, "0 first");
    EXPECT_EQ(timer.laps[1].name, "1");
    EXPECT_LE(timer.start, timer.laps[0].time);
    EXPECT_LE(timer.laps[0].time, timer.laps[1].time);
}

} // namespace
