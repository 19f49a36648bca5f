#pragma once
// Input made by the X server itself (its XTest extension), as a person's
// mouse and keyboard make it, and the close a window manager sends. The
// server hands it to the program's connection, where the program reads and
// dispatches it exactly as it does a person's: through the event dispatcher
// a desktop session runs, with whatever that dispatcher holds back. Needs a
// real X server (the tests that use it run under xvfb-run on the xcb
// platform). Every call returns once the server has handled it.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPoint>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace kiv_test {

namespace keysym {
constexpr xcb_keysym_t escape = 0xff1b;
constexpr xcb_keysym_t space = 0x20;
constexpr xcb_keysym_t enter = 0xff0d;
constexpr xcb_keysym_t left = 0xff51;
constexpr xcb_keysym_t right = 0xff53;
constexpr xcb_keysym_t del = 0xffff;
constexpr xcb_keysym_t control = 0xffe3;
constexpr xcb_keysym_t shift = 0xffe1;
constexpr xcb_keysym_t alt = 0xffe9;
} // namespace keysym

class x_server_input {
public:
    x_server_input() : c_(xcb_connect(nullptr, nullptr))
    {
        if (!ok())
            return;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        min_keycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
        if (map) {
            per_keycode_ = map->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
            std::free(map);
        }
    }
    ~x_server_input()
    {
        if (c_)
            xcb_disconnect(c_);
    }
    x_server_input(const x_server_input&) = delete;
    x_server_input& operator=(const x_server_input&) = delete;

    bool ok() const { return c_ && !xcb_connection_has_error(c_); }

    // A left click in the middle of the widget, where it is on the screen.
    void click(const QWidget& widget) { click_at(widget.mapToGlobal(widget.rect().center())); }
    void click_at(QPoint global)
    {
        fake(XCB_MOTION_NOTIFY, 0, global);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        sync();
    }

    // Turns of the wheel at a point of the screen: away from the person
    // (up) for a positive count, towards them for a negative one.
    void wheel_at(QPoint global, int turns)
    {
        fake(XCB_MOTION_NOTIFY, 0, global);
        for (int i = 0; i < std::abs(turns); ++i) {
            fake(XCB_BUTTON_PRESS, turns > 0 ? 4 : 5);
            fake(XCB_BUTTON_RELEASE, turns > 0 ? 4 : 5);
        }
        sync();
    }

    // A drag with the left button held (or another: 2 the middle one, 3 the
    // right one), from one point of the screen to another in small moves,
    // as a hand makes it.
    void drag(QPoint from, QPoint to, int steps = 10, uint8_t button = 1)
    {
        fake(XCB_MOTION_NOTIFY, 0, from);
        fake(XCB_BUTTON_PRESS, button);
        for (int i = 1; i <= steps; ++i)
            fake(XCB_MOTION_NOTIFY, 0, from + (to - from) * i / steps);
        fake(XCB_BUTTON_RELEASE, button);
        sync();
    }

    // The left button pressed at a point of the screen and held until
    // release(); the mouse moved in small steps with the buttons as they are.
    void press_at(QPoint global)
    {
        fake(XCB_MOTION_NOTIFY, 0, global);
        fake(XCB_BUTTON_PRESS, 1);
        sync();
    }
    void move(QPoint from, QPoint to, int steps = 10)
    {
        for (int i = 1; i <= steps; ++i)
            fake(XCB_MOTION_NOTIFY, 0, from + (to - from) * i / steps);
        sync();
    }
    void release()
    {
        fake(XCB_BUTTON_RELEASE, 1);
        sync();
    }

    // A change of a property of the widget's window that only a test makes:
    // the program hears of it among the window system's events, after the
    // input made before it, and it is no input itself (see touch_seen).
    void touch(const QWidget& widget)
    {
        const uint32_t value = ++touches_;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget.window()->winId()),
                            touch_atom(), XCB_ATOM_CARDINAL, 32, 1, &value);
        sync();
    }
    xcb_atom_t touch_atom() { return atom("KIV_TEST_TOUCH"); }

    // A key pressed and released while the held keys (modifiers) are down;
    // keys are X keysyms (Latin-1 letters are their own lower-case codes).
    void key(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> held = {})
    {
        for (xcb_keysym_t h : held)
            fake(XCB_KEY_PRESS, keycode(h));
        fake(XCB_KEY_PRESS, keycode(key));
        fake(XCB_KEY_RELEASE, keycode(key));
        for (auto h = held.end(); h != held.begin();)
            fake(XCB_KEY_RELEASE, keycode(*--h));
        sync();
    }

    // A key pressed and held until key_up(): the server repeats it as a
    // held key repeats.
    void key_down(xcb_keysym_t key)
    {
        fake(XCB_KEY_PRESS, keycode(key));
        sync();
    }
    void key_up(xcb_keysym_t key)
    {
        fake(XCB_KEY_RELEASE, keycode(key));
        sync();
    }

    uint8_t keycode(xcb_keysym_t sym) const
    {
        for (size_t i = 0; per_keycode_ > 0 && i < keysyms_.size(); ++i)
            if (keysyms_[i] == sym)
                return static_cast<uint8_t>(min_keycode_ + i / per_keycode_);
        return 0;
    }

    // The window manager's close of the widget's window (WM_DELETE_WINDOW).
    void close(const QWidget& widget)
    {
        const xcb_window_t window = static_cast<xcb_window_t>(widget.window()->winId());
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        sync();
    }

