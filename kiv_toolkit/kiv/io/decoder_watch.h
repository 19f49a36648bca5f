#pragma once
// The limits the isolated decoder's child is held to, watched from this side.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <string>

namespace kiv {
namespace detail {

// A decoder that computes for ever is stopped when one of its threads has had
// the limit's processor time: on a machine other programs keep busy, a decode
// gets a share of a processor and takes longer on the clock, not on the
// processor, and the work of a decode spread over threads takes each of them
// no longer than it would on processors of their own. A decoder that waits
// for ever has no processor time at all: the clock stops it, at a time far
// longer than the limit.
class decode_watch {
public:
    decode_watch(int processor_ms, qint64 wall_ms);

    // The child's process, once it runs.
    void follow(qint64 pid) { pid_ = pid; }

    // Whether a limit has run out.
    bool over();

    // How long a wait may last before over() is to be asked again, at least 1 ms.
    int wait_ms() const;

    // Why the child was stopped: the limit that ran out, with the time it
    // had, to the tenth of a second (not the limit cut to whole seconds).
    std::string refusal() const;

private:
    qint64 processor_ms_;
    QDeadlineTimer wall_;
    QDeadlineTimer next_look_;
    QElapsedTimer running_;
    qint64 pid_ = 0;
    qint64 busiest_ms_ = 0;
    bool over_processor_ = false;
    bool over_wall_ = false;
};

} // namespace detail
} // namespace kiv
