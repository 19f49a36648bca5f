#include "kiv/io/grey_palette_png.h"
#include "kiv/image/shared_qimage.h"
#include "kiv/io/write_error.h"
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace kiv {

namespace {

// The last uniform layer's file by what it is made from; its bytes may still
// be in the making on another thread (empty: the encoding failed).
struct kept_file {
    int width = 0, height = 0, quality = 0;
    unsigned char value = 0;
    std::string format;
    std::shared_future<QByteArray> bytes;

    bool is(int w, int h, unsigned char v, const char* f, int q) const
    {
        return bytes.valid() && width == w && height == h && value == v && quality == q && format == f;
    }
};

std::mutex kept_mutex;
kept_file kept;
std::atomic<long> reuses{0};

// A uniform layer's file compresses to a small fraction of its pixels; a
// larger result is not worth holding on to.
constexpr int max_kept_bytes = 16 << 20;

bool uniform(const unsigned char* bytes, size_t count)
{
    return count > 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

// Made straight from the bytes, it is the image an ARGB32 grey copy converted
// to this palette gives, without the copy and the colour matching.
std::shared_ptr<QImage> palette_picture(int width, int height, const std::function<void(unsigned char*, int)>& row)
{
    auto indexed = make_shared_qimage(QSize(width, height), QImage::Format_Indexed8);
    if (indexed->isNull())
        return indexed;
    QVector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = 0xff000000u + static_cast<unsigned>(i) * 0x010101u;
    indexed->setColorTable(ramp);
    for (int y = 0; y < height; ++y)
        row(indexed->scanLine(y), y);
    return indexed;
}

// The file QImage::save would write, in memory; empty when it fails.
QByteArray encoded(const QImage& picture, const char* format, int quality)
{
    QByteArray file;
    if (picture.isNull())
        return file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) // as QImage::save passes it on
        writer.setQuality(std::min(quality, 100));
    if (!writer.write(picture))
        return QByteArray();
    return file;
}

QByteArray encoded_uniform(int width, int height, unsigned char value, const std::string& format, int quality)
{
    const auto picture = palette_picture(width, height, [&](unsigned char* row, int) {
        std::memset(row, value, static_cast<size_t>(width));
    });
    return encoded(*picture, format.c_str(), quality);
}

// Opened as QImage::save opens it: created or truncated. A failed call notes
// why (a full disk, a folder it may not write into) for the caller to tell.
bool write_bytes(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        note_write_error(errno);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            note_write_error(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        done += n;
    }
    if (::close(fd) != 0) {
        note_write_error(errno);
        return false;
    }
    return true;
}

std::shared_future<QByteArray> already_made(const QByteArray& file)
{
    std::promise<QByteArray> made;
    made.set_value(file);
    return made.get_future().share();
}

void keep(int width, int height, unsigned char value, const char* format, int quality,
          std::shared_future<QByteArray> bytes)
{
    kept = {width, height, quality, value, format, std::move(bytes)};
}

// Files being made on threads of their own. A file still in the making when
// the application ends is waited for before the toolkit it is made with goes;
// one no longer wanted is left to finish without anybody waiting for it.
std::mutex making_mutex;
std::condition_variable making_done;
int making = 0;

void wait_for_making()
{
    std::unique_lock<std::mutex> lock(making_mutex);
    making_done.wait(lock, [] { return making == 0; });
}

std::shared_future<QByteArray> make_on_a_thread(int width, int height, unsigned char value, const std::string& format,
                                                int quality)
{
    static const bool waits_at_exit = [] {
        qAddPostRoutine(wait_for_making);
        return true;
    }();
    (void)waits_at_exit;
    std::promise<QByteArray> promise;
    std::shared_future<QByteArray> file = promise.get_future().share();
    {
        std::lock_guard<std::mutex> lock(making_mutex);
        ++making;
    }
    const auto made = [] {
        std::lock_guard<std::mutex> lock(making_mutex);
        --making;
        making_done.notify_all();
    };
    try {
        std::thread([promise = std::move(promise), width, height, value, format, quality, made]() mutable {
            QByteArray bytes;
            try {
                bytes = encoded_uniform(width, height, value, format, quality);
            } catch (...) {
                // An empty file: the write makes it itself.
            }
            promise.set_value(bytes);
            made();
        }).detach();
    } catch (...) {
        // No thread to be had: an empty file, made by the write itself.
        made();
        return already_made(QByteArray());
    }
    return file;
}

} // namespace

bool write_grey_palette(const unsigned char* bytes, int width, int height, const QString& path, const char* format,
                        int quality)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Without a format name Qt picks one by the file's suffix; such saves are
    // not kept.
    if (!format || !*format || !uniform(bytes, count)) {
        const auto indexed = palette_picture(width, height, [&](unsigned char* row, int y) {
            std::memcpy(row, bytes + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width));
        });
        // Encoded in memory and then written: the encoder's writes cannot
        // fail, and the file's are ours to check.
        const QByteArray named = QFileInfo(path).suffix().toLatin1();
        const QByteArray file = encoded(*indexed, format && *format ? format : named.constData(), quality);
        return !file.isEmpty() && write_bytes(path, file);
    }

    std::shared_future<QByteArray> ready;
    {
        std::lock_guard<std::mutex> lock(kept_mutex);
        if (kept.is(width, height, bytes[0], format, quality))
            ready = kept.bytes;
    }
    if (ready.valid()) {
        const QByteArray file = ready.get(); // shared, not copied
        if (!file.isEmpty()) {
            ++reuses;
            return write_bytes(path, file);
        }
    }

    const QByteArray file = encoded_uniform(width, height, bytes[0], format, quality);
    if (file.isEmpty())
        return false;
    if (file.size() <= max_kept_bytes) {
        std::lock_guard<std::mutex> lock(kept_mutex);
        keep(width, height, bytes[0], format, quality, already_made(file));
    }
    return write_bytes(path, file);
}

void prepare_uniform_grey_palette(int width, int height, unsigned char value, const char* format, int quality)
{
    if (width <= 0 || height <= 0 || !format || !*format || !QCoreApplication::instance())
        return;
    std::lock_guard<std::mutex> lock(kept_mutex);
    if (kept.is(width, height, value, format, quality))
        return;
    keep(width, height, value, format, quality, make_on_a_thread(width, height, value, format, quality));
}

void prepare_grey_palette(const unsigned char* bytes, int width, int height, const char* format, int quality)
{
    if (!bytes || width <= 0 || height <= 0 || !format || !*format)
        return;
    {
        std::lock_guard<std::mutex> lock(kept_mutex);
        if (kept.is(width, height, bytes[0], format, quality))
            return;
    }
    if (uniform(bytes, static_cast<size_t>(width) * static_cast<size_t>(height)))
        prepare_uniform_grey_palette(width, height, bytes[0], format, quality);
}

long grey_palette_reuses() { return reuses.load(); }

} // namespace kiv
