#include "kiv/io/decoder_watch.h"
#include "kiv/base/load_reasons.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace kiv {
namespace detail {

qint64 busiest_thread_ms(qint64 pid)
{
    static const long ticks_per_second = std::max(1L, ::sysconf(_SC_CLK_TCK));
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (!folder)
        return 0;
    long long most = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fd = ::open((tasks + '/' + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[1024];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        text[n] = 0;
        // After the name in parentheses (which may hold anything): the state,
        // then ten fields, then the time in user and in system mode.
        const char* at = std::strrchr(text, ')');
        long long user = 0, system = 0;
        if (at && std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &user, &system) == 2)
            most = std::max(most, user + system);
    }
    ::closedir(folder);
    return qint64(most) * 1000 / ticks_per_second;
}

decode_watch::decode_watch(int processor_ms, qint64 wall_ms)
    : processor_ms_(processor_ms), wall_(wall_ms), next_look_(processor_ms)
{
    running_.start();
}

bool decode_watch::over()
{
    if (over_processor_ || over_wall_)
        return true;
    // The threads are looked at only when one of them may have reached the
    // limit: none has had more processor time than has passed on the clock
    // since the last look.
    if (pid_ > 0 && next_look_.hasExpired()) {
        busiest_ms_ = busiest_thread_ms(pid_);
        over_processor_ = busiest_ms_ >= processor_ms_;
        next_look_.setRemainingTime(std::max<qint64>(10, processor_ms_ - busiest_ms_));
    }
    over_wall_ = !over_processor_ && wall_.hasExpired();
    return over_processor_ || over_wall_;
}

int decode_watch::wait_ms() const
{
    qint64 left = wall_.remainingTime();
    if (pid_ > 0)
        left = std::min(left, next_look_.remainingTime());
    return int(std::clamp<qint64>(left, 1, 1 << 30));
}

namespace {

std::string tenths(qint64 ms)
{
    return std::to_string(ms / 1000) + "." + std::to_string(ms / 100 % 10);
}

} // namespace

std::string decode_watch::refusal() const
{
    if (over_processor_)
        return load_reason_text(load_reason::took_too_long, {tenths(busiest_ms_)});
    return load_reason_text(load_reason::did_not_finish, {tenths(running_.elapsed())});
}

} // namespace detail
} // namespace kiv
