// What a person holds with the mouse while another photo replaces the one
// shown (the companion's, a newcomer, their own step), on a real X server
// with the event dispatcher a desktop session runs, the input made by the
// server: a stroke, the hand or a drag on a panel's knot, fader or dial ends
// with the photo it was begun on, and the picture never moves under the
// pointer when the word of a refused press comes or goes.
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/fader.h"
#include "person_at_window.h"
#include "support/message_box_recorder.h"
#include "support/x_server_input.h"
#include "window/kiv_graphics_view.h"
#include "window/problem_notice.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QSettings>
#include <QStyleOptionSlider>
#include <algorithm>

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

QPoint centre_of(const QWidget& widget)
{
    return widget.mapToGlobal(widget.rect().center());
}

// The photo point under a point of the screen.
QPointF under(const MainWindow& w, QPoint global)
{
    return w.main_view->mapToScene(w.main_view->viewport()->mapFromGlobal(global));
}

// Where on the screen a slider's handle is, to take it.
QPoint handle_of(const QSlider& slider)
{
    QStyleOptionSlider o;
    o.initFrom(&slider);
    o.orientation = slider.orientation();
    o.minimum = slider.minimum();
    o.maximum = slider.maximum();
    o.sliderPosition = slider.sliderPosition();
    o.sliderValue = slider.value();
    o.upsideDown = slider.orientation() == Qt::Horizontal ? slider.invertedAppearance() : !slider.invertedAppearance();
    if (o.orientation == Qt::Horizontal)
        o.state |= QStyle::State_Horizontal;
    return slider.mapToGlobal(
        slider.style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, &slider).center());
}

} // namespace

// The word of a press refused during the companion's load stays for a while
// after it: a stroke begun on the new photo while it is up, and held as it
// goes, is drawn where the pointer went, in one straight line; the photo
// under the pointer never moved.
TEST(held_drag, a_stroke_drawn_while_the_word_goes_stays_where_the_pointer_went)
{
    person_at_window s;
    const QString big = large_photo(s, "big.bmp", qRgb(40, 160, 90));
    kiv_test::input_mark mark(s.x);
    s.x.click(*s.window->tool_group->button(0)); // the black brush
    expect_through(s, mark);
    ASSERT_TRUE(s.window->tool_group->button(0)->isChecked());
    // The word stays until the test lets it go, however slow the machine.
    s.window->problems.word_hold_ms = 24 * 3600 * 1000;
    kiv_test::script steps;
    steps.then([&] { return s.gate.started(); },
               [&] {
                   kiv_test::press_delete(s);
                   mark.send();
               });
    // Looked at while the load is held at its gate, refusing input still.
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
    ASSERT_TRUE(s.window->notice->isVisible()) << "the word went before the stroke began";
    // Held while the word goes: its hold runs out now (the same word, held
    // no longer, withdrawn as the load's end withdraws it).
    problem_reporter& problems = s.window->problems;
    problems.word_hold_ms = 0;
    problems.show_word(s.window->notice->title(), s.window->notice->text());
    problems.withdraw_word();
    ASSERT_TRUE(wait_for([&] { return !s.window->notice->isVisible(); })) << "the word stayed";
    s.x.move(from + QPoint(100, 0), from + QPoint(200, 0));
    s.x.release();
    expect_through(s, mark);

    EXPECT_EQ(under(*s.window, from), photo_point) << "the photo moved under the pointer";
    const std::vector<double> middles = stroke_middles(*s.window);
    ASSERT_FALSE(middles.empty()) << "the stroke painted nothing";
    const auto [low, high] = std::minmax_element(middles.begin(), middles.end());
    EXPECT_LT(*high - *low, 2.0) << "the stroke broke where the word went";
}

// Space held on the main view (the hand), let go while a photo the person
// did not ask for loads, where the window takes no input: the hand goes with
// the photo, and a drag on the photo the load brought paints it.
TEST(held_drag, space_let_go_during_the_load_leaves_no_hand_on_the_photo_it_brought)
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

