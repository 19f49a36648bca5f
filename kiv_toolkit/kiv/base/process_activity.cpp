#include "kiv/base/process_activity.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kiv {

namespace {

// A small file of /proc, whole; empty when it cannot be read.
std::string read_small(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

} // namespace

process_activity read_process_activity(qint64 pid)
{
    static const long ticks_per_second = std::max(1L, ::sysconf(_SC_CLK_TCK));
    process_activity activity;
    if (pid <= 0)
        return activity;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (!folder)
        return activity;
    long long all_ticks = 0, most_ticks = 0, run_or_wait = 0;
    bool counted = true;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const std::string thread = tasks + '/' + entry->d_name;
        const std::string stat = read_small(thread + "/stat");
        // After the name in parentheses (which may hold anything): the state,
        // then ten fields, then the time in user and in system mode.
        const std::size_t close = stat.rfind(')');
        char state = 0;
        long long user = 0, system = 0;
        if (close == std::string::npos ||
            std::sscanf(stat.c_str() + close + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &state,
                        &user, &system) != 3)
            continue;
        // A zombie or dead thread has ended; the process is there while any other is.
        if (state == 'Z' || state == 'X' || state == 'x')
            continue;
        activity.present = true;
        // R: running or waiting for a processor; D: waiting for the disk.
        activity.wants_processor = activity.wants_processor || state == 'R' || state == 'D';
        all_ticks += user + system;
        most_ticks = std::max(most_ticks, user + system);
        // Nanoseconds on a processor, then waiting for one.
        long long on = 0, waiting = 0;
        if (std::sscanf(read_small(thread + "/schedstat").c_str(), "%lld %lld", &on, &waiting) == 2)
            run_or_wait += on + waiting;
        else
            counted = false;
    }
    ::closedir(folder);
    activity.processor_ms = qint64(all_ticks) * 1000 / ticks_per_second;
    activity.busiest_ms = qint64(most_ticks) * 1000 / ticks_per_second;
    activity.run_or_wait_ns = activity.present && counted ? qint64(run_or_wait) : -1;
    return activity;
}

qint64 busiest_thread_ms(qint64 pid)
{
    return read_process_activity(pid).busiest_ms;
}

stuck_watch::stuck_watch(qint64 processor_ms, qint64 idle_ms, qint64 wall_ms)
    : processor_limit_(processor_ms), idle_limit_(idle_ms), wall_(wall_ms)
{
    running_.start();
    since_look_.start();
}

void stuck_watch::follow(qint64 pid)
{
    pid_ = pid;
    const process_activity now = read_process_activity(pid);
    start_processor_ms_ = last_processor_ms_ = now.processor_ms;
    last_run_or_wait_ns_ = now.run_or_wait_ns;
    since_look_.restart();
}

stuck_watch::verdict stuck_watch::look(bool waiting_on_us)
{
    if (verdict_ != verdict::working)
        return verdict_;
    const qint64 interval = since_look_.restart();
    if (pid_ > 0) {
        const process_activity now = read_process_activity(pid_);
        if (now.present) {
            used_ms_ = now.processor_ms - start_processor_ms_;
            // How long of the interval it ran or waited for a processor: all
            // of it when it is ready to run now (a sleep between two looks
            // is too short to matter), else what the system counted.
            qint64 active = interval;
            if (!waiting_on_us && !now.wants_processor) {
                if (now.run_or_wait_ns >= 0 && last_run_or_wait_ns_ >= 0)
                    active = (now.run_or_wait_ns - last_run_or_wait_ns_) / 1000000;
                else
                    active = now.processor_ms - last_processor_ms_;
            }
            idle_ms_ += interval - std::clamp<qint64>(active, 0, interval);
            last_processor_ms_ = now.processor_ms;
            last_run_or_wait_ns_ = now.run_or_wait_ns;
        } else {
            // Ended (or only its zombie is left) with the work unfinished:
            // it will never finish it, which is no reason to wait for the clock.
            idle_ms_ += interval;
        }
    }
    if (used_ms_ >= processor_limit_)
        verdict_ = verdict::computed_too_long;
    else if (idle_ms_ >= idle_limit_)
        verdict_ = verdict::idle_too_long;
    else if (wall_.hasExpired())
        verdict_ = verdict::too_long_on_the_clock;
    return verdict_;
}

} // namespace kiv
