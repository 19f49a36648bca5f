// The step keys (Ctrl+Right, Ctrl+Left) as a person holds and taps them, on
// a real X server with the event dispatcher a desktop session runs, the
// input made by the server: a held key steps while it is held and stops
// when it is let go, also when the server repeated it while a step waited
// for a slow decode; each tap is one step.
#include "person_at_window.h"
#include "support/message_box_recorder.h"
#include "support/x_server_input.h"
#include <QFileInfo>
#include <QStringList>
#include <string>

using kiv_test::person_at_window;
using kiv_test::wait_for;
namespace keysym = kiv_test::keysym;

namespace {

// The photos the person stepped to, in order.
struct steps_seen {
    explicit steps_seen(person_at_window& s)
    {
        QObject::connect(&s.flow(), &photo_workflow::photo_stepped, &s.paints,
                         [this, &s] { photos << QFileInfo(s.flow().photo_path).fileName(); });
    }
    std::string names() const { return photos.join(", ").toStdString(); }
    QStringList photos;
};

// The step to c.bmp, the photo whose decode the session's gate holds: from
// p3 (the folder wraps round) or from p1.
struct step_key {
    const char* what;
    xcb_keysym_t key;
    int from; // the photo of the folder it starts on
};
const step_key step_keys[] = {{"Ctrl+Right", keysym::right, 2}, {"Ctrl+Left", keysym::left, 0}};

} // namespace

// Ctrl+Right held steps on through the folder while it is held, and not a
// step more once it is let go.
TEST(held_step, a_held_step_key_steps_while_held_and_stops_when_let_go)
{
    person_at_window s;
    s.gate.open(); // the companion's photo in the folder is stepped to too
    kiv_test::input_mark mark(s.x);
    const steps_seen steps(s);
    s.x.key_down(keysym::control);
    s.x.key_down(keysym::right);
    ASSERT_TRUE(wait_for([&] { return steps.photos.size() >= 4; })) << "the held key did not step on";
    const std::string held = steps.names();
    s.x.key_up(keysym::right);
    s.x.key_up(keysym::control);
    expect_through(s, mark);
    EXPECT_EQ(steps.names(), held) << "it stepped on after it was let go";
}

// The step a held key makes waits for a slow decode; the server repeats the
// key meanwhile, and the person lets go before the decode ends: the step
// ends on the photo it went to, and the repeats step no further.
TEST(held_step, a_step_key_let_go_while_a_step_decodes_steps_no_further)
{
    for (const step_key& k : step_keys) {
        SCOPED_TRACE(k.what);
        person_at_window s;
        if (k.from != 0)
            s.call("LoadFiles", {{"Photo", s.photos[k.from]}});
        kiv_test::input_mark mark(s.x);
        kiv_test::key_presses_sent presses(s.x, *s.window, k.key);
        const steps_seen steps(s);
        int at_gate = 0;
        kiv_test::script held;
        held.then([&] { return s.gate.started(); }, [&] { at_gate = presses.count(); });
        // Held about a second: repeated a good many times while the step waits.
        held.then([&] { return presses.count() >= at_gate + 5; },
                  [&] {
                      s.x.key_up(k.key);
                      s.x.key_up(keysym::control);
                      s.gate.open();
                  });
        s.x.key_down(keysym::control);
        s.x.key_down(k.key);
        ASSERT_TRUE(wait_for([&] { return held.done() && s.settled(); })) << "the held key did not repeat";
        expect_through(s, mark);
        EXPECT_EQ(steps.names(), "c.bmp") << presses.count() << " presses sent";
    }
}

// Taps of Ctrl+Right made while the first one's step waits for a slow
// decode: each is a step of its own, taken in turn once the decode ends.
TEST(held_step, taps_made_while_a_step_decodes_each_step_once)
{
    person_at_window s;
    s.call("LoadFiles", {{"Photo", s.photos[2]}});
    kiv_test::input_mark mark(s.x);
    const steps_seen steps(s);
    constexpr int taps = 6;
    kiv_test::script tapped;
    tapped.then([&] { return s.gate.started(); },
                [&] {
                    for (int i = 1; i < taps; ++i)
                        kiv_test::press_next(s);
                    s.gate.open();
                });
    kiv_test::press_next(s);
    ASSERT_TRUE(wait_for([&] { return tapped.done() && s.settled(); }));
    expect_through(s, mark);
    EXPECT_EQ(steps.names(), "c.bmp, p1.png, p2.png, p3.png, c.bmp, p1.png");
}
