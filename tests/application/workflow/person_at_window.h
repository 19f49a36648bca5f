#pragma once
// A person at the tethered window, on a real X server with the event
// dispatcher a desktop session runs: their input is made by the server.
#include "support/x_server_input.h"
#include "tethered_session.h"
#include "window/header_bar_buttons.h"
#include "window/kiv_graphics_view.h"
#include <QScrollArea>
#include <functional>

namespace kiv_test {

// p1, p2, p3 in the photo folder, saved on load (or, without save_on_load,
// when left), with c.bmp beside them for the companion to send (decoded by
// the isolated decoder, which the session's gate holds); the companion
// loaded p1. The window has the keyboard.
struct person_at_window : tethered_session {
    kiv_test::x_server_input x;
    QStringList photos;
    QString sent;
    explicit person_at_window(bool save_on_load = true) : tethered_session(save_on_load)
    {
        EXPECT_TRUE(x.ok()) << "no X server: run under xvfb-run";
        for (int i = 0; i < 3; ++i)
            photos << photo(QString("p%1.png").arg(i + 1), qRgb(60 + 60 * i, 90, 200 - 60 * i));
        sent = photo("c.bmp", qRgb(230, 200, 30));
        call("LoadFiles", {{"Photo", photos[0]}});
        EXPECT_EQ(images_saved(), save_on_load ? 1 : 0);
        window->activateWindow();
        EXPECT_TRUE(wait_for([this] { return window->isActiveWindow(); }));
        window->main_view->viewport()->installEventFilter(&paints);
        QObject::connect(&window->workflow(), &photo_workflow::working_photo_changed, &paints,
                         [this] { paints.since_change = false; });
    }
    struct paint_watch : QObject {
        bool since_change = true;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                since_change = true;
            return false;
        }
    } paints;
    photo_workflow& flow() { return window->workflow(); }
    // The main view has been painted since the photo shown last changed: a
    // person sees the photo a load brought before they draw on it.
    bool shown_anew() const { return paints.since_change; }
    bool deletion_asked() const
    {
        for (const recorded_box& box : boxes.boxes)
            if (box.title == "Delete image?")
                return true;
        return false;
    }
};

// A photo nobody at the window asked for, as each of its two sources brings
// it; start() returns the photo it brings.
struct unasked_load {
    const char* what;
    QString (*start)(person_at_window&);
};
inline const unasked_load unasked_loads[] = {
    {"the companion's LoadFiles",
     [](person_at_window& s) {
         s.send("LoadFiles", {{"Photo", s.sent}});
         return s.sent;
     }},
    {"a newcomer", [](person_at_window& s) { return s.arrive("n.bmp", qRgb(20, 180, 220)); }},
};

// Waits until everything the person did so far has been dispatched and the
// window has settled.
inline void expect_through(person_at_window& s, input_mark& mark)
{
    mark.send();
    EXPECT_TRUE(wait_for([&] { return mark.through() && s.settled(); }));
}

// The panels scrolled to the control, as the person scrolls them.
inline void scroll_to(QWidget& control)
{
    for (QWidget* w = control.parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(&control);
}

// The companion's photo, loaded while the test waits; `during` runs once
// its decode has begun, before the photo replaces the one shown.
inline void companion_load(person_at_window& s, const std::function<void()>& during = {})
{
    script steps;
    steps.then([&] { return s.gate.started(); },
               [&] {
                   if (during)
                       during();
                   s.gate.open();
               });
    s.send("LoadFiles", {{"Photo", s.sent}});
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); }));
}

// The header's Delete, Ctrl+Right and Ctrl+S, as the person makes them.
inline void press_delete(person_at_window& s)
{
    s.x.click(*s.window->delete_button);
}
inline void press_next(person_at_window& s)
{
    s.x.key(keysym::right, {keysym::control});
}
inline void press_save(person_at_window& s)
{
    s.x.key('s', {keysym::control});
}

} // namespace kiv_test
