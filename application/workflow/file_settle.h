#pragma once
// Waiting for a file that is still being written into place: its size is read
// every interval until a reading is not larger than the one before, or the
// readings run out (a file that keeps growing must not hold the window).
// A file last changed long enough ago (file_settle_trusted_age_ms, and at
// least an interval) by this machine's clock is taken without a reading.
#include <QString>
#include <functional>

struct file_settle_result {
    int readings = 0;     // size readings taken after the first
    bool settled = true;  // false when the readings ran out while it still grew
};

// A directory ends at once; a missing file reads as 0 and ends after one
// wait. sleep_ms is called between readings, now_ms gives the clock in ms
// since the epoch (empty: the system's; tests pass their own).
file_settle_result wait_until_file_settles(const QString& path, int interval_ms, int max_readings,
                                           const std::function<void(int)>& sleep_ms,
                                           const std::function<qint64()>& now_ms = {});

// The window's wait: 100 ms apart, at most 100 readings (10 s).
constexpr int file_settle_interval_ms = 100;
constexpr int file_settle_max_readings = 100;
// Coarse file times (2 s on FAT cards, rounded down) can date a file that is
// still being written up to 2 s early: only a file older than this by its
// time is taken without a reading.
constexpr int file_settle_trusted_age_ms = 3000;
