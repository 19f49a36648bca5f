/*
 * Finds the ICC profile for the display that shows a widget and opens it with lcms2. The widget is
 * mapped to an index in QGuiApplication::screens(), profile_source turns the index into raw bytes,
 * and open_screen_profile() parses them. window_moved() remembers the last index, so that a
 * profile is loaded only after a change of screen. Empty bytes or a null profile mean that there
 * is nothing to use.
 */
#include "kiv/ui/display_profile.h"
#include "kiv/image/icc.h"
#include <QDebug>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>
#include <QWidget>
#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>

namespace kiv {

// Looked up for each request, so a replacement takes effect with the next one; an empty function
// counts as no profile.
std::function<QByteArray(int screen)> monitor_profile_helper::profile_source = &monitor_profile_helper::x11_profile_bytes;

namespace {

// A profile larger than this is not a display profile; the cap keeps a broken
// property from taking all memory.
constexpr uint32_t max_profile_bytes = 64u * 1024u * 1024u;

// Gives -1 for a null widget or one without a screen.
int screen_index(QWidget* widget)
{
    if (!widget)
        return -1;
    QScreen* screen = widget->screen();
    return screen ? QGuiApplication::screens().indexOf(screen) : -1;
}

int primary_screen_index()
{
    const int index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    return index < 0 ? 0 : index;
}

// The caller owns the returned profile. *changed is set once bytes were found, even if parsing
// them then fails, and is not set to false here; callers initialise it and test the profile too.
cmsHPROFILE open_screen_profile(int screen, bool* changed)
{
    const QByteArray bytes = monitor_profile_helper::profile_source ? monitor_profile_helper::profile_source(screen)
                                                                    : QByteArray();
    if (bytes.isEmpty()) {
        qDebug() << "Requested screen has no ICC profile assocciated";
        return nullptr;
    }
    if (changed)
        *changed = true;
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!profile)
        qDebug() << "cmsOpenProfileFromMem failed";
    return profile;
}

} // namespace

QByteArray monitor_profile_helper::x11_profile_bytes(int screen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || screen < 0)
        return QByteArray();
    // This is the X screen that the display name selects, not the screen parameter: a display
    // ":0.1" gives 1, and the loop below steps once to reach its root window.
    int default_screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &default_screen);
    // xcb_connect() returns an object even when connecting fails, and that must be released too,
    // so the guard comes before the error check.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> guard(connection, &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection))
        return QByteArray();
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < default_screen && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (!roots.rem)
        return QByteArray();
    const xcb_window_t root = roots.data->root;

    const QByteArray name = screen == 0 ? QByteArray("_ICC_PROFILE") : "_ICC_PROFILE_" + QByteArray::number(screen);
    // The argument 1 asks for an existing atom only. If no profile was published under this name,
    // the answer is XCB_ATOM_NONE and no new atom is created on the server.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return QByteArray();
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    if (property == XCB_ATOM_NONE)
        return QByteArray();

    // The length is counted in units of four bytes, hence the division: 64 MiB become 16777216
    // units.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, max_profile_bytes / 4), nullptr);
    if (!reply)
        return QByteArray();
    QByteArray bytes;
    // A profile is stored as 8-bit data. Bytes left over mean that the property exceeds the cap,
    // and a cut-off profile would be useless, so the result stays empty.
    if (reply->format == 8 && reply->bytes_after == 0) {
        const int length = xcb_get_property_value_length(reply);
        if (length > 0)
            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
    return bytes;
}

monitor_profile_helper::monitor_profile_helper() : QObject(nullptr) {}
monitor_profile_helper::~monitor_profile_helper() = default;

cmsHPROFILE monitor_profile_helper::get_primary_display_profile()
{
    return open_screen_profile(primary_screen_index(), nullptr);
}

cmsHPROFILE monitor_profile_helper::get_display_profile(QWidget* widget, bool* changed)
{
    if (!widget)
        return nullptr;
    const QRect rect = widget->geometry();
    qDebug() << "Rect is" << rect;
    const int screen = screen_index(widget);
    qDebug() << "The requested widget is displayed on" << (screen < 0 ? 0 : 1) << "displays";
    if (screen < 0) {
        qDebug() << "Window is not displayed on any displays...?";
        return nullptr;
    }
    return open_screen_profile(screen, changed);
}

cmsHPROFILE monitor_profile_helper::get_display_profile(QWidget* widget) { return get_display_profile(widget, nullptr); }

// The first known screen is only recorded, as -1 stands for none so far. Calls on screens 0, 0 and
// 1 therefore record, do nothing, and load the profile of screen 1.
void monitor_profile_helper::window_moved(QWidget* widget)
{
    const int screen = screen_index(widget);
    if (screen_number_ == -1) {
        screen_number_ = screen;
        return;
    }
    if (screen == screen_number_)
        return;
    screen_number_ = screen;
    bool changed = false;
    cmsHPROFILE profile = get_display_profile(widget, &changed);
    const QMetaMethod signal_meta = QMetaMethod::fromSignal(&monitor_profile_helper::profile_changed);
    if (!signal_meta.isValid())
        qWarning() << "signal_meta is invalid";
    // Emitting hands the profile to the receivers, so it is done only when someone is connected.
    // On the other path the profile still belongs to this method and is closed below.
    if (changed && profile && signal_meta.isValid() && isSignalConnected(signal_meta)) {
        emit profile_changed(profile, get_profile_description(profile));
        return;
    }
    qDebug() << "Profile not changed or nobody cares about it...";
    if (profile)
        cmsCloseProfile(profile);
}

QString monitor_profile_helper::get_profile_info(void* profile, cmsInfoType type)
{
    // The kiv:: prefix is needed: without it the name would mean this method, which would call
    // itself without end.
    return kiv::get_profile_info(profile, type);
}
QString monitor_profile_helper::get_profile_description(void* profile)
{
    return get_profile_info(profile, cmsInfoDescription);
}
QString monitor_profile_helper::get_profile_manufacturer(void* profile)
{
    return get_profile_info(profile, cmsInfoManufacturer);
}
QString monitor_profile_helper::get_profile_model(void* profile) { return get_profile_info(profile, cmsInfoModel); }
QString monitor_profile_helper::get_profile_copyright(void* profile)
{
    return get_profile_info(profile, cmsInfoCopyright);
}

} // namespace kiv
