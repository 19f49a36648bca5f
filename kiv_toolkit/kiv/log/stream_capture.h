#pragma once
#include "kiv/log/kept_text.h"
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kiv {

// Copies everything the process writes to file descriptors 1 and 2 (iostreams,
// printf, Qt's message handler, write(2)) into a buffer while still passing it
// on to the original terminal or file. The descriptors are redirected through
// pipes that one reader thread empties, so writers on any thread never touch
// the buffer themselves. Only whole lines enter the buffer (a trailing partial
// line follows once it is finished, flushed through sync(), or the stream has
// been idle for a moment), so lines of the two streams never tear each other.
// While nobody takes the text (the log window stays closed for a whole
// session), the buffer keeps only the newest of it (kept_text.h).
class stream_capture {
public:
    explicit stream_capture(std::size_t kept_bytes = kept_log_bytes) : kept_bytes(kept_bytes) {}
    stream_capture(const stream_capture&) = delete;
    stream_capture& operator=(const stream_capture&) = delete;
    ~stream_capture();

    // Redirects both descriptors; false when the pipes could not be set up
    // (nothing is changed then).
    bool start();
    // Gives the descriptors back, passes on and keeps whatever is still in the
    // pipes, and ends the reader. Safe to call more than once.
    void stop();
    bool running() const { return started; }

    // Flushes the C and C++ standard streams and waits until the reader has
    // taken everything written before the call.
    void sync();

    // Removes and returns the captured text.
    std::string take();
    // Drops the captured text.
    void clear();

private:
    void reader_loop();
    void drain(int index);
    void move_lines(int index, bool also_partial);
    void flush_partials();

    const std::size_t kept_bytes;
    bool started = false;
    int saved_fd[2] = {-1, -1};
    int pipe_read[2] = {-1, -1};
    int wake_read = -1;
    int wake_write = -1;
    std::thread reader;

    // Only the reader touches the partial lines.
    std::string partial[2];

    std::mutex lock;
    std::condition_variable synced;
    std::string captured;
    std::uint64_t sync_requested = 0;
    std::uint64_t sync_done = 0;
    bool stopping = false;
};

} // namespace kiv
