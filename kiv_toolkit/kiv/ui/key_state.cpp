/*
 * Reads one key's bit from the X server's current keymap over Qt's own connection. Whatever
 * prevents an answer gives an empty optional, so callers can tell "unknown" from "up".
 */
#include "kiv/ui/key_state.h"
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>
#include <xcb/xcb.h>
#include <cstdlib>
#include <memory>

namespace kiv {

std::optional<bool> key_down_now(quint32 native_scan_code)
{
    // X key codes run from 8 to 255.
    if (native_scan_code < 8 || native_scan_code > 255 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* connection =
        native ? static_cast<xcb_connection_t*>(native->nativeResourceForIntegration("connection")) : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    const std::unique_ptr<xcb_query_keymap_reply_t, void (*)(void*)> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!keymap)
        return std::nullopt;
    // The keymap has one bit per key code, lowest bit first: code 38 is bit 6 of byte 4.
    return (keymap->keys[native_scan_code / 8] >> (native_scan_code % 8) & 1) != 0;
}

} // namespace kiv
