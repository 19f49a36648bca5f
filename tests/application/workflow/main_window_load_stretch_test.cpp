// A tethered session on the real window: the companion on a real socket, a
// watched folder, automatic saving, and photos whose decode the test holds
// (the isolated decoder started through a gate). A load together with what
// it sets off (its save, the newcomer's bookkeeping) is one stretch: a call,
// the desktop's close or a key that arrives during it runs after it, once and
// in order. Nothing crashes, no newcomer loses its file or its ImageSaved,
// no key is lost.
#include "support/message_box_recorder.h"
#include "support/window_system_input.h"
#include "support/log_capture.h"
#include "tethered_session.h"
#include <QTest>

using kiv_test::script;
using kiv_test::tethered_session;
using kiv_test::wait_for;

namespace {

constexpr QRgb red = qRgb(200, 40, 40);
constexpr QRgb blue = qRgb(40, 40, 200);
constexpr QRgb yellow = qRgb(220, 200, 40);

} // namespace

// "LoadFiles" for another photo while the first of two newcomers loads: that
// newcomer is saved on load first, then the other photo is loaded and saved
// on its own, then the second newcomer, each with its ImageSaved.
TEST(load_stretch, a_photo_the_companion_loads_during_a_newcomer_waits_for_the_newcomers_save)
{
    tethered_session s(true);
    const QString other = s.photo("b.png", yellow);
    s.call("LoadFiles", {{"Photo", s.photo("a.png", red)}});
    ASSERT_EQ(s.images_saved(), 1);
    qint32 load_id = 0;
    script steps;
    steps.then([&] { return s.gate.started(); }, [&] { load_id = s.send("LoadFiles", {{"Photo", other}}); });
    steps.then([&] { return s.calls_waiting() == 1; }, [&] { s.gate.open(); });
    s.arrive("n1.bmp", blue);
    const QString last = s.arrive("n2.bmp", red);
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.settled() && s.images_saved() == 4; }, 60000))
        << s.images_saved();
    ASSERT_TRUE(kiv_test::reply_to(s.peer, load_id));
    EXPECT_EQ(s.window->workflow().photo_path.toStdString(), last.toStdString());
    EXPECT_EQ(s.output_colour("n1.bmp"), blue);
    EXPECT_EQ(s.output_colour("b.png"), yellow);
    EXPECT_EQ(s.output_colour("n2.bmp"), red);
    EXPECT_EQ(s.output_colour("a.png"), red);
}

// The desktop's close while a newcomer loads with save on load: the window
// closes and goes once the newcomer is saved.
TEST(load_stretch, a_close_during_a_newcomer_closes_the_window_after_its_save)
{
    tethered_session s(true);
    s.call("LoadFiles", {{"Photo", s.photo("a.png", red)}});
    script steps;
    steps.then([&] { return s.gate.started(); }, [&] { kiv_test::queue_close(*s.window); });
    steps.then([] { return true; }, [&] { s.gate.open(); });
    s.arrive("n.bmp", blue);
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.window.isNull(); }, 60000))
        << "window " << (s.window ? (s.window->isVisible() ? "open" : "hidden") : "gone");
    EXPECT_EQ(s.output_colour("n.bmp"), blue);
    EXPECT_TRUE(wait_for([&] { return s.images_saved() == 2; })) << s.images_saved();
}

