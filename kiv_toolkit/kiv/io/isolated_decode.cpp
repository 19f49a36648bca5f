#include "kiv/io/isolated_decode.h"
#include "kiv/base/system_memory.h"
#include "kiv/base/tied_process.h"
#include "kiv/image/pixel_buffers.h"
#include "kiv/io/decoder_blocks.h"
#include "kiv/io/decoder_watch.h"
#include "kiv/io/load_refusal.h"
#include "kiv/io/picture_limits.h"
#include "kiv/base/load_reasons.h"
#include <FreeImage.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <iostream>
#include <thread>
#include <vector>

#ifndef KIV_DECODER_BUILD_PATH
#define KIV_DECODER_BUILD_PATH ""
#endif

namespace kiv {

namespace {

// The sanitizers reserve terabytes of address space for their shadow memory
// as the child starts: under a limit on it they cannot run at all, so a
// sanitizer build limits the child's time only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizer_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitizer_build = true;
#else
constexpr bool sanitizer_build = false;
#endif
#else
constexpr bool sanitizer_build = false;
#endif

std::atomic<int> time_limit_ms{0};
std::atomic<int> wall_limit_ms{0};
std::atomic<bool> direct_tiff16{true};
thread_local bool last_was_camera_raw = false;

const char* const decoder_name = "moravel-decoder";

QString program_beside_us()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(decoder_name);
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/') +
           QLatin1String(decoder_name);
}

bool executable(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// A descriptor closed when it leaves scope.
struct owned_fd {
    int fd = -1;
    owned_fd() = default;
    explicit owned_fd(int f) : fd(f) {}
    owned_fd(const owned_fd&) = delete;
    owned_fd& operator=(const owned_fd&) = delete;
    ~owned_fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// The child's standard streams are ours, not QProcess's: the file goes in as
// a sealed-off memory file it maps, the pixels come back through a pipe read
// straight into the bitmap, with no buffer copies on the way.
class decoder_process : public tied_process {
public:
    int input_fd = -1;
    int output_fd = -1;
    int error_fd = -1;
    int pixels_fd = -1;
    int go_fd = -1;

protected:
    void setupChildProcess() override
    {
        tied_process::setupChildProcess();
        if (::dup2(input_fd, STDIN_FILENO) < 0 || ::dup2(output_fd, STDOUT_FILENO) < 0 ||
            ::dup2(error_fd, STDERR_FILENO) < 0)
            ::_exit(3);
        // Kept across the exec; dup2 onto itself would leave close-on-exec set.
        const auto keep = [](int fd, int as) {
            return fd < 0 || (fd == as ? ::fcntl(as, F_SETFD, 0) : ::dup2(fd, as)) >= 0;
        };
        if (!keep(pixels_fd, detail::isolated_pixels_fd) || !keep(go_fd, detail::isolated_go_fd))
            ::_exit(3);
    }
};

// The child's pipes: the pixel stream and its messages, which are collected
// while the pixels are read so that a talkative child never blocks.
struct child_pipes {
    owned_fd output, errors;
    QByteArray messages;
    bool errors_open = true;
    bool ended = false; // the pixel stream ended before all was read

    void take_messages()
    {
        char buffer[4096];
        const ssize_t r = ::read(errors.fd, buffer, sizeof buffer);
        if (r <= 0) {
            if (r == 0 || (errno != EINTR && errno != EAGAIN))
                errors_open = false;
            return;
        }
        if (messages.size() < (1 << 20))
            messages.append(buffer, int(r));
    }

    // Waits until the pixel stream has something (or has ended), taking the
    // messages that come meanwhile; false when a limit ran out first.
    bool wait_for_output(detail::decode_watch& watch)
    {
        for (;;) {
            pollfd fds[2] = {{output.fd, POLLIN, 0}, {errors.fd, POLLIN, 0}};
            const int r = ::poll(fds, errors_open ? 2 : 1, watch.wait_ms());
            if ((r < 0 && errno == EINTR) || (r == 0 && !watch.over()))
                continue;
            if (r <= 0)
                return false;
            if (errors_open && fds[1].revents != 0)
                take_messages();
            if (fds[0].revents != 0)
                return true;
        }
    }

    // Reads exactly n bytes of the pixel stream within the limits.
    bool read_exact(char* to, std::size_t n, detail::decode_watch& watch)
    {
        while (n > 0) {
            if (!wait_for_output(watch))
                return false;
            const ssize_t r = ::read(output.fd, to, n);
            if (r < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (r <= 0) {
                ended = r == 0;
                if (ended) // the stream ended: what the child said before it did
                    drain_messages(watch);
                return false;
            }
            to += r;
            n -= std::size_t(r);
        }
        return true;
    }

    // The rest of the messages, up to their end or a limit.
    void drain_messages(detail::decode_watch& watch)
    {
        while (errors_open) {
            pollfd e{errors.fd, POLLIN, 0};
            const int r = ::poll(&e, 1, watch.wait_ms());
            if ((r < 0 && errno == EINTR) || (r == 0 && !watch.over()))
                continue;
            if (r <= 0)
                return;
            take_messages();
        }
    }
};

// Waits for the child's end within the limits; false when a limit ran out first.
bool wait_for_end(QProcess& child, detail::decode_watch& watch)
{
    while (child.state() != QProcess::NotRunning) {
        if (child.waitForFinished(watch.wait_ms()))
            return true;
        if (child.state() != QProcess::NotRunning && watch.over())
            return false;
    }
    return true;
}

bool sane(const detail::isolated_header& h)
{
    return std::memcmp(h.magic, detail::isolated_magic, 8) == 0 && h.width > 0 && h.height > 0 && h.bpp > 0 &&
           h.bpp <= 128 && h.palette_colours >= 0 && h.palette_colours <= 256 && h.transparency_count >= 0 &&
           h.transparency_count <= 256 && h.icc_bytes >= 0 && std::uint64_t(h.icc_bytes) < max_icc_profile_bytes &&
           h.line_bytes > 0 && h.pitch >= h.line_bytes && (h.pixels_shared == 0 || h.pixels_shared == 1);
}

// The memory files of one decode, given back for the next when it ends;
// the output file goes with the bitmap over it when there is one.
struct decode_files {
    detail::shared_file input;
    std::size_t input_used = 0;
    detail::shared_file output;
    std::size_t output_used = 0;
    ~decode_files()
    {
        detail::give_back_input_file(input, input_used);
        detail::give_back_output_file(output, output_used);
    }
};

} // namespace

bool last_isolated_decode_was_camera_raw()
{
    return last_was_camera_raw;
}

QString isolated_decoder_program()
{
    const QString chosen = qEnvironmentVariable("KIV_DECODER");
    if (!chosen.isEmpty())
        return executable(chosen) ? chosen : QString();
    const QString beside = program_beside_us();
    if (executable(beside))
        return beside;
    const QString built = QString::fromUtf8(KIV_DECODER_BUILD_PATH);
    return executable(built) ? built : QString();
}

void set_isolated_decode_time_limit(int ms)
{
    time_limit_ms.store(ms);
}

void set_isolated_decode_wall_limit(int ms)
{
    wall_limit_ms.store(ms);
}

void set_isolated_decode_direct_tiff(bool direct)
{
    direct_tiff16.store(direct);
}

namespace {

// What the child reads: bytes copied into a memory file, or a file of the
// caller's, handed over as it is.
struct decoder_input {
    const QByteArray* bytes = nullptr;
    int file = -1;
    qint64 size = 0;
};

// The processor time a decode of that input may take, in milliseconds.
int time_limit(const decoder_input& input)
{
    return time_limit_ms.load() > 0 ? time_limit_ms.load() : 5000 + int(input.size / (2 << 20)) * 1000;
}

// The time on the clock it may take: twelve times as long, so that a decode
// given a twelfth of a processor throughout still ends with a picture.
qint64 wall_limit(int processor_limit)
{
    return wall_limit_ms.load() > 0 ? wall_limit_ms.load() : qint64(processor_limit) * 12;
}

photo_decode_status decode_in_child(const decoder_input& input, const QString& path, FIBITMAP*& bitmap,
                                    std::string& error)
{
    bitmap = nullptr;
    last_was_camera_raw = false;
    const int limit = time_limit(input);
    detail::decode_watch watch(limit, wall_limit(limit));
    const QString program = isolated_decoder_program();
    if (program.isEmpty()) {
        error = load_reason_text(load_reason::decoder_missing);
        return photo_decode_status::failed;
    }
    // Room for the program itself and the largest picture the memory allows.
    const std::uint64_t available = system_memory().available;
    const std::uint64_t address_space = std::max<std::uint64_t>(available, std::uint64_t(1) << 30) + (std::uint64_t(1) << 30);
    // The child's own processor limit is the same, in whole seconds on each
    // processor its threads may use: it ends a decode that computes for ever
    // even if this process goes.
    const int processors = int(std::max(1u, std::min(std::thread::hardware_concurrency(), 16u)));
    const int child_seconds = (limit + 999) / 1000 * processors;
    QStringList arguments = {QStringLiteral("--size"), QString::number(input.size), QStringLiteral("--path"), path,
                             QStringLiteral("--seconds"), QString::number(child_seconds)};
    if (!sanitizer_build)
        arguments << QStringLiteral("--address-space") << QString::number(address_space);
    if (!direct_tiff16.load())
        arguments << QStringLiteral("--tiff16") << QStringLiteral("freeimage");

    // The file's bytes in a memory file the child maps, and one it may leave
    // the pixels in; its stream and its messages through two pipes of our own.
    decode_files files;
    if (input.bytes) {
        files.input = detail::take_input_file();
        files.input_used = std::size_t(input.size);
    }
    files.output = detail::take_output_file();
    const int input_fd = input.bytes ? files.input.fd : input.file;
    bool ok = input_fd >= 0;
    if (files.output.fd >= 0)
        arguments << QStringLiteral("--pixels-fd") << QString::number(detail::isolated_pixels_fd);
    // The child starts while the bytes are copied in and waits for a byte on
    // this pipe before it reads them (the pipe's end without one: stop).
    arguments << QStringLiteral("--go-fd") << QString::number(detail::isolated_go_fd);
    int go[2] = {-1, -1};
    ok = ok && ::pipe2(go, O_CLOEXEC) == 0;
    owned_fd go_read(go[0]), go_write(go[1]);
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    ok = ok && ::pipe2(out, O_CLOEXEC) == 0;
    child_pipes pipes;
    pipes.output.fd = out[0];
    owned_fd output_end(out[1]);
    ok = ok && ::pipe2(err, O_CLOEXEC) == 0;
    pipes.errors.fd = err[0];
    owned_fd error_end(err[1]);
    if (!ok) {
        error = load_reason_text(load_reason::decoder_not_started);
        return photo_decode_status::failed;
    }
    ::fcntl(pipes.output.fd, F_SETPIPE_SZ, 1 << 20);

    decoder_process child;
    child.input_fd = input_fd;
    child.output_fd = output_end.fd;
    child.error_fd = error_end.fd;
    child.pixels_fd = files.output.fd;
    child.go_fd = go_read.fd;
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    // Large pages for the child's bitmap: first touches of a fresh 100 MB+
    // block are most of a simple format's decoding time.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString tunables = environment.value(QStringLiteral("GLIBC_TUNABLES"));
    environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                       (tunables.isEmpty() ? QString() : tunables + QLatin1Char(':')) +
                           QStringLiteral("glibc.malloc.hugetlb=1"));
    child.setProcessEnvironment(environment);
    // Its messages go out through std::cerr: the child may not write to
    // files, and the application's error stream may be one.
    // Its refusals in the person's language.
    struct pass_on_messages {
        child_pipes& pipes;
        const QString& path;
        ~pass_on_messages()
        {
            if (!pipes.messages.isEmpty())
                std::cerr << translated_decoder_messages(pipes.messages, path).constData() << std::flush;
        }
    } messages{pipes, path};
    child.start(program, arguments);
    while (!child.waitForStarted(watch.wait_ms()) && child.state() == QProcess::Starting && !watch.over()) {
    }
    ok = child.state() == QProcess::Running;
    if (ok)
        watch.follow(child.processId());
    // Only the child holds the writing ends now: its end is the pipes' end.
    output_end.reset();
    error_end.reset();
    go_read.reset();
    if (ok) {
        if (input.bytes)
            detail::fill_input_file(files.input, *input.bytes);
        const char byte = 1;
        ok = ::write(go_write.fd, &byte, 1) == 1;
    }
    go_write.reset();
    detail::isolated_header h{};
    FIBITMAP* result = nullptr;
    ok = ok && pipes.read_exact(reinterpret_cast<char*>(&h), sizeof h, watch);
    // A header this side does not take ends the child where it waits to
    // send the rest: that is the reason, not the time it ran.
    if (ok && !sane(h)) {
        ok = false;
        error = h.icc_bytes >= 0 && std::uint64_t(h.icc_bytes) >= max_icc_profile_bytes
                    ? icc_profile_too_large(std::uint64_t(h.icc_bytes))
                    : load_reason_text(load_reason::picture_not_taken);
    }
    if (ok && !picture_fits(h.width, h.height, int(std::max<std::int64_t>(1, h.bpp / 8)), error))
        ok = false;
    const std::size_t pixel_bytes = ok ? std::size_t(h.pitch) * std::size_t(h.height) : 0;
    if (ok && h.pixels_shared) {
        // The bitmap is the memory file's view: no copy. The file goes back
        // for the next decode when the bitmap is unloaded.
        ok = files.output.view && pixel_bytes <= files.output.capacity && h.red_mask == 0 && h.green_mask == 0 &&
             h.blue_mask == 0 && h.palette_colours == 0 && h.transparency_count == 0;
        if (ok) {
            const detail::shared_file file = files.output;
            files.output = detail::shared_file();
            result = wrap_bitmap(int(h.type), int(h.width), int(h.height), int(h.bpp), file.view,
                                 std::size_t(h.pitch), [file, pixel_bytes] {
                                     detail::give_back_output_file(file, pixel_bytes);
                                 });
        }
    } else if (ok) {
        result = allocate_bitmap(int(h.type), int(h.width), int(h.height), int(h.bpp), unsigned(h.red_mask),
                                 unsigned(h.green_mask), unsigned(h.blue_mask));
    }
    ok = ok && result && std::int64_t(FreeImage_GetLine(result)) == h.line_bytes &&
         std::int64_t(FreeImage_GetPitch(result)) == h.pitch &&
         std::int64_t(FreeImage_GetColorsUsed(result)) == h.palette_colours;
    if (ok && h.palette_colours > 0)
        ok = pipes.read_exact(reinterpret_cast<char*>(FreeImage_GetPalette(result)), std::size_t(h.palette_colours) * 4,
                              watch);
    if (ok && h.transparency_count > 0) {
        std::vector<BYTE> table(size_t(h.transparency_count));
        ok = pipes.read_exact(reinterpret_cast<char*>(table.data()), table.size(), watch);
        if (ok)
            FreeImage_SetTransparencyTable(result, table.data(), int(h.transparency_count));
    }
    if (ok && h.icc_bytes > 0) {
        std::vector<char> icc(size_t(h.icc_bytes));
        ok = pipes.read_exact(icc.data(), icc.size(), watch);
        if (ok)
            FreeImage_CreateICCProfile(result, icc.data(), long(h.icc_bytes));
    }
    if (ok && !h.pixels_shared)
        ok = pipes.read_exact(reinterpret_cast<char*>(FreeImage_GetBits(result)), pixel_bytes, watch);
    // A bitmap over the shared file is used once the child has ended: nothing
    // writes to the file any more.
    if (ok) {
        FreeImage_SetDotsPerMeterX(result, unsigned(h.dpm_x));
        FreeImage_SetDotsPerMeterY(result, unsigned(h.dpm_y));
        ok = wait_for_end(child, watch) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    if (child.state() == QProcess::NotRunning)
        pipes.drain_messages(watch);
    if (!ok) {
        if (result)
            unload_bitmap(result);
        // A child that closed its stream has ended or is about to.
        if (pipes.ended)
            wait_for_end(child, watch);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            if (error.empty())
                error = watch.refusal();
            child.waitForFinished(5000);
        } else if (child.exitStatus() == QProcess::CrashExit) {
            error = load_reason_text(load_reason::decoder_crashed);
        } else if (child.exitCode() == 6) {
            // Its own limit: the processor time of all its threads together.
            error = load_reason_text(load_reason::took_too_long, {std::to_string(child_seconds) + ".0"});
        } else if (child.exitCode() == 5) {
            return photo_decode_status::not_handled; // no known format
        } else if (child.exitCode() != 1 && error.empty()) {
            error = load_reason_text(load_reason::decoder_failed);
        }
        return photo_decode_status::failed;
    }
    last_was_camera_raw = h.format == FIF_RAW;
    bitmap = result;
    return photo_decode_status::decoded;
}

} // namespace

photo_decode_status decode_isolated(const QByteArray& bytes, const QString& path, FIBITMAP*& bitmap,
                                    std::string& error)
{
    decoder_input input;
    input.bytes = &bytes;
    input.size = bytes.size();
    return decode_in_child(input, path, bitmap, error);
}

photo_decode_status decode_isolated_file(int fd, qint64 size, const QString& path, FIBITMAP*& bitmap,
                                         std::string& error)
{
    decoder_input input;
    input.file = fd;
    input.size = size;
    return decode_in_child(input, path, bitmap, error);
}

} // namespace kiv
