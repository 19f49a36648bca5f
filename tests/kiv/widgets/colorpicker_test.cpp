/*
 * Checks how a colour picker reads a window's pixels and holds its input while a pick runs. The
 * test window paints a pattern in which a pixel's colour tells its position, so a sampled colour
 * shows which pixels were read. The tests start a pick with pick(), send mouse and key events
 * straight to the window, and read the outcome from signal spies and from picker.details. pick()
 * takes its first sample where the real pointer stands, so the cursor is set beforehand where that
 * sample counts.
 */
#include "kiv/widgets/colorpicker.h"
#include "kiv/widgets/colorpicker_details.h"
#include "kiv/widgets/colorpicking_overlay.h"
#include "support/event_wait.h"
#include "support/log_capture.h"
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A window whose pixel (x, y) is rgb(x % 256, y % 256, 77); it records the key
// presses and shortcut overrides that reach it.
class painted_window : public QWidget {
public:
    // Without a frame the window's position is also that of its first painted pixel, and the fixed
    // size keeps the window equal to its image. RGB32 carries no alpha that could upset a
    // comparison of images.
    painted_window(int w, int h, QPoint at)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setFixedSize(w, h);
        image = QImage(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, 77));
        move(at);
    }
    QImage image;
    int keys = 0;
    int overrides = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
    // Counts the press and stops there, so a count of 0 means that the key was taken before it got
    // to this handler.
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride)
            ++overrides;
        // Counting does not replace the normal handling: QWidget::event is what passes key presses
        // and paints on to the handlers above.
        return QWidget::event(e);
    }
};

// Uses EXPECT because a fatal check cannot leave a function that returns a value. After 120000 ms
// without exposure the test is marked as failed, but the caller still gets its window.
std::unique_ptr<painted_window> shown_window(int w, int h, QPoint at)
{
    auto win = std::make_unique<painted_window>(w, h, at);
    win->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(win.get(), 120000));
    return win;
}

