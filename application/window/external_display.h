#pragma once
// The colours of the external view's display. The pictures the views show
// are made for the main display (sRGB when it has no profile); on a display
// whose profile differs, the external view shows copies converted to it. The
// conversion follows the view: it is made when the view is shown and when
// the view moves to another screen.
#include <QByteArray>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <lcms2.h>

class QWidget;

class external_display : public QObject {
    Q_OBJECT
public:
    // Watches the view (not owned). main_profile: the main display's profile
    // (copied), or null for sRGB.
    external_display(QWidget* view, cmsHPROFILE main_profile, QObject* parent);
    ~external_display() override;

    // Whether the view's display takes other colours than the main display.
    bool converts() const { return transform_ != nullptr; }
    // Fills destination, of source's size, with source in the colours of the
    // view's display (alpha kept). Nothing without a conversion.
    void convert(const QImage& source, QImage& destination) const;

signals:
    // The copies are to be made again (the conversion was made anew or
    // dropped, or the view was shown again).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the profile of the view's display; the copies are made anew when
    // it changed, or always with renew (the view shown again: the pictures
    // may have changed while it was hidden).
    void follow_display(bool renew);

    QWidget* view_;
    QByteArray main_profile_;  // ICC bytes; empty: sRGB
    QByteArray shown_profile_; // of the display the conversion is made for
    bool followed_ = false;    // a display was read since the view was made
    cmsHTRANSFORM transform_ = nullptr;
    QMetaObject::Connection screen_watch_;
};
