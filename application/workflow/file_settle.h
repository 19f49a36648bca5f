#pragma once
// Waiting for a file that is still being written into place: its size is read
// every interval until a reading is not larger than the one before, or the
// readings run out (a file that keeps growing must not hold the window).
#include <QString>
#include <functional>

struct file_settle_result {
    int readings = 0;     // size readings taken after the first
    bool settled = true;  // false when the readings ran out while it still grew
};

// A directory ends after the first reading without waiting; a missing file
// reads as 0 and ends after one wait. sleep_ms is called between readings
// (tests pass their own).
file_settle_result wait_until_file_settles(const QString& path, int interval_ms, int max_readings,
                                           const std::function<void(int)>& sleep_ms);

// The window's wait: 100 ms apart, at most 100 readings (10 s).
constexpr int file_settle_interval_ms = 100;
constexpr int file_settle_max_readings = 100;
