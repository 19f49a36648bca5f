/*
 * Points descriptors 1 and 2 at temporary files, keeping duplicates of the originals; take()
 * restores those and reads the files back, and the destructor calls it if nobody has.
 */
#include "support/std_stream_capture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int temp_fd()
{
    char name[] = "/tmp/kiv_capture_XXXXXX";
    const int fd = mkstemp(name);
    // The nameless file lives until its last descriptor closes.
    if (fd >= 0)
        unlink(name);
    return fd;
}

QByteArray read_all(int fd)
{
    QByteArray all;
    // Writing through the duplicate moved the shared offset to the end.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        all.append(buffer, int(n));
    }
    return all;
}

} // namespace

std_stream_capture::std_stream_capture()
{
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out = dup(1);
    saved_err = dup(2);
    file_out = temp_fd();
    file_err = temp_fd();
    dup2(file_out, 1);
    dup2(file_err, 2);
}

std_stream_capture::~std_stream_capture()
{
    if (saved_out >= 0)
        take();
}

std_stream_capture::result std_stream_capture::take()
{
    result r;
    // A second call returns empty results.
    if (saved_out < 0)
        return r;
    // Text still buffered must reach the files before the descriptors change back.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    saved_out = saved_err = -1;
    r.out = read_all(file_out);
    r.err = read_all(file_err);
    close(file_out);
    close(file_err);
    return r;
}