// The local point is derived from the global one and may lie outside the widget, as it can under a
// mouse grab. sendEvent delivers before it returns, so callers check the effect on the next line.
void move_to(QWidget* capturing, QPoint global)
{
    QMouseEvent e(QEvent::MouseMove, capturing->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(capturing, &e);
}

void release_at(QWidget* capturing, QPoint global)
{
    // The left button is the one that changed, yet the held buttons are none: Qt no longer counts
    // the released button as down in a release event.
    QMouseEvent e(QEvent::MouseButtonRelease, capturing->mapFromGlobal(global), global, Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(capturing, &e);
}

void key(QWidget* capturing, int k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(capturing, &e);
}

// Reads the first argument of the latest emission. Without an emission it gives an invalid QColor,
// so a comparison fails cleanly where last() on an empty list would not be allowed.
QColor last_color(const QSignalSpy& spy)
{
    return spy.isEmpty() ? QColor() : spy.last().at(0).value<QColor>();
}

struct picker_test : ::testing::Test {};

TEST_F(picker_test, pick_sizes_are_odd_and_at_least_one)
{
    auto win = shown_window(100, 80, {200, 150});
    kiv::colorpicker picker(win.get());
    struct row {
        int asked, used;
        bool warned;
    };
    const row rows[] = {{0, 1, false}, {1, 1, false}, {-3, 1, false}, {2, 3, true}, {5, 5, false}};
    for (const row& r : rows) {
        // A new capture for each size keeps the warning for 2 from being counted again in the row
        // for 5.
        log_capture log;
        picker.pick(r.asked);
        EXPECT_TRUE(picker.is_picking());
        EXPECT_EQ(picker.details->pick_size, r.used) << r.asked;
        const QStringList warnings = log.matching("is even");
        if (r.warned) {
            ASSERT_EQ(warnings.size(), 1);
            // The expected text contains the signature of the logging function, so renaming
            // start_pick or changing its parameter means changing this string too.
            EXPECT_EQ(warnings[0], "void kiv::colorpicker_details::start_pick(const int): Pick size 2 is even. "
                                   "Increasing to 3 to make it odd.");
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << r.asked;
        }
        picker.abort_picking();
        EXPECT_FALSE(picker.is_picking());
    }
}

// The square starts at the point minus size / 2 and is shifted, not shrunk, until it fits into 100
// x 80. For size 5 at (98, 78) it would start at (96, 76) and end at 101 and 81, one too far each
// way, so it starts at (95, 75).
TEST_F(picker_test, sample_square_is_centred_and_kept_inside_the_window)
{
    auto win = shown_window(100, 80, {200, 150});
    kiv::colorpicker picker(win.get());
    kiv::colorpicker_details& d = *picker.details;
    struct row {
        int size;
        QPoint p;
        QRect square;
    };
    const row rows[] = {
        {5, {50, 40}, {48, 38, 5, 5}},
        {5, {1, 40}, {0, 38, 5, 5}},   // left edge: only x is pulled in
        {5, {1, 1}, {0, 0, 5, 5}},     // top-left corner
        {5, {98, 78}, {95, 75, 5, 5}}, // bottom-right corner
        {3, {99, 2}, {97, 1, 3, 3}},   // right edge: only x
        {5, {50, 79}, {48, 75, 5, 5}}, // bottom edge: only y
        {1, {3, 7}, {3, 7, 1, 1}},
    };
    for (const row& r : rows) {
        // Set directly with no pick running, since get_widget_rect takes the side of its square
        // from this field.
        d.pick_size = r.size;
        const QPixmap sample = d.get_widget_rect(win.get(), r.p);
        ASSERT_EQ(sample.size(), r.square.size());
        // Neighbouring pixels differ in the pattern, so a square that is off by one fails the
        // comparison.
        const QImage expected = win->image.copy(r.square);
        EXPECT_EQ(sample.toImage().convertToFormat(QImage::Format_RGB32), expected)
            << r.p.x() << "," << r.p.y();
    }
}

// The reds are eight times 111 and once 112, and 1000 / 9 = 111.1 gives 111. Green is 92 / 9 =
// 10.2 and blue 1801 / 9 = 200.1, giving 10 and 200. An empty pixmap has no pixels to average and
// yields an invalid colour.
TEST_F(picker_test, average_truncates_and_ignores_alpha)
{
    kiv::colorpicker picker(nullptr);
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(qRgb(111, 10, 200));
    image.setPixel(2, 2, qRgb(112, 12, 201)); // reds add up to 1000
    EXPECT_EQ(picker.details->get_average_color(QPixmap::fromImage(image)), QColor(111, 10, 200, 255));
    EXPECT_FALSE(picker.details->get_average_color(QPixmap()).isValid());
}

TEST_F(picker_test, moving_samples_and_the_overlay_follows)
{
    auto win = shown_window(500, 300, {100, 100});
    kiv::colorpicker picker(win.get());
    QSignalSpy hovering(&picker, &kiv::colorpicker::hovering);
    // Notes the state at the moment of each sample, because is_picking() asked after pick() has
    // returned tells nothing about the first signal.
    std::vector<bool> picking_at_sample;
    QObject::connect(&picker, &kiv::colorpicker::hovering, [&] { picking_at_sample.push_back(picker.is_picking()); });
    QCursor::setPos(win->mapToGlobal(QPoint(30, 40)));
    kiv_test::spin(10);
    picker.show_overlay(true);
    picker.pick(5);
    ASSERT_FALSE(hovering.isEmpty()); // the first sample at the pointer
    // The first sample goes out before the pick counts as running, so a slot on hovering cannot
    // rely on is_picking() there.
    EXPECT_FALSE(picking_at_sample.front());
    // The mean of columns 28 to 32 is 30 and that of rows 38 to 42 is 40: away from the edges an
    // odd square averages to its centre pixel.
    EXPECT_EQ(last_color(hovering), QColor(30, 40, 77));
    EXPECT_EQ(QWidget::mouseGrabber(), win.get());
    EXPECT_EQ(QWidget::keyboardGrabber(), win.get());

    struct row {
        QPoint local;
        QPoint overlay; // window coordinates
    };
    // The overlay stands 10 pixels right of and below the pointer, and each axis is decided alone.
    // At x = 415 the end is 415 + 10 + 75 = 500, which still fits; at 420 it would be 505, so x
    // becomes 420 - 75 = 345. At y = 230 it would be 315 in a height of 300, so y becomes 155.
    const row rows[] = {
        {{415, 100}, {425, 110}}, // the overlay ends exactly at the window's right edge
        {{420, 100}, {345, 110}}, // it would pass it: placed before the pointer
        {{100, 230}, {110, 155}}, // near the bottom edge
    };
    for (const row& r : rows) {
        move_to(win.get(), win->mapToGlobal(r.local));
        // Red repeats after 256 columns, so x = 415 shows 159. The sampled columns must not
        // straddle a repeat, or their mean would no longer equal the centre.
        EXPECT_EQ(last_color(hovering), QColor(r.local.x() % 256, r.local.y(), 77));
        ASSERT_TRUE(picker.details->overlay);
        EXPECT_TRUE(picker.details->overlay->isVisible());
        EXPECT_EQ(picker.details->overlay->pos(), win->mapToGlobal(r.overlay));
        EXPECT_EQ(picker.details->overlay->size(), QSize(75, 75));
    }

    // Nothing of ours under the pointer: no sample, the overlay stays.
    const int before = hovering.size();
    const QPoint overlay_pos = picker.details->overlay->pos();
    move_to(win.get(), win->mapToGlobal(QPoint(-40, -40)));
    EXPECT_EQ(hovering.size(), before);
    EXPECT_EQ(picker.details->overlay->pos(), overlay_pos);

    // Saving a pixmap does not create directories, so the folder has to exist first. The file is
    // named after suite and test, here picker_test.moving_samples_and_the_overlay_follows.png.
    QDir().mkpath("screenshots");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    picker.details->overlay->grab().save(
        QStringLiteral("screenshots/%1.%2.png").arg(info->test_suite_name(), info->name()));
    picker.abort_picking();
    EXPECT_FALSE(picker.details->overlay->isVisible());
}

TEST_F(picker_test, release_picks_and_restores_the_widget)
{
    // Runs with both starting values, because restoring means going back to the earlier setting
    // and not just switching tracking off.
    for (const bool tracking : {false, true}) {
        auto win = shown_window(100, 80, {200, 150});
        win->setMouseTracking(tracking);
        kiv::colorpicker picker(win.get());
        QSignalSpy picked(&picker, &kiv::colorpicker::picked);
        QSignalSpy cancelled(&picker, &kiv::colorpicker::cancelled);
        bool picking_in_slot = false;
        QObject::connect(&picker, &kiv::colorpicker::picked, [&] { picking_in_slot = picker.is_picking(); });
        QCursor::setPos(win->mapToGlobal(QPoint(10, 10)));
        picker.pick(3);
        EXPECT_TRUE(win->hasMouseTracking());

        release_at(win.get(), win->mapToGlobal(QPoint(60, 20)));
        ASSERT_EQ(picked.size(), 1);
        EXPECT_EQ(last_color(picked), QColor(60, 20, 77));
        // A slot on picked still sees the pick as running; state, grabs and tracking are back to
        // normal once the release has been handled.
        EXPECT_TRUE(picking_in_slot);
        EXPECT_TRUE(cancelled.isEmpty());
        EXPECT_FALSE(picker.is_picking());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(win->hasMouseTracking(), tracking);
    }
}

TEST_F(picker_test, keys_end_or_are_swallowed)
{
    auto win = shown_window(100, 80, {200, 150});
    kiv::colorpicker picker(win.get());
    QSignalSpy picked(&picker, &kiv::colorpicker::picked);
    QSignalSpy cancelled(&picker, &kiv::colorpicker::cancelled);
    QCursor::setPos(win->mapToGlobal(QPoint(10, 10)));

    picker.pick(1);
    key(win.get(), Qt::Key_A);
    key(win.get(), Qt::Key_Space);
    EXPECT_EQ(win->keys, 0);
    EXPECT_TRUE(picker.is_picking());
    const int overrides = win->overrides;
    QKeyEvent override_event(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    // A new event counts as accepted, so it is ignored first; otherwise the check below would hold
    // even if nobody had touched it.
    override_event.ignore();
    QApplication::sendEvent(win.get(), &override_event);
    EXPECT_TRUE(override_event.isAccepted());
    EXPECT_EQ(win->overrides, overrides + 1); // accepted, not consumed

    key(win.get(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_FALSE(picker.is_picking());

    // Return samples at the pointer; Enter likewise.
    for (const int k : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Return and Enter use different columns, 70 and 71, so the colour left from the first key
        // cannot satisfy the check for the second.
        QCursor::setPos(win->mapToGlobal(QPoint(k == Qt::Key_Return ? 70 : 71, 33)));
        picker.pick(1);
        key(win.get(), k);
        EXPECT_FALSE(picker.is_picking());
        EXPECT_EQ(last_color(picked), QColor(k == Qt::Key_Return ? 70 : 71, 33, 77));
    }
    EXPECT_EQ(picked.size(), 2);
    EXPECT_EQ(cancelled.size(), 1);

    // abort_picking ends a pick without a signal.
    picker.pick(1);
    picker.abort_picking();
    EXPECT_EQ(picked.size(), 2);
    EXPECT_EQ(cancelled.size(), 1);
}

// The pick of size 5 comes first so that an overlay exists and can be seen to vanish. The pick of
// size 1 must then hide it and keep it hidden through a move.
TEST_F(picker_test, single_pixels_never_show_the_overlay)
{
    auto win = shown_window(100, 80, {200, 150});
    kiv::colorpicker picker(win.get());
    QSignalSpy hovering(&picker, &kiv::colorpicker::hovering);
    picker.show_overlay(true);
    QCursor::setPos(win->mapToGlobal(QPoint(20, 20)));
    picker.pick(5);
    ASSERT_TRUE(picker.details->overlay);
    EXPECT_TRUE(picker.details->overlay->isVisible());
    picker.abort_picking();

    picker.pick(1);
    EXPECT_FALSE(picker.details->overlay->isVisible());
    move_to(win.get(), win->mapToGlobal(QPoint(42, 24)));
    EXPECT_EQ(last_color(hovering), QColor(42, 24, 77, 255));
    EXPECT_FALSE(picker.details->overlay->isVisible());
    picker.abort_picking();
}

TEST_F(picker_test, the_overlay_under_the_pointer_is_looked_through_to_a_visible_window)
{
    // Has the same place and size as the shown window but is never shown. It is filled with red,
    // so a lookup that chose it by geometry alone would show up in the colour.
    auto hidden = std::make_unique<painted_window>(100, 80, QPoint(200, 150));
    hidden->image.fill(qRgb(255, 0, 0));
    auto win = shown_window(100, 80, {200, 150});
    kiv::colorpicker picker(win.get());
    QSignalSpy hovering(&picker, &kiv::colorpicker::hovering);
    picker.show_overlay(true);
    QCursor::setPos(win->mapToGlobal(QPoint(10, 10)));
    picker.pick(3);
    kiv::colorpicking_overlay* overlay = picker.details->overlay;
    ASSERT_TRUE(overlay);
    // Under the overlay (placed at 20, 20 in the window).
    const QPoint under = overlay->mapToGlobal(QPoint(5, 5));
    ASSERT_EQ(win->mapFromGlobal(under), QPoint(25, 25));
    move_to(win.get(), under);
    EXPECT_EQ(last_color(hovering), QColor(25, 25, 77));
    picker.abort_picking();
}

// Destroying the picker must undo the grabs and the tracking as a finished pick does. The press of
// A at the end shows that keys get to the window again.
TEST_F(picker_test, a_picker_gone_mid_pick_releases_the_input)
{
    auto win = shown_window(100, 80, {200, 150});
    auto picker = std::make_unique<kiv::colorpicker>(win.get());
    picker->pick(3);
    ASSERT_EQ(QWidget::mouseGrabber(), win.get());
    picker.reset();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_FALSE(win->hasMouseTracking());
    key(win.get(), Qt::Key_A);
    EXPECT_EQ(win->keys, 1);
}

} // namespace
