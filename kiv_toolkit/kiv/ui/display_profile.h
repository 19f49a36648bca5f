#pragma once
// The ICC profile of the display that shows a window. On X11 it is read from
// the root window property "_ICC_PROFILE" (screen 0) or "_ICC_PROFILE_<n>"
// (screen n), where colour managers publish it; elsewhere there is none and
// callers use sRGB.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <lcms2.h>

class QWidget;

namespace kiv {

class monitor_profile_helper : public QObject {
    Q_OBJECT
public:
    monitor_profile_helper();
    ~monitor_profile_helper() override;

    // The main display's profile (the caller closes it), or null.
    static cmsHPROFILE get_primary_display_profile();
    // The profile of the display that shows the widget, or null; *changed is
    // set when the display has profile data.
    static cmsHPROFILE get_display_profile(QWidget* widget, bool* changed);
    static cmsHPROFILE get_display_profile(QWidget* widget);

    // Called from the window's move handler; reads the new screen's profile
    // only when the window has moved to another screen.
    void window_moved(QWidget* widget);

    static QString get_profile_description(void* profile);
    static QString get_profile_manufacturer(void* profile);
    static QString get_profile_model(void* profile);
    static QString get_profile_copyright(void* profile);
    static QString get_profile_info(void* profile, cmsInfoType type);

    // The raw ICC bytes of screen n (empty: no profile). Replaceable, so tests
    // can hand in a profile; the default reads the X11 root window property.
    static std::function<QByteArray(int screen)> profile_source;
    static QByteArray x11_profile_bytes(int screen);

signals:
    // Receivers take ownership of the profile.
    void profile_changed(cmsHPROFILE new_profile, QString profile_description);

private:
    int screen_number_ = -1;
};

} // namespace kiv
