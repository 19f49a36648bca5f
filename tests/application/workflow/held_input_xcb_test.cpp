// What a person holds while a photo they did not ask for replaces the one
// shown (the companion's, a newcomer), on a real X server with the event
// dispatcher a desktop session runs, the input made by the server: a key, a
// button on the view or on a panel's knot or dial ends with the photo it
// was pressed on, one press gets one word, and the picture never moves
// under the pointer when the word comes or goes.
#include "kiv/widgets/black_white_point_optimizer.h"
#include "person_at_window.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/x_server_input.h"
#include "window/kiv_graphics_view.h"
#include "window/problem_notice.h"
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QScrollArea>
#include <algorithm>
#include <functional>

using kiv_test::person_at_window;
using kiv_test::unasked_load;
using kiv_test::unasked_loads;
using kiv_test::wait_for;
namespace keysym = kiv_test::keysym;

namespace {

// The pixels of the brush layer that strokes changed.
std::ptrdiff_t painted(const MainWindow& w)
{
    const auto& layer = w.engine().brush_layer;
    if (!layer.data)
        return 0;
    const size_t n = static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height);
    return std::count_if(layer.data, layer.data + n, [](unsigned char v) { return v != 127; });
}

// Where the stroke runs: for each column it crossed, the middle of the
// rows it changed; a stroke drawn straight across has one for all.
std::vector<double> stroke_middles(const MainWindow& w)
{
    const auto& layer = w.engine().brush_layer;
    std::vector<double> middles;
    for (int x = 0; layer.data && x < layer.width; ++x) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < layer.height; ++y)
            if (layer.data[static_cast<size_t>(y) * static_cast<size_t>(layer.width) + static_cast<size_t>(x)] != 127) {
                sum += y;
                ++n;
            }
        if (n > 0)
            middles.push_back(sum / n);
    }
    return middles;
}

// A picture of one colour, large enough that a jump of the view shows in
// its pixels, for the companion to send (outside the watched folder, where
// it would be a newcomer).
QString large_photo(const person_at_window& s, const QString& name, QRgb colour)
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = s.staging() + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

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

QPoint centre_of(const QWidget& widget)
{
    return widget.mapToGlobal(widget.rect().center());
}

// The photo point under a point of the screen.
QPointF under(const MainWindow& w, QPoint global)
{
    return w.main_view->mapToScene(w.main_view->viewport()->mapFromGlobal(global));
}

// Waits until everything the person did so far has been dispatched and the
// window has settled.
void expect_through(person_at_window& s, kiv_test::input_mark& mark)
{
    mark.send();
    EXPECT_TRUE(wait_for([&] { return mark.through() && s.settled(); }));
}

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

// The word of a press refused during the companion's load stays for a while
// after it: a stroke begun on the new photo while it is up, and held as it
// goes, is drawn where the pointer went, in one straight line; the photo
// under the pointer never moved.
TEST(held_input, a_stroke_drawn_while_the_word_goes_stays_where_the_pointer_went)
{
    person_at_window s;
    const QString big = large_photo(s, "big.bmp", qRgb(40, 160, 90));
    kiv_test::input_mark mark(s.x);
    s.x.click(*s.window->tool_group->button(0)); // the black brush
    expect_through(s, mark);
    ASSERT_TRUE(s.window->tool_group->button(0)->isChecked());
    kiv_test::script steps;
    steps.then([&] { return s.gate.started(); },
               [&] {
                   kiv_test::press_delete(s);
                   mark.send();
               });
    // Looked at while the load is held at its gate, refusing input still: the
    // word cannot have gone yet, however slow the machine.
    bool word_for_the_press = false;
    steps.then([&] { return mark.through(); },
               [&] {
                   word_for_the_press = s.window->notice->isVisible();
                   s.gate.open();
               });
    s.send("LoadFiles", {{"Photo", big}});
    ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == big && s.settled(); }));
    ASSERT_TRUE(wait_for([&] { return s.shown_anew(); })) << "the photo brought was never shown";
    ASSERT_TRUE(word_for_the_press) << "no word for the refused press";

    QWidget& viewport = *s.window->main_view->viewport();
    const QPoint from = centre_of(viewport) - QPoint(100, 0);
    const QPointF photo_point = under(*s.window, from);
    s.x.press_at(from);
    s.x.move(from, from + QPoint(100, 0));
    mark.send();
    ASSERT_TRUE(wait_for([&] { return mark.through(); }));
    const bool word_up_at_start = s.window->notice->isVisible();
    // Held while the word goes.
    ASSERT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed";
    s.x.move(from + QPoint(100, 0), from + QPoint(200, 0));
    s.x.release();
    expect_through(s, mark);

    EXPECT_EQ(under(*s.window, from), photo_point) << "the photo moved under the pointer";
    const std::vector<double> middles = stroke_middles(*s.window);
    ASSERT_FALSE(middles.empty()) << "the stroke painted nothing";
    const auto [low, high] = std::minmax_element(middles.begin(), middles.end());
    if (word_up_at_start) {
        EXPECT_LT(*high - *low, 2.0) << "the stroke broke where the word went";
    }
}