// A knot, a fader or the dial of the panels dragged on one photo, the button
// held while another photo replaces it (the companion's, or the person's own
// Ctrl+Right) and moved on after: the photo that came keeps its own value,
// as it keeps its own brush layer from a stroke held across the step.
TEST(held_drag, a_panel_drag_held_across_a_change_of_photo_leaves_the_new_photo_as_it_came)
{
    struct control {
        const char* what;
        QWidget& (*widget)(MainWindow&);
        QPoint (*grip)(MainWindow&); // where on the screen the drag begins
        QPoint step;                 // each move of the drag
        double (*value)(MainWindow&);
        QAbstractButton* (*tool)(MainWindow&) = nullptr; // clicked first
    };
    const control white_knot{"the white point knot",
                             [](MainWindow& w) -> QWidget& { return *w.bw_point_widget; },
                             [](MainWindow& w) {
                                 kiv::black_white_point_optimizer& bw = *w.bw_point_widget;
                                 const QPointF ball = bw.right_knot()->scenePos() + QPointF(0, 7);
                                 return bw.viewport()->mapToGlobal(bw.mapFromScene(ball));
                             },
                             QPoint(-12, 0), [](MainWindow& w) { return double(w.bw_point_widget->value_white); }};
    const control enlarge_fader{"the mask enlarge fader",
                                [](MainWindow& w) -> QWidget& { return *w.enlarge_fader; },
                                [](MainWindow& w) { return handle_of(*w.enlarge_fader); }, QPoint(12, 0),
                                [](MainWindow& w) { return double(w.enlarge_fader->value()); }};
    const control dial{"the rotation dial", [](MainWindow& w) -> QWidget& { return *w.rotation_dial; },
                       [](MainWindow& w) { return w.rotation_dial->mapToGlobal(QPoint(w.rotation_dial->width() / 2, 4)); },
                       QPoint(8, 4), [](MainWindow& w) { return double(w.rotation_dial->value()); }};
    // The view's own stroke, which a change of photo ends there.
    const control stroke{"a brush stroke on the view", [](MainWindow& w) -> QWidget& { return *w.main_view->viewport(); },
                         [](MainWindow& w) { return centre_of(*w.main_view->viewport()) - QPoint(60, 0); },
                         QPoint(12, 0), [](MainWindow& w) { return double(painted(w)); },
                         [](MainWindow& w) { return w.tool_group->button(0); }};
    struct change {
        const char* what;
        void (*make)(person_at_window&); // returns once the new photo is shown
    };
    const change companion{"the companion's photo", [](person_at_window& s) { kiv_test::companion_load(s); }};
    const change own_step{"the person's Ctrl+Right", [](person_at_window& s) {
                              kiv_test::press_next(s);
                              ASSERT_TRUE(wait_for([&] { return s.flow().photo_path == s.photos[1] && s.settled(); }))
                                  << "no step";
                          }};
    const std::pair<const control&, const change&> rows[] = {
        {white_knot, companion}, {dial, companion},       {white_knot, own_step},
        {enlarge_fader, own_step}, {dial, own_step}, {stroke, own_step},
    };
    for (const auto& [c, r] : rows) {
        SCOPED_TRACE(std::string(c.what) + " across " + r.what);
        // From an empty settings store, as each test starts: the dial turns
        // to where the pointer is, and may stand there from an earlier row.
        QSettings().clear();
        person_at_window s;
        kiv_test::input_mark mark(s.x);
        if (c.tool) {
            s.x.click(*c.tool(*s.window));
            expect_through(s, mark);
        }
        QWidget& widget = c.widget(*s.window);
        ASSERT_TRUE(widget.isVisible());
        kiv_test::scroll_to(widget);
        expect_through(s, mark);
        const double first = c.value(*s.window);
        const QPoint from = c.grip(*s.window);
        s.x.press_at(from);
        s.x.move(from, from + c.step);
        mark.send();
        ASSERT_TRUE(wait_for([&] { return mark.through() && c.value(*s.window) != first; }))
            << "the drag did not take on the first photo";
        r.make(s);
        const double came = c.value(*s.window);
        s.x.move(from + c.step, from + c.step * 3);
        s.x.release();
        expect_through(s, mark);
        // What the control reports a moment after a move has come too.
        expect_through(s, mark);
        EXPECT_EQ(c.value(*s.window), came) << "the drag went on on the photo that came";
    }
}
