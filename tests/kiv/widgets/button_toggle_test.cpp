/*
 * Checks toggle buttons that exclude each other within a group, and the switch that shows its
 * state by its image. The group tests change the state both by setChecked and by mouse clicks,
 * since both ways must keep the group's rule. They share a fixture that joins three buttons by
 * make_group and reports the checked ones as a string.
 */
#include "kiv/widgets/button_toggle.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct toggle_group : ::testing::Test {
    QWidget host;
    kiv::button_toggle a{"a", &host}, b{"b", &host}, c{"c", &host};
    void SetUp() override
    {
        int y = 0;
        for (kiv::button_toggle* t : {&a, &b, &c}) {
            t->setGeometry(0, y, 60, 30);
            y += 40;
        }
        kiv::button_toggle::make_group({&a, &b, &c});
        host.show();
    }
    // Joins the names of all checked members, so two checked at once would show up as "ac" and
    // none as an empty string.
    QString checked() const
    {
        QString s;
        for (const kiv::button_toggle* t : {&a, &b, &c})
            s += t->isChecked() ? t->text() : "";
        return s;
    }
};

TEST_F(toggle_group, checking_a_member_unchecks_the_others)
{
    a.setChecked(true);
    EXPECT_EQ(checked(), "a");
    c.setChecked(true);
    EXPECT_EQ(checked(), "c");
    EXPECT_TRUE(c.highlighted);
    EXPECT_FALSE(a.highlighted);
}

TEST_F(toggle_group, keep_one_checked_refuses_to_uncheck_the_last)
{
    b.setChecked(true);
    b.setChecked(false);
    EXPECT_EQ(checked(), "b");
    QTest::mouseClick(&b, Qt::LeftButton); // Qt's own toggle is put right again
    EXPECT_EQ(checked(), "b");
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_EQ(checked(), "a");
}

TEST_F(toggle_group, without_keep_one_checked_the_group_may_be_empty)
{
    for (kiv::button_toggle* t : {&a, &b, &c})
        t->keep_one_checked = false;
    b.setChecked(true);
    b.setChecked(false);
    EXPECT_EQ(checked(), "");
}

TEST_F(toggle_group, a_destroyed_member_leaves_the_group)
{
    auto* d = new kiv::button_toggle("d", &host);
    // Calling make_group again puts all four buttons into one new group. After the delete,
    // checking a makes the group go through its members, so the destroyed one must already be gone
    // from the list.
    kiv::button_toggle::make_group({&a, &b, &c, d});
    d->setChecked(true);
    delete d;
    EXPECT_EQ(a.group->size(), 3u);
    a.setChecked(true);
    EXPECT_EQ(checked(), "a");
}

// The sheet is compared from its start, because the image rule has to come first and change
// together with the state.
TEST(button_toggle_switch, its_face_follows_the_state)
{
    kiv::button_toggle_switch s;
    EXPECT_EQ(s.size(), QSize(34, 18));
    EXPECT_TRUE(s.styleSheet().startsWith("QPushButton{background-image:url(:/gui/switch/off.png);}"));
    s.show();
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_TRUE(s.isChecked());
    EXPECT_TRUE(s.styleSheet().startsWith("QPushButton{background-image:url(:/gui/switch/on.png);}"));
    QTest::mouseClick(&s, Qt::LeftButton);
    EXPECT_FALSE(s.isChecked());
    EXPECT_TRUE(s.styleSheet().contains("off.png"));
}

TEST(button_toggle_switch, toggle_on_press_acts_on_the_press)
{
    kiv::button_toggle_switch s;
    // In this mode either mouse button toggles on the press and the release does nothing. If the
    // release toggled too, the second right press would check the switch instead of unchecking it.
    s.toggle_on_press = true;
    s.show();
    QTest::mousePress(&s, Qt::RightButton);
    EXPECT_TRUE(s.isChecked());
    QTest::mouseRelease(&s, Qt::RightButton);
    QTest::mousePress(&s, Qt::RightButton);
    EXPECT_FALSE(s.isChecked());
    QTest::mouseRelease(&s, Qt::RightButton);
    QTest::mousePress(&s, Qt::LeftButton);
    EXPECT_TRUE(s.isChecked());
}

} // namespace