// Two quick Ctrl+Right with Auto Save on give two steps, each leaving photo
// saved; a Ctrl+Right during a newcomer's load with save on load gets the
// load's word and never steps away from the newcomer it brought.
TEST(load_stretch, keys_during_a_step_are_handled_after_it_and_during_a_newcomer_refused)
{
    {
        SCOPED_TRACE("two steps, saving the photo left");
        tethered_session s(false);
        s.photo("p2.png", blue);
        const QString third = s.photo("p3.png", yellow);
        s.call("LoadFiles", {{"Photo", s.photo("p1.png", red)}});
        kiv_test::queue_key_click(*s.window, Qt::Key_Right, Qt::ControlModifier);
        kiv_test::queue_key_click(*s.window, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_TRUE(wait_for([&] { return s.window->workflow().photo_path == third && s.images_saved() == 2; }, 60000))
            << s.window->workflow().photo_path.toStdString() << ", saved " << s.images_saved();
        EXPECT_EQ(s.output_colour("p1.png"), red);
        EXPECT_EQ(s.output_colour("p2.png"), blue);
        EXPECT_EQ(s.output_colour("p3.png"), 0u);
    }
    {
        SCOPED_TRACE("a step during a newcomer's load, saved on load");
        tethered_session s(true);
        const QString first = s.photo("a.png", red);
        s.call("LoadFiles", {{"Photo", first}});
        log_capture log;
        script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] { kiv_test::queue_key_click(*s.window, Qt::Key_Right, Qt::ControlModifier); });
        steps.then([&] { return !log.matching("Photo being loaded: ").isEmpty(); }, [&] { s.gate.open(); });
        const QString newcomer = s.arrive("n.bmp", blue);
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.settled() && s.images_saved() == 2; }, 60000))
            << s.window->workflow().photo_path.toStdString();
        EXPECT_TRUE(wait_for([&] { return !s.window->workflow().busy(); }));
        EXPECT_EQ(s.window->workflow().photo_path.toStdString(), newcomer.toStdString());
        EXPECT_EQ(s.output_colour("n.bmp"), blue);
        EXPECT_EQ(s.output_colour("a.png"), red);
        EXPECT_EQ(s.images_saved(), 2);
        EXPECT_TRUE(s.window->workflow().known_photo_files.count(newcomer));
    }
}

// A close while a step decodes the next photo, with Auto Save on: the step
// ends, then the close asks its question and saves the photo the step
// reached. The desktop's close is held with the user's input; a close that
// reaches the window meanwhile (as the companion's "Quit" does after its
// 50 ms) waits for the step the same way.
TEST(load_stretch, a_close_during_a_step_saves_the_photo_the_step_reached)
{
    struct cas {
        const char* what;
        std::function<void(MainWindow&)> close;
    };
    const cas cases[] = {
        {"the desktop's close", [](MainWindow& w) { kiv_test::queue_close(w); }},
        {"a close reaching the window", [](MainWindow& w) { w.close(); }},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.what);
        tethered_session s(false);
        s.photo("p2.bmp", blue);
        s.call("LoadFiles", {{"Photo", s.photo("p1.png", red)}});
        script steps;
        steps.then([&] { return s.gate.started(); }, [&] { c.close(*s.window); });
        steps.then([] { return true; }, [&] { s.gate.open(); });
        QTest::mouseClick(s.window->next_photo_button, Qt::LeftButton);
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.window.isNull(); }, 60000));
        EXPECT_EQ(s.output_colour("p1.png"), red);
        EXPECT_EQ(s.output_colour("p2.bmp"), blue);
        EXPECT_EQ(s.images_saved(), 2);
        ASSERT_EQ(s.boxes.boxes.size(), 1u);
        EXPECT_EQ(s.boxes.boxes[0].title, "Save current image?");
    }
}

// "Quit" while a newcomer loads with save on load: the newcomer is saved,
// then the window closes and goes. Last: it ends the application's loop.
TEST(load_stretch, quit_during_a_newcomer_closes_the_window_after_its_save)
{
    tethered_session s(true);
    s.call("LoadFiles", {{"Photo", s.photo("a.png", red)}});
    qint32 quit_id = 0;
    script steps;
    steps.then([&] { return s.gate.started(); }, [&] { quit_id = s.send("DoAction", {{"Name", "Quit"}}); });
    steps.then([&] { return s.calls_waiting() == 1; }, [&] { s.gate.open(); });
    s.arrive("n.bmp", blue);
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.window.isNull(); }, 60000));
    EXPECT_TRUE(kiv_test::reply_to(s.peer, quit_id));
    EXPECT_EQ(s.output_colour("n.bmp"), blue);
    EXPECT_EQ(s.images_saved(), 2);
}
