/*
 * Tests a dial together with the text field that shows and edits its value. The slider position
 * counts thousandths, so 12.5 is position 12500, while current_value holds the float in use. The
 * range from min to max is what the knob can show; the limits from low to high decide whether a
 * value is taken or merely displayed. Values come in by typing, setValue or setValue_float and are
 * reported through value_changed_hook. The last tests read the painted picture, first by sprite
 * frame and then by single pixels.
 */
#include "kiv/widgets/dial.h"
#include "kiv/base/exception.h"
#include "kiv/widgets/cut_release.h"
#include "support/event_wait.h"
#include "support/screenshot.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

// Links a dial and its field both ways and shows them in one window. The layout makes both widgets
// children of the window, which deletes them, so the two pointers here own nothing.
struct dial_with_text {
    dial_with_text(double min, double max, double def, float low, float high, const QString& format)
        : dial(new kiv_dial(min, max, def, low, high)), text(new kiv_dial_text(min, max, format))
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(dial);
        row->addWidget(text);
        text->dial = dial;
        dial->set_line_edit(text);
        // Installed after the linking, so hooked holds only what is reported from here on. A test
        // that sets its own hook replaces this one and has to fill hooked itself.
        dial->value_changed_hook = [this](float v) { hooked.push_back(v); };
        window.show();
        // Keyboard focus goes to a widget of the active window, so focus_text() depends on this.
        QApplication::setActiveWindow(&window);
    }
    // Focus may arrive only after events have been processed, hence the wait. Callers assert the
    // result, since typing without focus would test nothing.
    bool focus_text()
    {
        text->setFocus();
        return kiv_test::wait_for([&] { return text->hasFocus(); });
    }
    std::vector<float> hooked; // outlives the window, whose dial may still report as it goes
    QWidget window;
    kiv_dial* dial;
    kiv_dial_text* text;
};

// The limits equal the range here, 0 to 100, so 250 is refused: the field shows it, while the dial
// stays at 50000, which is 50, and nothing is reported.
TEST(Dial, TypedValueOutsideTheLimitsIsShownNotTaken)
{
    dial_with_text d(0, 100, 50, 0, 100, "%1");
    EXPECT_EQ(d.text->text(), "50.0");
    ASSERT_TRUE(d.focus_text());
    d.text->selectAll();
    QTest::keyClicks(d.text, "250.0");
    EXPECT_EQ(d.text->text(), "250.0");
    EXPECT_TRUE(d.hooked.empty()); // nothing applied while typing
    QTest::keyClick(d.text, Qt::Key_Return);
    EXPECT_FALSE(d.text->hasFocus());
    // Leaving the field formats the number anew: the typed "250.0" becomes "250". The texts
    // expected in these tests keep three significant digits, as in 5.00, 50.0 and 250.
    EXPECT_EQ(d.text->text(), "250");
    EXPECT_TRUE(d.hooked.empty());
    EXPECT_EQ(d.dial->value(), 50000);

    // Letters never stay; both decimal marks are taken.
    for (const char* typed : {"12,5", "12.5"}) {
        ASSERT_TRUE(d.focus_text());
        d.text->selectAll();
        // Puts letters in the middle of the number: "12,5" is typed as "12ab,5" and must come out
        // as "12,5".
        QTest::keyClicks(d.text, QString(typed).left(2) + "ab" + QString(typed).mid(2));
        EXPECT_EQ(d.text->text(), typed);
        QTest::keyClick(d.text, Qt::Key_Enter);
        EXPECT_EQ(d.dial->value(), 12500) << typed;
        EXPECT_EQ(d.text->text(), "12.5");
    }
    EXPECT_EQ(d.hooked, (std::vector<float>{12.5f})); // the same value twice: one report

    // Text that is not a number gives the default back.
    d.text->setText("-");
    // The handler is called directly with the same text, as no key press stands behind setText.
    // The 50 expected next is the default given to the constructor.
    d.text->text_changed("-");
    EXPECT_EQ(d.dial->current_value, 50.f);
}

// The range ends at 1000 but the limits at 10000, so 5000 is taken although the knob can only
// stand at its maximum.
TEST(Dial, ValueBeyondTheRangeStaysThroughPaints)
{
    dial_with_text d(1, 1000, 100, 0.1f, 10000, "%1");
    d.dial->setValue_float(5000);
    EXPECT_EQ(d.text->text(), "5000");
    EXPECT_EQ(d.dial->value(), d.dial->maximum());
    EXPECT_EQ(d.hooked, (std::vector<float>{5000.f}));
    // Painting must not read the value back from the slider, which stands at the end of the range:
    // 5000 would then turn into 1000 and be reported again.
    d.dial->repaint();
    d.dial->repaint();
    kiv_test::spin(30);
    EXPECT_EQ(d.dial->current_value, 5000.f);
    EXPECT_EQ(d.text->text(), "5000");
    EXPECT_EQ(d.hooked.size(), 1u);

    d.dial->setValue_float(5000); // the same value again
    EXPECT_EQ(d.hooked.size(), 1u);
    d.dial->setValue_float(20000); // beyond the limits: shown, not taken
    EXPECT_EQ(d.hooked.size(), 1u);
    EXPECT_EQ(d.dial->current_value, 5000.f);
    EXPECT_EQ(d.text->text(), "20000");
}

