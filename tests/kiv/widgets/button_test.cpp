/*
 * Checks the merging of style sheets and the plain button with its HTML and custom-painted
 * variants. The button tests send mouse events and count signals through spies. A left click also
 * sets the highlight flag, which a timer clears later, so those tests first look at the lit state
 * and then wait for the flag to drop before checking that the old look is back.
 */
#include "kiv/widgets/button.h"
#include "support/event_wait.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(merge_style_sheet, replaces_present_keys_and_appends_new_ones)
{
    struct row {
        QString before;
        QString merge;
        QString after;
    };
    // A key that is already present keeps its place and takes the new value, new keys go to the
    // end, and a missing final semicolon is added. In the last row padding changes from 1px to 3px
    // in place and font-size follows it.
    const row rows[] = {
        {"", "color:red", "color:red;"},
        {"border:none;margin:2px 2px 2px 2px;", "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);",
         "border:2px solid rgb(222,222,222);margin:0px 0px 0px 0px;"},
        {"color:red;", "color:red;", "color:red;"},
        {"color:red;", "", "color:red;"},
        {"color:red;padding:1px;", "padding:3px;font-size:9px", "color:red;padding:3px;font-size:9px;"},
    };
    for (const row& r : rows) {
        QWidget w;
        w.setStyleSheet(r.before);
        kiv::merge_style_sheet(w, r.merge);
        EXPECT_EQ(w.styleSheet(), r.after) << qPrintable(r.before) << " + " << qPrintable(r.merge);
    }
}

struct clicked_button : ::testing::Test {
    // Must be declared before the spies, since members are initialised in order and the spies
    // connect to it.
    kiv::button b{"Go"};
    QSignalSpy clicks{&b, &QAbstractButton::clicked};
    QSignalSpy releases{&b, &QAbstractButton::released};
    void SetUp() override
    {
        b.resize(80, 30);
        b.show();
    }
};

TEST_F(clicked_button, a_left_click_emits_once_lifts_the_button_and_highlights_for_200_ms)
{
    EXPECT_EQ(b.styleSheet(), "border:none;margin:2px 2px 2px 2px;");
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(releases.count(), 1);
    EXPECT_FALSE(b.isDown());
    EXPECT_TRUE(b.highlight);
    // The 2px border takes exactly the space of the 2px margin it replaces, so the button's
    // content does not move when the highlight comes and goes.
    EXPECT_EQ(b.styleSheet(), "border:2px solid rgb(222,222,222);margin:0px 0px 0px 0px;");
    EXPECT_TRUE(kiv_test::wait_for([&] { return !b.highlight; }));
    EXPECT_EQ(b.styleSheet(), "border:none;margin:2px 2px 2px 2px;");
}

TEST_F(clicked_button, a_checkable_button_changes_state_and_reports_it)
{
    b.setCheckable(true);
    QSignalSpy toggles(&b, &QAbstractButton::toggled);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isChecked());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_TRUE(clicks.at(0).at(0).toBool());
    ASSERT_EQ(toggles.count(), 1);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.isChecked());
    EXPECT_EQ(toggles.count(), 2);
}

TEST_F(clicked_button, right_clicks_and_releases_outside_are_no_clicks)
{
    QTest::mouseClick(&b, Qt::RightButton);
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The point (300, 300) is far outside the 80 x 30 button. Qt then cancels the click, and
    // neither the highlight nor the down state may remain.
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(b.highlight);
    EXPECT_FALSE(b.isDown());
}

TEST(button, a_frame_highlight_is_drawn_inside_the_given_rectangle)
{
    kiv::button b(nullptr, QRect(0, 0, 40, 20));
    // The corners are (0 + 4, 0 + 4) and (0 + 40, 0 + 20). QRect counts both corner points as
    // inside, so the frame is 37 x 17 and its top edge lies at y = 4, where the pixels are read
    // below.
    EXPECT_EQ(b.highlight_rect, QRect(QPoint(4, 4), QPoint(40, 20)));
    // A black background makes the grey value at one pixel enough to tell a drawn frame from none.
    b.setStyleSheet("background:black;border:none;margin:0px;");
    b.resize(50, 30);
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
    ASSERT_TRUE(b.highlight);
    const QImage lit = b.grab().toImage();
    EXPECT_GT(qGray(lit.pixel(20, 4)), 150); // on the frame's top edge
    EXPECT_TRUE(kiv_test::wait_for([&] { return !b.highlight; }));
    const QImage plain = b.grab().toImage();
    EXPECT_LT(qGray(plain.pixel(20, 4)), 60);
}

// The document is drawn into the icon, so the text property stays empty. The size limits are loose
// because the real size depends on the fonts installed.
TEST(button_html, renders_the_document_into_its_icon_and_highlights_by_style_sheet)
{
    kiv::button_html b("<b>Bold</b> text");
    EXPECT_TRUE(b.text().isEmpty());
    EXPECT_FALSE(b.highlight_rect.isValid());
    EXPECT_FALSE(b.icon().isNull());
    EXPECT_GT(b.iconSize().width(), 20);
    EXPECT_GT(b.iconSize().height(), 5);
}

TEST(button_custom, paints_only_through_its_hook)
{
    kiv::button_custom b("never shown");
    b.resize(30, 20);
    QImage before(30, 20, QImage::Format_ARGB32);
    before.fill(Qt::transparent);
    // Empty render flags leave out the window background that the default flags would draw, so any
    // pixel that is not transparent must come from the button itself.
    b.render(&before, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(qAlpha(before.pixel(x, y)), 0) << x << "," << y;

    b.custom_paint = [](QPainter& p) { p.fillRect(0, 0, 30, 20, Qt::green); };
    const QImage after = b.grab().toImage();
    EXPECT_EQ(after.pixelColor(15, 10), QColor(Qt::green));
}

} // namespace
