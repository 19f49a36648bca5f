/*
 * Drives the kiv faders by program calls and by synthetic mouse, wheel and key events, then checks
 * the position, the hooks, the signals and the painted pixels. A fader holds a whole slider
 * position; on a logarithmic one that is log10(value) times 100000, and value_float turns it back
 * into the value. The small and medium faders report a change directly, the normal one through the
 * event loop, which is why several tests spin or wait before they read a log. The painting tests
 * either swap in a numbered sheet that reveals which frame was drawn, or sample the colours of the
 * real artwork in a grabbed window.
 */
#include "kiv/widgets/fader.h"
#include "kiv/base/exception.h"
#include "kiv/widgets/cut_release.h"
#include "support/event_wait.h"
#include "support/screenshot.h"
#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Collects what a fader reports, in order. The hook holds the address of this log, so the log must
// stay where it is and must still exist whenever the fader reports.
struct hook_log {
    std::vector<float> values;
    void attach(kiv::fader& f)
    {
        // Replaces whatever hook was there before; a fader has one value_changed_hook, not a list
        // of listeners.
        f.value_changed_hook = [this](float v) { values.push_back(v); };
    }
};

TEST(Fader, LinearSetValue)
{
    kiv::fader_normal f(0, 100, 50, false, true);
    hook_log log;
    log.attach(f);
    EXPECT_EQ(f.value(), 50);

    // The position is a whole number, so 50.7 is cut to 50, which the fader already has.
    f.set_value(50.7f, false); // same whole position
    EXPECT_EQ(f.value(), 50);
    f.set_value(150, true); // clamped, reported once
    EXPECT_EQ(f.value(), 100);
    // The normal fader queues its report, so the event loop has to run before the log is read. The
    // spin also leaves time for a second, unwanted report to show up.
    kiv_test::spin(30);
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_EQ(log.values[0], 100.f);

    f.set_value(20, false); // quiet: no report now or later
    kiv_test::spin(30);
    EXPECT_EQ(f.value(), 20);
    EXPECT_EQ(log.values.size(), 1u);

    // The three calls share one check at the end: whatever the first two leave behind, the last
    // must bring the position to the maximum of 100.
    f.set_value(NAN, true);
    f.set_value(INFINITY, true);
    f.set_value(1e30f, true); // far beyond int: clamped, no undefined cast
    EXPECT_EQ(f.value(), 100);
}

// A logarithmic fader ignores a value outside its range instead of clamping it as the linear one
// does, since zero and negative numbers have no logarithm to place on the scale.
TEST(Fader, LogarithmicSetValue)
{
    kiv::fader_medium f(0.1, 10, 1, true);
    hook_log log;
    log.attach(f);
    // Positions are log10(value) * 100000: 0.1 gives -100000, 1 gives 0 and 10 gives 100000, so
    // the start value 1 sits exactly in the middle.
    EXPECT_EQ(f.minimum(), -100000);
    EXPECT_EQ(f.maximum(), 100000);
    EXPECT_EQ(f.value(), 0);

    f.set_value(20, true); // beyond the range
    f.set_value(0, true);
    f.set_value(-1, true);
    EXPECT_EQ(f.value(), 0);
    EXPECT_TRUE(log.values.empty());

    // Changes below 1 are not lost.
    f.set_value(0.1f, true);
    // The lower bound itself belongs to the range and is accepted.
    EXPECT_EQ(f.value(), -100000);
    f.set_value(0.4f, true);
    // log10(0.4) is about -0.39794, so the position is -39794. The expected value is computed in
    // float like this so that rounding cannot make the two sides differ by one.
    EXPECT_EQ(f.value(), int(std::log10(0.4f) * 100000.0f));
    EXPECT_NEAR(f.value_float(), 0.4, 1e-4);
    f.set_value(10, true);
    EXPECT_EQ(f.value(), 100000);
    // Compared without spinning, because the medium fader calls its hook straight away. The three
    // ignored calls have left no entry.
    EXPECT_EQ(log.values, (std::vector<float>{0.1f, 0.4f, 10.f}));
}