// Space held on the main view (the hand), let go while a photo the person
// did not ask for loads, where the window takes no input: the hand goes with
// the photo, and a drag on the photo the load brought paints it.
TEST(held_input, space_let_go_during_the_load_leaves_no_hand_on_the_photo_it_brought)
{
    for (const unasked_load& r : unasked_loads) {
        SCOPED_TRACE(r.what);
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        QWidget& viewport = *s.window->main_view->viewport();
        s.x.click(*s.window->tool_group->button(0)); // the black brush
        expect_through(s, mark);
        ASSERT_TRUE(s.window->tool_group->button(0)->isChecked());
        // The view has the keyboard; clicked away from where the drag
        // begins, which no double click may take.
        s.x.click_at(viewport.mapToGlobal(QPoint(20, 20)));
        expect_through(s, mark);
        s.x.key_down(keysym::space);
        ASSERT_TRUE(wait_for([&] { return s.window->main_view->space_held; })) << "no hand";
        kiv_test::script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       s.x.key_up(keysym::space);
                       mark.send();
                   });
        steps.then([&] { return mark.through(); }, [&] { s.gate.open(); });
        const QString brought = r.start(s);
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == brought && s.settled(); }));

        const QPoint centre = centre_of(viewport);
        const QPointF photo_point = under(*s.window, centre);
        s.x.drag(centre, centre + QPoint(60, 20));
        expect_through(s, mark);
        EXPECT_FALSE(s.window->main_view->space_held) << "the hand was still held";
        EXPECT_GT(painted(*s.window), 0) << "the drag painted nothing";
        EXPECT_EQ(under(*s.window, centre), photo_point) << "the drag panned the view";
    }
}

// A knot or a dial of the panels dragged on one photo, the button held while
// the companion's photo loads and moved on after it: the photo it brought
// keeps its own value.
TEST(held_input, a_panel_drag_held_through_the_load_leaves_the_photo_it_brought_as_it_came)
{
    struct row {
        const char* what;
        QWidget& (*control)(MainWindow&);
        QPoint (*grip)(MainWindow&); // where on the screen the drag begins
        QPoint step;                 // each move of the drag
        double (*value)(MainWindow&);
    };
    const row rows[] = {
        {"the white point knot", [](MainWindow& w) -> QWidget& { return *w.bw_point_widget; },
         [](MainWindow& w) {
             kiv::black_white_point_optimizer& bw = *w.bw_point_widget;
             const QPointF ball = bw.right_knot()->scenePos() + QPointF(0, 7);
             return bw.viewport()->mapToGlobal(bw.mapFromScene(ball));
         },
         QPoint(-12, 0), [](MainWindow& w) { return double(w.bw_point_widget->value_white); }},
        {"the rotation dial", [](MainWindow& w) -> QWidget& { return *w.rotation_dial; },
         [](MainWindow& w) { return w.rotation_dial->mapToGlobal(QPoint(w.rotation_dial->width() / 2, 4)); },
         QPoint(8, 4), [](MainWindow& w) { return double(w.rotation_dial->value()); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        QWidget& control = r.control(*s.window);
        ASSERT_TRUE(control.isVisible());
        // The panels scrolled to it, as the person scrolls them.
        for (QWidget* w = control.parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                area->ensureWidgetVisible(&control);
        expect_through(s, mark);
        const double first = r.value(*s.window);
        const QPoint from = r.grip(*s.window);
        s.x.press_at(from);
        s.x.move(from, from + r.step);
        mark.send();
        ASSERT_TRUE(wait_for([&] { return mark.through() && r.value(*s.window) != first; }))
            << "the drag did not take on the first photo";
        kiv_test::script steps;
        steps.then([&] { return s.gate.started(); }, [&] { s.gate.open(); });
        s.send("LoadFiles", {{"Photo", s.sent}});
        ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); }));
        const double brought = r.value(*s.window);
        s.x.move(from + r.step, from + r.step * 3);
        s.x.release();
        expect_through(s, mark);
        // What the knot reports a moment after a move has come too.
        expect_through(s, mark);
        EXPECT_EQ(r.value(*s.window), brought) << "the drag went on on the photo the load brought";
    }
}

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

// Ctrl+Right held steps on through the folder as the server repeats it, as
// each tap would: the person's own step leaves the key they hold alone.
TEST(held_input, ctrl_right_held_steps_on_through_the_folder)
{
    person_at_window s;
    s.gate.open(); // the companion's photo in the folder is stepped to too
    kiv_test::input_mark mark(s.x);
    key_presses_seen presses(s.x, keysym::right);
    int steps = 0;
    QObject::connect(&s.flow(), &photo_workflow::photo_stepped, &s.paints, [&steps] { ++steps; });
    s.x.key_down(keysym::control);
    s.x.key_down(keysym::right);
    // Held until the server has repeated it a good many times.
    ASSERT_TRUE(wait_for([&] { return presses.count() >= 12; })) << "the held key did not repeat";
    s.x.key_up(keysym::right);
    s.x.key_up(keysym::control);
    expect_through(s, mark);
    EXPECT_GE(steps, 4) << "of " << presses.count() << " presses";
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