TEST(Dial, TurningSetsTheValueAtOnce)
{
    dial_with_text d(-180, 180, 0, -180, 180, "%1°");
    EXPECT_EQ(d.text->text(), "0.00°");
    bool painting = false;
    // The flag is never cleared, so a report made during a paint, or at any time after the first
    // one, fails the check in the hook.
    d.dial->pre_paint_hook = [&](QPainter&, int&, int&) { painting = true; };
    d.dial->value_changed_hook = [&](float v) {
        d.hooked.push_back(v);
        EXPECT_FALSE(painting);
    };
    d.dial->setValue(45500); // as a turn of the knob does
    EXPECT_EQ(d.dial->current_value, 45.5f);
    EXPECT_EQ(d.text->text(), "45.5°");
    EXPECT_EQ(d.hooked, (std::vector<float>{45.5f}));
    // Thousandths round: 0.7 reads back as 0.7, so nothing pulls it away.
    d.dial->setValue_float(0.7f);
    // As a float 0.7 is slightly too small, and times 1000 it is 699.99999. Cutting off the
    // fraction would give 699, and the value read back would be 0.699.
    EXPECT_EQ(d.dial->value(), 700);
    // A fixed number of decimals replaces the format that depends on the size of the number:
    // -12.25 gets three places.
    d.dial->decimals = 3;
    d.dial->setValue_float(-12.25f);
    EXPECT_EQ(d.text->text(), "-12.250°");
}

// A press the program cut off ends where the dial stands: a release of its
// own turns the dial to the pointer, a cut one leaves it.
TEST(Dial, ACutReleaseLeavesTheDialWhereItStands)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "released");
        dial_with_text d(0, 10, 5, 0, 10, "%1");
        d.dial->resize(69, 69);
        QTest::mousePress(d.dial, Qt::LeftButton, Qt::NoModifier, QPoint(34, 34));
        ASSERT_TRUE(d.dial->isSliderDown());
        // Read after the press, since pressing may itself turn the dial. Only what the release
        // does is compared.
        const float before = d.dial->current_value;
        const QPoint far(5, 60);
        if (cut) {
            QMouseEvent release = kiv::cut_release(far, d.dial->mapToGlobal(far), Qt::LeftButton);
            QApplication::sendEvent(d.dial, &release);
        } else {
            QTest::mouseRelease(d.dial, Qt::LeftButton, Qt::NoModifier, far);
        }
        EXPECT_FALSE(d.dial->isSliderDown());
        // One check serves both rounds: with a cut release the value must equal the earlier one,
        // with a normal release it must differ.
        EXPECT_EQ(d.dial->current_value == before, cut) << d.dial->current_value;
    }
}

