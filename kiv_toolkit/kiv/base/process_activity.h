#pragma once
// What a child process is doing, read from the system's view of its threads,
// and the watch that tells a child that is stuck from one that is only slow.
// On a machine other programs keep busy a child gets a share of a processor
// and takes longer on the clock, not on the processor: a time limit on the
// clock alone would give up work that was merely waiting its turn.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtGlobal>

namespace kiv {

struct process_activity {
    bool present = false;         // its threads could be read (it has not ended)
    bool wants_processor = false; // a thread runs, waits for a processor, or waits for the disk
    qint64 processor_ms = 0;      // processor time of all its threads together
    qint64 busiest_ms = 0;        // the most any one thread has had
    // Time its threads ran or waited for a processor, in nanoseconds, summed
    // over them; -1 where the system does not count it.
    qint64 run_or_wait_ns = -1;
};

process_activity read_process_activity(qint64 pid);

// The most processor time any one thread of a process has had, in
// milliseconds; 0 when its threads cannot be read (it has ended).
qint64 busiest_thread_ms(qint64 pid);

// Watches a child that is to finish a piece of work (answer a request, start
// up). It is stuck when it has had the processor time it may take without
// finishing (it computes for ever), or has done nothing for the idle time
// while it could have run (it waits for something that never comes); time it
// spent waiting for a processor counts as neither; a child that has ended (or
// only its zombie is left) with the work unfinished is idle. The clock stops it only
// at a time far longer than either, as a last resort.
class stuck_watch {
public:
    enum class verdict { working, computed_too_long, idle_too_long, too_long_on_the_clock };

    stuck_watch(qint64 processor_ms, qint64 idle_ms, qint64 wall_ms);

    // The child's process, once it has one; the work starts now.
    void follow(qint64 pid);

    // Looks at the child (call it every few tens of milliseconds while the
    // work runs); the first verdict other than working stays. waiting_on_us:
    // the child waits for this side (input not yet handed over), so the time
    // since the last look is not its own idleness.
    verdict look(bool waiting_on_us = false);

    qint64 processor_used_ms() const { return used_ms_; }
    qint64 idle_ms() const { return idle_ms_; }
    qint64 elapsed_ms() const { return running_.elapsed(); }

private:
    qint64 processor_limit_;
    qint64 idle_limit_;
    QDeadlineTimer wall_;
    QElapsedTimer running_;
    QElapsedTimer since_look_;
    qint64 pid_ = 0;
    qint64 start_processor_ms_ = 0;
    qint64 last_processor_ms_ = 0;
    qint64 last_run_or_wait_ns_ = -1;
    qint64 used_ms_ = 0;
    qint64 idle_ms_ = 0;
    verdict verdict_ = verdict::working;
};

} // namespace kiv
