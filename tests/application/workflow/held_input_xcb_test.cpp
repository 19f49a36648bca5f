// What a person holds on the keyboard while a photo they did not ask for
// replaces the one shown (the companion's, a newcomer), on a real X server
// with the event dispatcher a desktop session runs, the input made by the
// server: a key held ends with the photo it was pressed on, one press gets
// one word, and keys that only modify others or switch a lock get none.
#include "person_at_window.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/x_server_input.h"
#include "window/kiv_graphics_view.h"
#include "window/problem_notice.h"
#include <QAbstractButton>
#include <QTimer>

using kiv_test::person_at_window;
using kiv_test::wait_for;
namespace keysym = kiv_test::keysym;

namespace {

// The server's presses of one key the program has taken, a held key's
// repeats among them.
class key_presses_seen : public kiv_test::xcb_events_seen {
public:
    key_presses_seen(kiv_test::x_server_input& x, xcb_keysym_t key) : code_(x.keycode(key)) {}
    int count() const { return seen_; }

private:
    void seen(const xcb_generic_event_t& event) override
    {
        if ((event.response_type & ~0x80) == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t&>(event).detail == code_)
            ++seen_;
    }
    const uint8_t code_;
    int seen_ = 0;
};

// Whether the notice strip showed at any moment since it was made (a word
// may come and go between two looks of a test).
class notice_watch {
public:
    explicit notice_watch(person_at_window& s)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, &s] { seen_ = seen_ || s.window->notice->isVisible(); });
        timer_.start(5);
    }
    bool seen() const { return seen_; }

private:
    QTimer timer_;
    bool seen_ = false;
};

} // namespace

// A key with a shortcut (B) held down across the companion's load repeats
// as the server repeats it: pressed before the load, it is no press made
// during it (no word, nothing in the log) and does nothing after it;
// pressed during the load, it is one refused press, with one word and one
// line, however long it is held after.
TEST(held_input, a_key_held_through_the_load_is_one_press_at_most)
{
    for (const bool pressed_during_the_load : {false, true}) {
        SCOPED_TRACE(pressed_during_the_load ? "pressed during the load" : "pressed before the load");
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        key_presses_seen presses(s.x, 'b');
        log_capture log;
        const notice_watch word(s);
        QAbstractButton& highlight = *s.window->highlight_markings_button;
        if (!pressed_during_the_load) {
            const bool highlighted = highlight.isChecked();
            s.x.key_down('b');
            ASSERT_TRUE(wait_for([&] { return highlight.isChecked() != highlighted; })) << "B did nothing";
        }
        int at_gate = 0;
        bool highlighted = false; // as the load found it (before it, B held repeats what it does)
        kiv_test::script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       if (pressed_during_the_load)
                           s.x.key_down('b');
                       at_gate = presses.count();
                       highlighted = highlight.isChecked();
                   });
        // The key repeats while the load waits, and after it.
        steps.then([&] { return presses.count() >= at_gate + 5; }, [&] { s.gate.open(); });
        s.send("LoadFiles", {{"Photo", s.sent}});
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); }))
            << "the held key did not repeat";
        const int after_load = presses.count();
        ASSERT_TRUE(wait_for([&] { return presses.count() >= after_load + 5; }));
        s.x.key_up('b');
        expect_through(s, mark);

        EXPECT_EQ(log.matching("Photo being loaded").size(), pressed_during_the_load ? 1 : 0);
        EXPECT_EQ(word.seen(), pressed_during_the_load);
        EXPECT_EQ(highlight.isChecked(), highlighted) << "the held key acted during or after the load";
    }
}

// Keys that only change what other keys or the mouse do, or switch a lock,
// pressed while the companion's photo loads: no refused press, no word.
TEST(held_input, a_modifier_or_lock_key_during_the_load_gives_no_word)
{
    struct row {
        const char* what;
        xcb_keysym_t key;
        bool lock; // pressed twice, to leave the lock as it was
    };
    const row rows[] = {
        {"Caps Lock", 0xffe5, true},
        {"AltGr", 0xfe03, false},
        {"Num Lock", 0xff7f, true},
        {"Super", 0xffeb, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        person_at_window s;
        if (s.x.keycode(r.key) == 0) {
            ADD_FAILURE() << "the server's keyboard has no such key";
            continue;
        }
        kiv_test::input_mark mark(s.x);
        log_capture log;
        const notice_watch word(s);
        kiv_test::script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       s.x.key(r.key);
                       if (r.lock)
                           s.x.key(r.key);
                       mark.send();
                   });
        steps.then([&] { return mark.through(); }, [&] { s.gate.open(); });
        s.send("LoadFiles", {{"Photo", s.sent}});
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); }));
        expect_through(s, mark);
        EXPECT_TRUE(log.matching("Photo being loaded").isEmpty());
        EXPECT_FALSE(word.seen());
    }
}

// A key no shortcut takes, pressed before the companion's load and held
// through it: no press made during the load, so no word, however often the
// server repeats it meanwhile.
TEST(held_input, a_key_without_a_shortcut_held_into_the_load_gives_no_word)
{
    person_at_window s;
    kiv_test::input_mark mark(s.x);
    key_presses_seen presses(s.x, 'q');
    log_capture log;
    const notice_watch word(s);
    s.x.key_down('q');
    ASSERT_TRUE(wait_for([&] { return presses.count() >= 3; })) << "the held key did not repeat";
    int at_gate = 0;
    kiv_test::script steps;
    steps.then([&] { return s.gate.started(); }, [&] { at_gate = presses.count(); });
    steps.then([&] { return presses.count() >= at_gate + 5; }, [&] { s.gate.open(); });
    s.send("LoadFiles", {{"Photo", s.sent}});
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); }));
    const int after_load = presses.count();
    ASSERT_TRUE(wait_for([&] { return presses.count() >= after_load + 5; }));
    s.x.key_up('q');
    expect_through(s, mark);
    EXPECT_TRUE(log.matching("Photo being loaded").isEmpty());
    EXPECT_FALSE(word.seen());
}

// Space held on a focused button (the navigator's 1:1) while the
// companion's photo loads, let go after it: the button comes up without a
// click on the photo the load brought; a new press of Space clicks it.
TEST(held_input, space_held_on_a_focused_button_through_the_load_clicks_nothing)
{
    person_at_window s;
    kiv_test::input_mark mark(s.x);
    QAbstractButton& one_to_one = *s.window->one_to_one_button;
    const auto zoom = [&s] { return s.window->main_view->transform().m11(); };
    s.x.click(one_to_one); // now it has the keyboard
    expect_through(s, mark);
    ASSERT_TRUE(one_to_one.hasFocus());
    ASSERT_DOUBLE_EQ(zoom(), 1.0);
    s.x.key('0', {keysym::control}); // fitted
    expect_through(s, mark);
    const double fitted = zoom();
    ASSERT_NE(fitted, 1.0);
    s.x.key_down(keysym::space);
    ASSERT_TRUE(wait_for([&] { return one_to_one.isDown(); }));
    kiv_test::script steps;
    steps.then([&] { return s.gate.started(); }, [&] { s.gate.open(); });
    s.send("LoadFiles", {{"Photo", s.sent}});
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); }));
    EXPECT_FALSE(one_to_one.isDown()) << "the button stayed down";
    s.x.key_up(keysym::space);
    expect_through(s, mark);
    EXPECT_EQ(zoom(), fitted) << "the button was clicked on the photo the load brought";
    s.x.key(keysym::space);
    expect_through(s, mark);
    EXPECT_DOUBLE_EQ(zoom(), 1.0) << "a new press did not click it";
}