TEST(Fader, BadRangesAreRefusedOrHarmless)
{
    struct cas {
        double min, max;
    };
    // These are logarithmic ranges with a bound at or below zero, on the minimum side in the first
    // two cases and on the maximum side in the last two.
    for (const cas& c : {cas{0, 10}, cas{-1, 10}, cas{0.1, 0}, cas{0.1, -5}}) {
        EXPECT_THROW(kiv::fader_small(c.min, c.max, 1, true), kiv::exception) << c.min << ".." << c.max;
    }
    // A linear range may start at 0, so here it is the NaN bound that causes the refusal.
    EXPECT_THROW(kiv::fader_small(0, NAN, 1, false), kiv::exception);

    // A zero range paints frame 0.
    for (bool log : {false, true}) {
        // Minimum and maximum are equal, so the position's share of the range would be 0 / 0;
        // painting has to cope with that on both scales.
        kiv::fader_normal f(5, 5, 5, log, false);
        f.show();
        // grab() renders the widget at once, which forces the paint path to run for the empty
        // range.
        EXPECT_FALSE(f.grab().isNull());
        f.set_value(5, true);
        f.set_value(6, true);
    }
}

TEST(Fader, RightClickResetsAndReports)
{
    kiv::fader_normal f(0, 100, 50, false, true);
    f.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return f.isVisible(); }));
    // Moved away from the start value without a report, and before the log is attached, so the
    // entries checked below come from the click alone.
    f.set_value(80, false);
    hook_log log;
    log.attach(f);
    std::vector<float> released;
    f.released_hook = [&](float v) { released.push_back(v); };
    QSignalSpy release_signal(&f, &QSlider::sliderReleased);

    // The start value 50 is what a right click goes back to. The click lies far to the right of
    // the middle, so a fader that jumped to the pointer would end at another value.
    QTest::mouseClick(&f, Qt::RightButton, Qt::NoModifier, QPoint(200, 11));
    EXPECT_EQ(f.value(), 50);
    EXPECT_EQ(released, (std::vector<float>{50.f}));
    EXPECT_EQ(log.values, (std::vector<float>{50.f, 50.f})); // the reset, then the release
    EXPECT_EQ(release_signal.count(), 1);

    int right_hook = 0;
    // A right_click_hook takes the place of the reset: the fader calls it and leaves its value at
    // 70.
    f.right_click_hook = [&] { ++right_hook; };
    f.set_value(70, false);
    QTest::mouseClick(&f, Qt::RightButton, Qt::NoModifier, QPoint(200, 11));
    EXPECT_EQ(right_hook, 1);
    EXPECT_EQ(f.value(), 70);
}

TEST(Fader, LeftDragReportsOnceReleased)
{
    kiv::fader_normal f(0, 100, 0, false, true);
    f.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return f.isVisible(); }));
    std::vector<float> pressed, left;
    f.pressed_hook = [&](float v) { pressed.push_back(v); };
    f.left_released_hook = [&](float v) { left.push_back(v); };
    QSignalSpy release_signal(&f, &QSlider::sliderReleased);
    // With the value at 0 the knob rests at the left end, so x = 10 grabs the knob itself.
    QTest::mousePress(&f, Qt::LeftButton, Qt::NoModifier, QPoint(10, 11));
    // A move event has no button of its own; the held left button is passed in the separate set of
    // buttons, which is how the fader can tell a drag from plain hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 11), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &move);
    QTest::mouseRelease(&f, Qt::LeftButton, Qt::NoModifier, QPoint(120, 11));
    EXPECT_EQ(pressed.size(), 1u);
    // Asserted before left[0] is read. The drag from x = 10 to x = 120 must have moved the value
    // up from 0.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GT(left[0], 0.f);
    EXPECT_EQ(release_signal.count(), 1);
}

