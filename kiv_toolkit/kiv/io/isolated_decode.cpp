#include "kiv/io/isolated_decode.h"
#include "kiv/base/system_memory.h"
#include "kiv/base/tied_process.h"
#include "kiv/io/picture_limits.h"
#include <FreeImage.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <iostream>
#include <vector>

#ifndef KIV_DECODER_BUILD_PATH
#define KIV_DECODER_BUILD_PATH ""
#endif

namespace kiv {

namespace {

std::atomic<int> time_limit_ms{0};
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

// Reads exactly n bytes of the child's output, waiting for them until the deadline.
bool read_exact(QProcess& child, char* to, qint64 n, const QDeadlineTimer& deadline)
{
    while (n > 0) {
        if (child.bytesAvailable() == 0) {
            if (deadline.hasExpired() || !child.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                if (child.bytesAvailable() == 0)
                    return false;
            continue;
        }
        const qint64 got = child.read(to, n);
        if (got <= 0)
            return false;
        to += got;
        n -= got;
    }
    return true;
}

bool sane(const detail::isolated_header& h)
{
    return std::memcmp(h.magic, detail::isolated_magic, 8) == 0 && h.width > 0 && h.height > 0 && h.bpp > 0 &&
           h.bpp <= 128 && h.palette_colours >= 0 && h.palette_colours <= 256 && h.transparency_count >= 0 &&
           h.transparency_count <= 256 && h.icc_bytes >= 0 && h.icc_bytes < (std::int64_t(64) << 20) &&
           h.line_bytes > 0;
}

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

photo_decode_status decode_isolated(const QByteArray& bytes, const QString& path, FIBITMAP*& bitmap,
                                    std::string& error)
{
    bitmap = nullptr;
    last_was_camera_raw = false;
    const QString program = isolated_decoder_program();
    if (program.isEmpty()) {
        error = "The decoder program moravel-decoder was not found.";
        return photo_decode_status::failed;
    }
    const int limit = time_limit_ms.load() > 0 ? time_limit_ms.load() : 5000 + int(bytes.size() / (2 << 20)) * 1000;
    // Room for the program itself and the largest picture the memory allows.
    const std::uint64_t available = system_memory().available;
    const std::uint64_t address_space = std::max<std::uint64_t>(available, std::uint64_t(1) << 30) + (std::uint64_t(1) << 30);

    tied_process child;
    // Its messages come through a pipe and go out through std::cerr: the child
    // may not write to files, and the application's error stream may be one.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    struct pass_on_messages {
        QProcess& from;
        ~pass_on_messages()
        {
            const QByteArray text = from.readAllStandardError();
            if (!text.isEmpty())
                std::cerr << text.constData() << std::flush;
        }
    } messages{child};
    child.start(program, {QStringLiteral("--size"), QString::number(bytes.size()), QStringLiteral("--path"), path,
                          QStringLiteral("--address-space"), QString::number(address_space),
                          QStringLiteral("--seconds"), QString::number(limit / 1000 + 1)});
    const QDeadlineTimer deadline(limit);
    bool ok = child.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())));
    if (ok) {
        child.write(bytes);
        child.closeWriteChannel();
    }
    detail::isolated_header h{};
    FIBITMAP* result = nullptr;
    ok = ok && read_exact(child, reinterpret_cast<char*>(&h), sizeof h, deadline) && sane(h);
    if (ok && !picture_fits(h.width, h.height, int(std::max<std::int64_t>(1, h.bpp / 8)), error))
        ok = false;
    if (ok) {
        result = FreeImage_AllocateT(FREE_IMAGE_TYPE(h.type), int(h.width), int(h.height), int(h.bpp),
                                     unsigned(h.red_mask), unsigned(h.green_mask), unsigned(h.blue_mask));
        ok = result && std::int64_t(FreeImage_GetLine(result)) == h.line_bytes &&
             std::int64_t(FreeImage_GetColorsUsed(result)) == h.palette_colours;
    }
    if (ok && h.palette_colours > 0)
        ok = read_exact(child, reinterpret_cast<char*>(FreeImage_GetPalette(result)), h.palette_colours * 4, deadline);
    if (ok && h.transparency_count > 0) {
        std::vector<BYTE> table(size_t(h.transparency_count));
        ok = read_exact(child, reinterpret_cast<char*>(table.data()), h.transparency_count, deadline);
        if (ok)
            FreeImage_SetTransparencyTable(result, table.data(), int(h.transparency_count));
    }
    if (ok && h.icc_bytes > 0) {
        std::vector<char> icc(size_t(h.icc_bytes));
        ok = read_exact(child, icc.data(), h.icc_bytes, deadline);
        if (ok)
            FreeImage_CreateICCProfile(result, icc.data(), long(h.icc_bytes));
    }
    for (int y = 0; ok && y < int(h.height); ++y)
        ok = read_exact(child, reinterpret_cast<char*>(FreeImage_GetScanLine(result, y)), h.line_bytes, deadline);
    if (ok) {
        FreeImage_SetDotsPerMeterX(result, unsigned(h.dpm_x));
        FreeImage_SetDotsPerMeterY(result, unsigned(h.dpm_y));
        ok = child.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime()))) &&
             child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    if (!ok) {
        if (result)
            FreeImage_Unload(result);
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
            if (error.empty())
                error = "Its decoding took longer than " + std::to_string(limit / 1000) + " seconds.";
        } else if (child.exitStatus() == QProcess::CrashExit) {
            error = "Its decoder crashed or ran out of memory.";
        } else if (child.exitCode() == 5) {
            return photo_decode_status::not_handled; // no known format
        } else if (child.exitCode() != 1 && error.empty()) {
            error = "Its decoder failed.";
        }
        return photo_decode_status::failed;
    }
    last_was_camera_raw = h.format == FIF_RAW;
    bitmap = result;
    return photo_decode_status::decoded;
}

} // namespace kiv