TEST(Dial, ReleasesAndWheel)
{
    dial_with_text d(0, 10, 5, 0, 10, "%1");
    d.dial->resize(69, 69);
    QSignalSpy released(d.dial, &QAbstractSlider::sliderReleased);
    QTest::mousePress(d.dial, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    EXPECT_TRUE(d.dial->isSliderDown());
    QTest::mouseRelease(d.dial, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    EXPECT_FALSE(d.dial->isSliderDown());
    EXPECT_EQ(released.count(), 1);

    d.dial->setValue_float(8);
    // A right click sets the default, 5, again and does not count as a release of the slider, so
    // the count stays at 1.
    QTest::mouseClick(d.dial, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(d.dial->current_value, 5.f);
    EXPECT_EQ(d.text->text(), "5.00");
    EXPECT_EQ(released.count(), 1);

    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(d.dial, &wheel);
    // The wheel event is accepted, so it does not travel on to the parent, yet the dial does not
    // turn.
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(d.dial->value(), 5000);
}

// Each frame of a test sheet has its own colour.
QImage numbered_dial_sheet()
{
    // 4209 rows are 61 frames of 69, numbered 0 to 60. Red is four times the number and green is
    // 255 minus red, so frame 60 has the colour (240, 15, 33).
    QImage sheet(69, 4209, QImage::Format_ARGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        const int n = y / 69;
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, qRgb(n * 4, 255 - n * 4, 33));
    }
    return sheet;
}

// Turns one pixel back into a frame number: red 240 gives 60. Blue must be 33 and green must
// complement red; otherwise the pixel is not from the sheet and the result is -1.
int frame_shown(kiv_dial& dial)
{
    const QImage shot = dial.grab().toImage();
    const QRgb c = shot.pixel(20, 20);
    return qBlue(c) == 33 && qGreen(c) == 255 - qRed(c) ? qRed(c) / 4 : -1;
}

// The first frame belongs to the minimum and frame 60 to the maximum, however small the range.
// With min equal to max there is nothing to divide by, and frame 0 is shown for both ends. A bound
// that is not a number throws.
TEST(Dial, SpriteFramesAndSmallRanges)
{
    struct cas {
        double min, max;
    };
    for (const cas& c : {cas{0, 100}, cas{-180, 180}, cas{0, 0.5}, cas{2, 2}}) {
        kiv_dial dial(c.min, c.max, c.min);
        EXPECT_EQ(dial.sprite.size(), QSize(69, 4209));
        dial.sprite = numbered_dial_sheet();
        dial.setValue(dial.minimum());
        EXPECT_EQ(frame_shown(dial), 0) << c.min << ".." << c.max;
        dial.setValue(dial.maximum());
        EXPECT_EQ(frame_shown(dial), c.max > c.min ? 60 : 0) << c.min << ".." << c.max;
    }
    EXPECT_THROW(kiv_dial(0, NAN, 0), kiv::exception);
}

TEST(Dial, Screenshot)
{
    QWidget window;
    window.setStyleSheet("background-color:rgb(47,47,47);color:rgb(198,213,210);");
    auto* row = new QHBoxLayout(&window);
    const double values[] = {0.0, 25.0, 50.0, 100.0};
    std::vector<std::pair<kiv_dial*, kiv_dial_text*>> dials;
    for (double v : values) {
        auto* dial = new kiv_dial(0, 100, v);
        dial->setFixedSize(56, 59);
        auto* text = new kiv_dial_text(0, 100, "%1 %");
        text->setFixedWidth(60);
        text->dial = dial;
        dial->set_line_edit(text);
        row->addWidget(dial);
        row->addWidget(text);
        dials.emplace_back(dial, text);
    }
    window.show();
    ASSERT_TRUE(kiv_test::wait_for([&] { return window.isVisible(); }));
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(kiv_test::save_screenshot(shot));
    // Positions from mapTo() are used as pixel positions in the shot, which holds only if the two
    // sizes agree.
    ASSERT_EQ(shot.size(), window.size());

    // The knob turns through 270 degrees, from lower left (225 degrees) at
    // the minimum clockwise to lower right at the maximum, in 60 frames; its
    // centre lies at (22, 23) of the dial. The light pointer shows the value,
    // the ring 21 pixels out is lit from the start to the pointer.
    const QColor pointer(170, 178, 176), lit(96, 122, 116), groove(34, 34, 34);
    for (size_t i = 0; i < dials.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const QPoint origin = dials[i].first->mapTo(&window, QPoint(0, 0));
        // Converts an angle and a distance from the knob's centre to a pixel of the shot. The sine
        // is subtracted because y grows downwards.
        const auto at = [&](double degrees, double radius) {
            const double a = degrees * M_PI / 180;
            return origin + QPoint(int(std::lround(22 + std::cos(a) * radius)),
                                   int(std::lround(23 - std::sin(a) * radius)));
        };
        // The values 0, 25, 50 and 100 give frames 0, 15, 30 and 60 and so the angles 225, 157.5,
        // 90 and -45.
        const int frame = int(values[i] / 100 * 60);
        const double angle = 225 - 270.0 * frame / 60;
        EXPECT_TRUE(kiv_test::pixel_near(shot, at(angle, 10), pointer, 24));
        EXPECT_LT(qGray(shot.pixel(at(angle + 180, 10))), 100); // the knob's dark face opposite
        // Three points on the ring: 4 degrees past the start is lit as soon as the knob has moved,
        // 180 degrees from the value 25 on, and 0 degrees only at 100.
        EXPECT_TRUE(kiv_test::pixel_near(shot, at(225 - 4, 21), frame > 0 ? lit : groove, 24));
        EXPECT_TRUE(kiv_test::pixel_near(shot, at(180, 21), angle <= 180 ? lit : groove, 24));
        EXPECT_TRUE(kiv_test::pixel_near(shot, at(0, 21), angle <= 0 ? lit : groove, 24));

        // The text field beside it is dark with light text.
        const QRect field(dials[i].second->mapTo(&window, QPoint(0, 0)), dials[i].second->size());
        int light = 0, dark = 0;
        // Walks along the middle row of the field and leaves out 3 pixels at each side, so that
        // its edges do not count as text or background.
        for (int x = field.left() + 3; x < field.right() - 3; ++x) {
            const int g = qGray(shot.pixel(x, field.center().y()));
            light += g > 150;
            dark += g < 70;
        }
        EXPECT_GT(light, 3);
        EXPECT_GT(dark, field.width() / 2);
    }
    EXPECT_TRUE(kiv_test::pixel_near(shot, {1, 1}, {47, 47, 47}, 0));
}

} // namespace
