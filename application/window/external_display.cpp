/*
 * Holds a colour transform from the main display's profile to that of the display the view is on,
 * and applies it to copies of pictures. The event filter calls follow_display() whenever the view
 * is shown, and a connection made then calls it when the view's window changes screen.
 * follow_display() rebuilds or drops the transform if the profile bytes differ and emits
 * changed(), upon which the copies are to be made again with convert().
 */
#include "window/external_display.h"
#include "kiv/image/icc.h"
#include "kiv/parallel/image_threaded_process.h"
#include "kiv/ui/display_profile.h"
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstddef>

namespace {

// The caller closes the returned handle; bytes that lcms cannot read give null.
cmsHPROFILE open_profile(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return cmsCreate_sRGBProfile();
    return cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
}

} // namespace

external_display::external_display(QWidget* view, cmsHPROFILE main_profile, QObject* parent)
    : QObject(parent), view_(view), main_profile_(kiv::profile_bytes(main_profile))
{
    if (view_)
        view_->installEventFilter(this);
}

external_display::~external_display()
{
    if (transform_)
        cmsDeleteTransform(transform_);
}

bool external_display::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Show) {
        // The native window may not exist when the constructor runs, so the screen signal is
        // connected at a show; screen_watch_ keeps later shows from connecting it twice.
        if (QWindow* window = view_->windowHandle(); window && !screen_watch_)
            screen_watch_ = connect(window, &QWindow::screenChanged, this, [this] { follow_display(false); });
        follow_display(true);
    }
    return QObject::eventFilter(watched, event);
}

void external_display::follow_display(bool renew)
{
    cmsHPROFILE shown = kiv::monitor_profile_helper::get_display_profile(view_);
    QByteArray bytes = kiv::profile_bytes(shown);
    if (shown)
        cmsCloseProfile(shown);
    // Empty bytes are a valid answer (sRGB) and also the initial value of shown_profile_. Without
    // followed_, a first display with no profile would look unchanged, and no transform would be
    // made from a main display that has one.
    if (followed_ && bytes == shown_profile_) {
        if (renew)
            emit changed();
        return;
    }
    followed_ = true;
    shown_profile_ = bytes;
    // Dropped before the comparison, so that a display equal to the main one, or a profile that
    // fails to open, leaves it null and converts() false.
    if (transform_) {
        cmsDeleteTransform(transform_);
        transform_ = nullptr;
    }
    // A display like the main one shows the pictures as they are.
    if (shown_profile_ != main_profile_) {
        cmsHPROFILE from = open_profile(main_profile_);
        cmsHPROFILE to = open_profile(shown_profile_);
        // No cache: the bands of a conversion run on several workers at once.
        if (from && to)
            transform_ = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                            cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
        // The finished transform does not need the profile handles, so both are closed whether or
        // not it was made.
        if (from)
            cmsCloseProfile(from);
        if (to)
            cmsCloseProfile(to);
    }
    emit changed();
}

void external_display::convert(const QImage& source, QImage& destination) const
{
    // TYPE_BGRA_8 is the byte order of Format_ARGB32 on a little-endian machine, so other formats
    // are turned away, and the sizes must match because source lines are written straight into the
    // destination.
    if (!transform_ || source.isNull() || destination.size() != source.size() ||
        source.format() != QImage::Format_ARGB32 || destination.format() != QImage::Format_ARGB32)
        return;
    const uchar* from = source.constBits();
    uchar* to = destination.bits(); // detached here, once, not on the workers
    const std::ptrdiff_t from_line = source.bytesPerLine();
    const std::ptrdiff_t to_line = destination.bytesPerLine();
    const int width = source.width();
    cmsHTRANSFORM transform = transform_;
    kiv::image_threaded_process(QRect(0, 0, width, source.height()), [=](QRect band) {
        // QRect::bottom() is the last row itself, hence <=. Lines are stepped in bytes, while lcms
        // takes its count in pixels.
        for (int y = band.top(); y <= band.bottom(); ++y)
            cmsDoTransform(transform, from + y * from_line, to + y * to_line, static_cast<cmsUInt32Number>(width));
    });
}
