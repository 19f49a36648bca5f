#include "workflow/photo_decode.h"
#include "kiv/base/event_turns.h"
#include "kiv/io/image_load.h"
#include "kiv/metadata/exiftool.h"
#include "kiv/ui/display_profile.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <chrono>

namespace {

decoded_photo decode_photo_file(const QString& path, bool ignore_orientation)
{
    decoded_photo result;
    // The stamp is read before decoding: a file that changes meanwhile reads
    // as changed at the next lookup, never as the pixels decoded here.
    result.stamp = file_stamp::of(path);
    if (!QFileInfo(path).isFile())
        return result;
    result.image.load(path, false, false, !ignore_orientation);
    if (result.image)
        result.image.convert_to_32_bits();
    return result;
}

// Waits for a decode on another thread. The window's own decode would wait
// for the metadata tool in a loop that keeps the window painted; so does this
// wait, for the whole decode.
template <class T>
void wait_with_events(std::future<T>& pending)
{
    const bool events = QThread::currentThread()->eventDispatcher() != nullptr;
    while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        if (events)
            kiv::let_events_run(QEventLoop::ExcludeUserInputEvents, 10);
}

} // namespace

decoded_photo recall_or_decode_photo(const recent_image_buffer& recent, const QString& path, bool ignore_orientation,
                                     early_photo_decode* early)
{
    decoded_photo result;
    result.image = recent.image(path, result.stamp, buffered_image::photo_kind);
    if (result.image) {
        result.from_buffer = true;
        return result;
    }
    if (early && early->take(path, ignore_orientation, result))
        return result;
    // The metadata bridge belongs to the window's thread: started there.
    kiv::exiftool_worker_init();
    std::future<decoded_photo> pending = std::async(std::launch::async, decode_photo_file, path, ignore_orientation);
    wait_with_events(pending);
    return pending.get();
}

bool looks_like_whole_jpeg_or_png(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < 20)
        return false;
    const QByteArray head = file.read(8);
    if (!file.seek(size - 12))
        return false;
    const QByteArray tail = file.read(12);
    static const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray png_end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    if (head == png_signature)
        return tail == png_end;
    return head.startsWith("\xff\xd8\xff") && tail.endsWith("\xff\xd9");
}

early_photo_decode::~early_photo_decode()
{
    if (pending_.valid())
        pending_.wait();
}

void early_photo_decode::start(const QString& path, bool ignore_orientation, bool settled)
{
    if (pending_.valid() || result_ || (!settled && !looks_like_whole_jpeg_or_png(path)))
        return;
    // The metadata bridge belongs to the window's thread: started there.
    kiv::exiftool_worker_init();
    path_ = path;
    ignore_orientation_ = ignore_orientation;
    pending_ = std::async(std::launch::async, decode_photo_file, path, ignore_orientation);
}

void early_photo_decode::wait()
{
    if (!pending_.valid())
        return;
    wait_with_events(pending_);
    try {
        result_ = pending_.get();
    } catch (...) {
        // The load decodes the file again and meets the failure itself.
        result_.reset();
    }
}

bool early_photo_decode::take(const QString& path, bool ignore_orientation, decoded_photo& photo)
{
    if (path != path_ || ignore_orientation != ignore_orientation_)
        return false;
    wait();
    if (!result_)
        return false;
    decoded_photo early = std::move(*result_);
    result_.reset();
    if (!(file_stamp::of(path) == early.stamp))
        return false;
    photo = std::move(early);
    return true;
}

void* display_profile()
{
    cmsHPROFILE profile = kiv::monitor_profile_helper::get_primary_display_profile();
    return profile ? profile : cmsCreate_sRGBProfile();
}