// A drag the program cut off (its photo was replaced) ends where it is: the
// fader lets go, and no hook hears of a release.
TEST(Fader, ACutReleaseEndsTheDragAndTellsNoHook)
{
    kiv::fader_normal f(0, 100, 0, false, true);
    f.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return f.isVisible(); }));
    std::vector<float> left;
    f.left_released_hook = [&](float v) { left.push_back(v); };
    QTest::mousePress(&f, Qt::LeftButton, Qt::NoModifier, QPoint(10, 11));
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 11), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &move);
    // Makes sure a drag is really going on; otherwise the check after the cut would pass without
    // proving anything.
    ASSERT_TRUE(f.isSliderDown());
    // Takes the place of the user's release: it carries the same position, local and global, and
    // the same button, yet the fader must tell it apart and stay silent.
    QMouseEvent cut = kiv::cut_release(QPointF(120, 11), QPointF(f.mapToGlobal(QPoint(120, 11))), Qt::LeftButton);
    QApplication::sendEvent(&f, &cut);
    EXPECT_FALSE(f.isSliderDown());
    EXPECT_TRUE(left.empty());
}

TEST(Fader, WheelAndKeysDoNothing)
{
    kiv::fader_small f(0, 100, 40, false);
    // An angle delta of 120 is one notch of a usual wheel, enough to move a plain QSlider.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &wheel);
    // An event starts out accepted, so this fails if the fader ignores the wheel and lets it
    // travel to its parent.
    EXPECT_TRUE(wheel.isAccepted()); // not passed on to the panel below
    QTest::keyClick(&f, Qt::Key_Right);
    QTest::keyClick(&f, Qt::Key_PageUp);
    EXPECT_EQ(f.value(), 40);
}

// Changes are reported right after they happen (queued for the heavy
// faders), never from a paint, and also while the fader is not shown.
template <class F>
struct painting_fader : F {
    using F::F;
    // True just while F::paintEvent runs, so a hook that reads it can tell whether it was called
    // from inside a paint.
    bool painting = false;
    void paintEvent(QPaintEvent* e) override
    {
        painting = true;
        F::paintEvent(e);
        painting = false;
    }
};

TEST(Fader, PositionChangesReportedOutsidePaint)
{
    painting_fader<kiv::fader_small> small(0, 100, 0, false);
    painting_fader<kiv::fader_normal> normal(0, 100, 0, false, true);
    std::vector<float> small_log, normal_log;
    bool in_paint = false;
    small.value_changed_hook = [&](float v) {
        small_log.push_back(v);
        in_paint = in_paint || small.painting;
    };
    normal.value_changed_hook = [&](float v) {
        normal_log.push_back(v);
        in_paint = in_paint || normal.painting;
    };
    // Hidden (a folded panel): reported all the same.
    small.setValue(30);
    EXPECT_EQ(small_log, (std::vector<float>{30.f}));
    // Three changes before the event loop runs again. The queued report reads the value when it is
    // delivered, so it carries 32, and 30 and 31 are never reported.
    normal.setValue(30);
    normal.setValue(31);
    normal.setValue(32);
    ASSERT_TRUE(kiv_test::wait_for([&] { return !normal_log.empty(); }));
    kiv_test::spin(30);
    EXPECT_EQ(normal_log, (std::vector<float>{32.f})); // one report for the burst

    small.show();
    normal.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return small.isVisible() && normal.isVisible(); }));
    small.setValue(60);
    normal.setValue(60);
    // repaint() paints immediately, while the normal fader's report for 60 is still queued. A
    // fader that delivered its report from paintEvent would set in_paint here.
    small.repaint();
    normal.repaint();
    // Two entries in total: the earlier 32 and now 60.
    ASSERT_TRUE(kiv_test::wait_for([&] { return normal_log.size() == 2; }));
    EXPECT_EQ(small_log.back(), 60.f);
    EXPECT_FALSE(in_paint);
}