private:
    void fake(uint8_t type, uint8_t detail, QPoint at = QPoint())
    {
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : xcb_window_t(XCB_WINDOW_NONE),
                            static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0);
    }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // A round trip: the server has handled every request before it answers.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_ = nullptr;
    uint32_t touches_ = 0;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    uint8_t min_keycode_ = 0;
    uint8_t per_keycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
};

// Counts the presses of a key that the server sends to a window, as it sends
// them: the repeats of a held key too while the program holds its input back
// and has not read them yet. Its own connection listens beside the program's.
class key_presses_sent {
public:
    key_presses_sent(const x_server_input& x, const QWidget& window, xcb_keysym_t key)
        : c_(xcb_connect(nullptr, nullptr)), code_(x.keycode(key))
    {
        if (xcb_connection_has_error(c_))
            return;
        // A key goes to the window under the pointer when it lies in the
        // window with the keyboard: every window of it listens.
        listen(static_cast<xcb_window_t>(window.window()->winId()));
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~key_presses_sent() { xcb_disconnect(c_); }
    key_presses_sent(const key_presses_sent&) = delete;
    key_presses_sent& operator=(const key_presses_sent&) = delete;

    int count()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & ~0x80) == XCB_KEY_PRESS &&
                reinterpret_cast<const xcb_key_press_event_t*>(event)->detail == code_)
                ++sent_;
            std::free(event);
        }
        return sent_;
    }

private:
    void listen(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            listen(children[i]);
        std::free(tree);
    }

    xcb_connection_t* c_;
    const uint8_t code_;
    int sent_ = 0;
};

// Sees each event the program takes from the window system, as it takes it
// (also in a turn of the event loop that holds the person's input back).
class xcb_events_seen : public QAbstractNativeEventFilter {
public:
    xcb_events_seen() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~xcb_events_seen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    xcb_events_seen(const xcb_events_seen&) = delete;
    xcb_events_seen& operator=(const xcb_events_seen&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type == "xcb_generic_event_t")
            seen(*static_cast<const xcb_generic_event_t*>(message));
        return false;
    }

protected:
    virtual void seen(const xcb_generic_event_t& event) = 0;
};

// Tells when the program has dispatched all the input the server sent it
// so far. A Shift press and release goes after that input (the program takes
// the input it holds back in the order it came): once the program has read
// the release and handed on every window-system event it queued, all input
// before it has been dispatched. Shift alone does nothing anywhere.
class input_mark : public xcb_events_seen {
public:
    explicit input_mark(x_server_input& x) : x_(x), shift_(x.keycode(keysym::shift)) {}

    void send()
    {
        ++sent_;
        x_.key(keysym::shift);
    }
    // Whether everything up to the last mark sent has been dispatched.
    bool through() const { return seen_ >= sent_ && QWindowSystemInterface::windowSystemEventsQueued() == 0; }

private:
    void seen(const xcb_generic_event_t& event) override
    {
        if ((event.response_type & ~0x80) == XCB_KEY_RELEASE &&
            reinterpret_cast<const xcb_key_release_event_t&>(event).detail == shift_)
            ++seen_;
    }

    x_server_input& x_;
    const uint8_t shift_;
    int sent_ = 0;
    int seen_ = 0;
};

// Counts the touches (x_server_input::touch) the program has taken from the
// window system, in the order the server sent them: also in a turn of the
// event loop that holds the person's input back, as input made before a
// touch is then held.
class touch_seen : public xcb_events_seen {
public:
    explicit touch_seen(x_server_input& x) : atom_(x.touch_atom()) {}
    int count() const { return seen_; }

private:
    void seen(const xcb_generic_event_t& event) override
    {
        if ((event.response_type & ~0x80) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == atom_)
            ++seen_;
    }

    const xcb_atom_t atom_;
    int seen_ = 0;
};

} // namespace kiv_test
