#include "kiv/log/stream_capture.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <unistd.h>

namespace kiv {

namespace {

// A line longer than this without a line feed is passed on in pieces rather
// than held back forever.
constexpr std::size_t max_partial_line = 64 * 1024;

void flush_standard_streams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

void write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return; // the original stream is gone; the capture still keeps the text
        }
    }
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

stream_capture::~stream_capture()
{
    stop();
}

bool stream_capture::start()
{
    if (started)
        return true;
    flush_standard_streams();

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    int wake_pipe[2] = {-1, -1};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0
        || ::pipe2(wake_pipe, O_CLOEXEC) != 0) {
        for (int* p : {out_pipe, err_pipe, wake_pipe}) {
            close_fd(p[0]);
            close_fd(p[1]);
        }
        return false;
    }
    for (int fd : {out_pipe[0], err_pipe[0], wake_pipe[0], wake_pipe[1]})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef F_SETPIPE_SZ
    // A larger pipe lets busy writers run on while the reader forwards to a slow terminal.
    ::fcntl(out_pipe[1], F_SETPIPE_SZ, 1 << 20);
    ::fcntl(err_pipe[1], F_SETPIPE_SZ, 1 << 20);
#endif

    // A descriptor that was closed stays -1 and is not forwarded to.
    saved_fd[0] = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    saved_fd[1] = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    pipe_read[0] = out_pipe[0];
    pipe_read[1] = err_pipe[0];
    wake_read = wake_pipe[0];
    wake_write = wake_pipe[1];

    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    // Standard output now goes to a pipe, which would make C stdio buffer it
    // fully; keep it line by line as on a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = false;
    }
    reader = std::thread([this] { reader_loop(); });
    started = true;
    return true;
}

void stream_capture::stop()
{
    if (!started)
        return;
    flush_standard_streams();

    // Give the descriptors back first, so nothing new enters the pipes, then
    // let the reader take what is left.
    for (int i = 0; i < 2; ++i) {
        const int fd = i == 0 ? STDOUT_FILENO : STDERR_FILENO;
        if (saved_fd[i] >= 0)
            ::dup2(saved_fd[i], fd);
        else
            ::close(fd);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        ++sync_requested;
    }
    const char wake = 'q';
    while (::write(wake_write, &wake, 1) < 0 && errno == EINTR) {
    }
    reader.join();

    close_fd(pipe_read[0]);
    close_fd(pipe_read[1]);
    close_fd(wake_read);
    close_fd(wake_write);
    close_fd(saved_fd[0]);
    close_fd(saved_fd[1]);
    started = false;
}

void stream_capture::sync()
{
    if (!started)
        return;
    flush_standard_streams();
    std::uint64_t ticket;
    {
        std::lock_guard<std::mutex> guard(lock);
        ticket = ++sync_requested;
    }
    const char wake = 's';
    while (::write(wake_write, &wake, 1) < 0 && errno == EINTR) {
    }
    // The wake pipe may be full of earlier requests; the reader serves them all at once.
    std::unique_lock<std::mutex> guard(lock);
    synced.wait_for(guard, std::chrono::seconds(5), [&] { return sync_done >= ticket; });
}

std::string stream_capture::take()
{
    std::lock_guard<std::mutex> guard(lock);
    std::string result;
    result.swap(captured);
    return result;
}

void stream_capture::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    captured.clear();
}

void stream_capture::reader_loop()
{
    for (;;) {
        pollfd fds[3] = {{pipe_read[0], POLLIN, 0}, {pipe_read[1], POLLIN, 0}, {wake_read, POLLIN, 0}};
        // An unfinished line is shown once nothing has come for a second: a
        // writer that prints a line in parts may be held off the processor
        // for a while on a busy machine, and a shorter wait tore its line.
        const bool has_partial = !partial[0].empty() || !partial[1].empty();
        const int ready = ::poll(fds, 3, has_partial ? 1000 : -1);
        if (ready < 0) {
            // Never leave: writers would block on full pipes.
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (ready == 0) {
            flush_partials(); // an unfinished line that stays unfinished still shows
            continue;
        }
        if (fds[0].revents)
            drain(0);
        if (fds[1].revents)
            drain(1);
        if (fds[2].revents) {
            char buffer[64];
            while (::read(wake_read, buffer, sizeof buffer) > 0) {
            }
            std::uint64_t target;
            bool leave;
            {
                std::lock_guard<std::mutex> guard(lock);
                target = sync_requested;
                leave = stopping;
            }
            // Everything written before the request is in the pipes by now.
            drain(0);
            drain(1);
            flush_partials();
            {
                std::lock_guard<std::mutex> guard(lock);
                sync_done = target;
            }
            synced.notify_all();
            if (leave)
                return;
        }
    }
}

void stream_capture::drain(int index)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipe_read[index], buffer, sizeof buffer);
        if (n > 0) {
            if (saved_fd[index] >= 0)
                write_all(saved_fd[index], buffer, static_cast<std::size_t>(n));
            partial[index].append(buffer, static_cast<std::size_t>(n));
            // Whole lines go on; the unfinished one after them only when it
            // alone is too long. A full read (the pipe had more waiting)
            // mostly ends inside a line: sent on, its end would follow the
            // other stream's lines and the line read torn.
            move_lines(index, false);
            if (partial[index].size() > max_partial_line)
                move_lines(index, true);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // empty (EAGAIN), no writer left, or an error
    }
}

void stream_capture::move_lines(int index, bool also_partial)
{
    std::string& text = partial[index];
    std::size_t end = also_partial ? text.size() : text.rfind('\n');
    if (end == std::string::npos || (also_partial && end == 0))
        return;
    if (!also_partial)
        ++end; // keep the line feed with its line
    {
        std::lock_guard<std::mutex> guard(lock);
        captured.append(text, 0, end);
        drop_oldest_lines(captured, kept_bytes);
    }
    text.erase(0, end);
}

void stream_capture::flush_partials()
{
    move_lines(0, true);
    move_lines(1, true);
}

} // namespace kiv
