#include "kiv/io/decoder_watch.h"
#include "kiv/base/load_reasons.h"
#include "kiv/base/process_activity.h"
#include <algorithm>

namespace kiv {
namespace detail {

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