// A sheet whose frame n is filled with its own colour.
QImage numbered_sheet(QSize size, int pitch, bool across)
{
    QImage sheet(size, QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    // Frames run from 0 to 120, so a sheet holds 121: 121 * 32 = 3872 pixels for the small fader
    // and 121 * 40 = 4840 for the others. Red is 2n and green 255 - 2n, so frame 60 is (120, 135,
    // 77) and no channel leaves 0..255 even at frame 120.
    for (int n = 0; n <= 120; ++n) {
        const QRect cell = across ? QRect(pitch * n, 0, pitch, size.height()) : QRect(0, pitch * n, size.width(), pitch);
        // The size is checked as well as the cell, so a pitch too large for the sheet cannot write
        // outside the image.
        for (int y = cell.top(); y <= cell.bottom() && y < size.height(); ++y)
            for (int x = cell.left(); x <= cell.right() && x < size.width(); ++x)
                sheet.setPixel(x, y, qRgb(n * 2, 255 - n * 2, 77));
    }
    return sheet;
}

// Reads the frame number back from the centre pixel of the painted fader. The result is -1 if the
// colour does not follow the pattern of numbered_sheet, for example when real artwork or a dimmed
// frame was drawn.
int frame_shown(kiv::fader& f)
{
    const QImage shot = f.grab().toImage();
    const QRgb c = shot.pixel(shot.width() / 2, shot.height() / 2);
    return qGreen(c) == 255 - qRed(c) && qBlue(c) == 77 ? qRed(c) / 2 : -1;
}

TEST(Fader, SpriteFramesFollowThePosition)
{
    struct cas {
        const char* what;
        // A factory rather than a widget, because widgets cannot be copied into the table and each
        // case needs a fresh one of its own class.
        std::function<std::unique_ptr<kiv::fader>()> make;
        QSize sheet;
        int pitch;
        bool across;
    };
    const cas cases[] = {
        {"small", [] { return std::make_unique<kiv::fader_small>(0, 100, 0, false); }, {85, 3872}, 32, false},
        {"medium", [] { return std::make_unique<kiv::fader_medium>(0, 100, 0, false); }, {200, 4840}, 40, false},
        {"normal", [] { return std::make_unique<kiv::fader_normal>(-50, 50, 0, false, true); }, {250, 4840}, 40,
         false},
        {"vertical", [] { return std::make_unique<kiv::fader_normal_vertical>(0, 100, 0, false, false); },
         {4840, 250}, 40, true},
        {"logarithmic", [] { return std::make_unique<kiv::fader_normal>(0.1, 10, 1, true, false); }, {250, 4840},
         40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = c.make();
        // The real artwork has the sheet size the frames are cut from.
        EXPECT_EQ(f->sprite.size(), c.sheet);
        f->sprite = numbered_sheet(c.sheet, c.pitch, c.across);
        // setValue takes the slider position and not the fader's value, so the same three steps
        // work for linear and logarithmic faders alike.
        f->setValue(f->minimum());
        EXPECT_EQ(frame_shown(*f), 0);
        f->setValue(f->maximum());
        EXPECT_EQ(frame_shown(*f), 120);
        // Written from the minimum so that it also holds for ranges that do not start at 0:
        // -50..50 gives 0, and 0.1..10 on the logarithmic scale gives position 0 of
        // -100000..100000. Half of 120 frames is frame 60.
        f->setValue(f->minimum() + (f->maximum() - f->minimum()) / 2);
        EXPECT_EQ(frame_shown(*f), 60);
    }

    // The small fader shows its own disabled artwork, the others are dimmed.
    kiv::fader_small small(0, 100, 100, false);
    EXPECT_EQ(small.sprite_disabled.size(), QSize(85, 3872));
    // Just the disabled sheet is numbered here, so reading 120 proves that the frame came from it.
    small.sprite_disabled = numbered_sheet({85, 3872}, 32, false);
    small.setEnabled(false);
    EXPECT_EQ(frame_shown(small), 120);
}

TEST(Fader, VerticalWithTextsAndRoundFader)
{
    kiv::fader_normal_vertical_texts both(0, 10, 5, false, true, "max", "min");
    kiv::fader_normal_vertical_texts none(0, 10, 5, false, true, "", "");
    kiv::fader_normal_vertical_texts top(0, 10, 5, false, true, "top", "");
    // The fader is 230 high and each text that is not empty adds 20: 230 + 2 * 20 = 270 with both,
    // 250 with one.
    EXPECT_EQ(both.size(), QSize(22, 270));
    EXPECT_EQ(none.size(), QSize(22, 230));
    EXPECT_EQ(top.size(), QSize(22, 250));
    both.show();
    // The layout places its children after the window is shown, hence the wait. The fader starts
    // right below the 20 pixels of the upper text.
    ASSERT_TRUE(kiv_test::wait_for([&] { return both.fader->y() == 20; }));
    EXPECT_EQ(both.fader->height(), 230);

    kiv::fader_long_round round(0, 100, 50, false);
    EXPECT_FALSE(round.sprite.isNull());
    EXPECT_EQ(round.displayed_value(), 50.f);
    // With these set, the lower half of the range maps to low..mid and the upper half to
    // mid..high. Value 25 is halfway through the lower half and gives 0.5; 75 is halfway through
    // the upper one and gives 1 + 0.5 * 9 = 5.5.
    round.display_low = 0;
    round.display_mid = 1;
    round.display_high = 10;
    round.set_value(25, false);
    EXPECT_FLOAT_EQ(round.displayed_value(), 0.5f);
    round.set_value(75, false);
    EXPECT_FLOAT_EQ(round.displayed_value(), 5.5f);
    // The hook receives the fader's own value and overrides the three-point mapping: 75 * 2 = 150,
    // not 5.5 * 2.
    round.display_hook = [](float v) { return v * 2; };
    EXPECT_FLOAT_EQ(round.displayed_value(), 150.f);
}

// The artwork's colours: the knob face, the lit part of the groove left of it
// and the dark groove right of it.
struct fader_look {
    QColor face, fill, groove;
};
const fader_look enabled_look{{170, 178, 176}, {96, 122, 116}, {34, 34, 34}};
const fader_look disabled_art{{110, 110, 110}, {70, 76, 75}, {34, 34, 34}};
// Without disabled artwork the enabled one is drawn at half opacity over the panel's rgb(47,47,47).
const fader_look dimmed{{108, 112, 111}, {71, 84, 81}, {40, 40, 40}};

TEST(Fader, Screenshot)
{
    QWidget window;
    window.setStyleSheet("background-color:rgb(47,47,47);color:rgb(198,213,210);");
    // Adding widgets and layouts below makes the window their owner, so its end at the close of
    // the test frees them.
    auto* column = new QVBoxLayout(&window);
    auto* small = new kiv::fader_small(0, 100, 30, false);
    auto* small_off = new kiv::fader_small(0, 100, 70, false);
    small_off->setEnabled(false);
    auto* medium = new kiv::fader_medium(0.1, 10, 1, true);
    auto* normal = new kiv::fader_normal(-100, 100, 0, false, true);
    auto* normal_plain = new kiv::fader_normal(0, 100, 100, false, false);
    auto* normal_off = new kiv::fader_normal(0, 100, 40, false, false);
    normal_off->setEnabled(false);
    auto* round = new kiv::fader_long_round(0, 100, 50, false);
    round->format = "Amount %1";
    round->setFixedSize(230, 45);
    round->set_value(65, false);
    // The list type is spelled out because the pointers have different classes, from which no
    // common element type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{small, small_off, medium, normal, normal_plain, normal_off, round})
        column->addWidget(w);
    auto* row = new QHBoxLayout;
    auto* low = new kiv::fader_normal_vertical_texts(0, 100, 25, false, true, "100", "0");
    auto* high = new kiv::fader_normal_vertical_texts(0, 100, 75, false, false, "", "");
    row->addWidget(low);
    row->addWidget(high);
    // The stretch takes the spare width, which keeps the two vertical faders at the left and the
    // lower right corner bare for the last check.
    row->addStretch(1);
    column->addLayout(row);
    window.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.isVisible(); }));
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(kiv_test::save_screenshot(shot));
    // Equal sizes mean that one image pixel is one widget pixel, which the coordinates below rely
    // on.
    ASSERT_EQ(shot.size(), window.size());

    // Along a fader of length L with a knob of length k, frame t (0..1, in
    // 120 steps) puts the knob's centre 1 + t (L - 2 - k) + k / 2 from its
    // minimum end; its face shows a quarter knob either side of the centre
    // line, the lit groove before it and the dark groove after it.
    struct sprite_case {
        const char* what;
        QWidget* widget;
        int frame;
        int knob;
        // A reference to one of the constants above, which outlive this table.
        const fader_look& look;
    } faders[] = {
        {"small at 30", small, 36, 14, enabled_look},
        {"small disabled at 70", small_off, 84, 14, disabled_art},
        {"medium, logarithmic 1 of 0.1..10", medium, 60, 28, enabled_look},
        {"normal at 0 of -100..100", normal, 60, 35, enabled_look},
        {"normal at its maximum", normal_plain, 120, 35, enabled_look},
        {"normal disabled at 40", normal_off, 48, 35, dimmed},
        {"vertical at 25", low->fader, 30, 35, enabled_look},
        {"vertical at 75", high->fader, 90, 35, enabled_look},
    };
    for (const auto& c : faders) {
        SCOPED_TRACE(c.what);
        const QRect r(c.widget->mapTo(&window, QPoint(0, 0)), c.widget->size());
        // The longer side tells the direction, so the table needs no extra flag for it.
        const bool vertical = r.height() > r.width();
        const int length = vertical ? r.height() : r.width();
        const int across = (vertical ? r.width() : r.height()) / 2;
        // A place `along` from the minimum end, in the window.
        const auto at = [&](double along) {
            const int a = int(along);
            // A vertical fader has its minimum at the bottom, so distances count upwards from
            // there.
            return vertical ? QPoint(r.left() + across, r.bottom() - a) : QPoint(r.left() + a, r.top() + across);
        };
        // For a length of 85, a knob of 14 and frame 36 the knob starts at 1 + 0.3 * 69 = 21.7 and
        // its centre is at 28.7. The face is then sampled at 25.2 and 32.2, the lit groove at
        // 10.85 and the dark groove at 60.35.
        const double knob_start = 1 + c.frame / 120.0 * (length - 2 - c.knob);
        const double centre = knob_start + c.knob / 2.0;
        EXPECT_TRUE(kiv_test::pixel_near(shot, at(centre - c.knob / 4.0), c.look.face));
        EXPECT_TRUE(kiv_test::pixel_near(shot, at(centre + c.knob / 4.0), c.look.face));
        // A knob close to an end leaves too little groove to sample. At frame 120 the knob ends at
        // length - 1, so the groove check below is skipped.
        if (knob_start > 10) {
            EXPECT_TRUE(kiv_test::pixel_near(shot, at(knob_start / 2), c.look.fill));
        }
        if (knob_start + c.knob < length - 10) {
            EXPECT_TRUE(kiv_test::pixel_near(shot, at((knob_start + c.knob + length) / 2), c.look.groove));
        }
    }

    // The round fader: its text on top, the knob (light in the middle) where
    // 65 of 0..100 puts it on the groove below, the groove's face beside it.
    const QRect r(round->mapTo(&window, QPoint(0, 0)), round->size());
    // The height fixed at 45 leaves a knob of 20. With a width of 230 its centre lies at int(210 *
    // 0.65) + 10 = 146 from the left and 30 from the top.
    const int k = r.height() - 25;
    const QPoint knob_centre = r.topLeft() + QPoint(int((r.width() - k) * 0.65) + k / 2, 20 + k / 2);
    EXPECT_GT(qGray(shot.pixel(knob_centre)), 170);
    EXPECT_TRUE(kiv_test::pixel_near(shot, knob_centre - QPoint(k, 0), {56, 56, 56}));
    EXPECT_TRUE(kiv_test::pixel_near(shot, knob_centre + QPoint(k, 0), {56, 56, 56}));
    // A count instead of fixed pixels, so the check does not depend on the exact shapes of the
    // letters. The panel's grey of 47 is far below the limit of 150.
    int lit = 0; // text pixels in the row band above the groove
    for (int y = r.top(); y < r.top() + 17; ++y)
        for (int x = r.left(); x < r.left() + 80; ++x)
            lit += qGray(shot.pixel(x, y)) > 150;
    EXPECT_GT(lit, 30);

    // The panel's own dark grey where no fader draws.
    EXPECT_TRUE(kiv_test::pixel_near(shot, {shot.width() - 2, shot.height() - 2}, {47, 47, 47}, 0));
}

} // namespace
