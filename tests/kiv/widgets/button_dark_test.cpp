/*
 * Checks how the dark push buttons build their style sheets, paint their icons and react to the
 * mouse. The first tests read styleSheet() after each setter, so they depend on setters rebuilding
 * the sheet at once. The icon tests write small PNG files, load them into a button and compare
 * single pixels of a grab, which runs the custom_paint_ex hook that the icon setters install. The
 * last tests send mouse events to check the group and hold modes, and look at the factory
 * function.
 */
#include "kiv/widgets/button_dark.h"
#include "support/event_wait.h"
#include "support/log_capture.h"

#include <QButtonGroup>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Writes a PNG of the given pixels (rows of ARGB words) and returns its path.
QString write_icon(const QTemporaryDir& dir, const QString& name, const std::vector<std::vector<QRgb>>& rows)
{
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first. ARGB32 and PNG both keep colour and alpha exactly, which is why the tests can
    // compare whole pixel words after loading.
    QImage img(int(rows[0].size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, rows[y][x]);
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

// The file name depends on the size alone, so a second call with the same size and directory
// overwrites the first icon, even when the colour differs.
QString solid_icon(const QTemporaryDir& dir, int size, QRgb value)
{
    return write_icon(dir, QString("solid%1.png").arg(size),
                      std::vector<std::vector<QRgb>>(size, std::vector<QRgb>(size, value)));
}

int count(const QString& text, const QString& part)
{
    return text.count(part);
}

// The setters act on one button in turn, so each expectation also shows that the earlier settings
// survive the next rebuild of the sheet.
TEST(button_dark, style_sheet_from_the_templates)
{
    kiv::button_dark b("Text");
    const QString s = b.styleSheet();
    EXPECT_TRUE(s.startsWith("QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;"
                             "border-image:url(:/gui/button/dark_normal.png) 3 stretch;text-align:center;;"
                             "background:transparent;padding: 0.25em 1em;}"))
        << qPrintable(s);
    EXPECT_EQ(count(s, ":/gui/button/dark_pressed.png"), 2); // checked and pressed rules
    EXPECT_TRUE(s.endsWith("QPushButton::disabled{color:rgba(129,136,133,50%);}"));
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);

    // Changing the type must replace all three image names; a leftover "dark_" would mean that
    // part of the old sheet was kept.
    b.set_type("header");
    const QString h = b.styleSheet();
    EXPECT_EQ(count(h, ":/gui/button/header_normal.png"), 1);
    EXPECT_EQ(count(h, ":/gui/button/header_pressed.png"), 2);
    EXPECT_EQ(count(h, "dark_"), 0);

    b.set_text_align("left");
    b.set_extra_padding(7);
    // The colour word is ARGB: 0x80 is alpha 128 and 0x10, 0x20, 0x30 are 16, 32, 48. The disabled
    // rule takes the same three colour values but always has 50% as its alpha, and resetting the
    // colour brings back 129,136,133 there.
    b.set_text_color(0x80102030u);
    const QString c = b.styleSheet();
    EXPECT_TRUE(c.contains("text-align:left;padding-left: 7px; padding-right: 7px;color:rgba(16,32,48,128);;"))
        << qPrintable(c);
    EXPECT_TRUE(c.endsWith("QPushButton::disabled{color:rgba(16,32,48,50%);}"));
    b.reset_text_color();
    EXPECT_TRUE(b.styleSheet().endsWith("QPushButton::disabled{color:rgba(129,136,133,50%);}"));

    // With these flags both rules that name the pressed image, checked and pressed, drop out of
    // the sheet.
    b.set_style(false, false, true, false);
    EXPECT_EQ(count(b.styleSheet(), "_pressed.png"), 0);
}

// enable_padding is static, so it is put back to true right after construction; otherwise later
// tests would build buttons without padding. The set_type call then rebuilds the sheet while the
// flag is true, and the padding must still be absent because the button keeps the choice made when
// it was constructed.
TEST(button_dark, padding_is_chosen_when_the_button_is_made)
{
    kiv::button_dark::enable_padding = false;
    kiv::button_dark plain("x");
    kiv::button_dark::enable_padding = true;
    EXPECT_FALSE(plain.styleSheet().contains("padding: 0.25em 1em;"));
    plain.set_type("dark");
    EXPECT_FALSE(plain.styleSheet().contains("padding: 0.25em 1em;"));
}

// The derived buttons must have their own template in place when the constructor returns, without
// a further setter call. The dark image is therefore checked for absence as well.
TEST(button_dark, flat_and_round_variants_use_their_own_faces_at_once)
{
    kiv::button_dark_flat flat("Flat");
    EXPECT_TRUE(flat.styleSheet().startsWith("QPushButton{color:rgb(146,152,148);"));
    EXPECT_TRUE(flat.styleSheet().contains("blank_normal.png"));
    EXPECT_FALSE(flat.styleSheet().contains("dark_normal.png"));
    flat.set_extra_padding(9); // no placeholder in the flat template
    EXPECT_FALSE(flat.styleSheet().contains("9px"));

    kiv::button_dark_round round("Round");
    EXPECT_TRUE(round.styleSheet().contains("border-radius:5px;"));
    EXPECT_FALSE(round.styleSheet().contains("border-image"));
}

// Gives each icon test a fresh 23 x 22 button with paint_base off, so that the pixels looked at
// come from the icon. The directory lives as long as the test, and so do the PNG files in it.
struct icon_button : ::testing::Test {
    QTemporaryDir dir;
    // Opaque and half-transparent white; tinting keeps only the alpha.
    const QRgb opaque = 0xFFFFFFFFu;
    kiv::button_dark b;
    void SetUp() override
    {
        b.resize(23, 22);
        b.paint_base = false;
    }
    // Grabbing paints the widget synchronously and works without showing it. The conversion makes
    // the pixel format the same whatever the platform's pixmaps use.
    QImage shot() { return b.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
};

// A position of -1 centres the icon: (23 - 13) / 2 = 5, so it covers x = 5 to 17 and x = 18 is
// already outside. Row 11 is used because it runs through the icon, which is centred vertically
// too.
TEST_F(icon_button, a_13_pixel_icon_on_a_23_pixel_button_starts_at_x_5)
{
    b.set_icon(solid_icon(dir, 13, opaque), -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    const QImage img = shot();
    // Stays -1 when no pixel has the tint, so an icon that was not drawn fails the comparison with
    // 5.
    int first = -1;
    for (int x = 0; x < img.width() && first < 0; ++x)
        if (img.pixel(x, 11) == 0xFF818885u)
            first = x;
    EXPECT_EQ(first, 5);
    EXPECT_EQ(img.pixel(17, 11), 0xFF818885u);
    EXPECT_NE(img.pixel(18, 11), 0xFF818885u);
    EXPECT_EQ(b.icon_normal.icon_width, 13);
    // The new width is the icon plus both arguments: 13 + 3 + 4 = 20.
    b.adjust_width_to_icon(3, 4);
    EXPECT_EQ(b.width(), 20);
}

TEST_F(icon_button, mono_tint_per_state_with_half_alpha_when_disabled)
{
    // At offset (2, 3) the 9 pixel icon covers x = 2 to 10 and y = 3 to 11, so (6, 7) is its
    // centre. The first colour is the highlight tint, the second the normal one.
    b.set_icon(solid_icon(dir, 9, opaque), 2, 3, 0xFFF0F0F0u, 0xFF818885u);
    EXPECT_EQ(shot().pixel(6, 7), 0xFF818885u);
    EXPECT_NE(shot().pixel(1, 7), 0xFF818885u); // left of x = 2

    // Setting the attribute by hand stands for hovering, with no real pointer needed. It is
    // cleared again because a hovered button shows the highlight tint as well, which would hide
    // what the checked state does.
    b.setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(shot().pixel(6, 7), 0xFFF0F0F0u);
    b.setAttribute(Qt::WA_UnderMouse, false);

    b.setCheckable(true);
    b.setChecked(true);
    EXPECT_EQ(shot().pixel(6, 7), 0xFFF0F0F0u); // checked_highlight is on by default
    // These flags switch the highlight of the checked state off, so the button falls back to the
    // normal tint although it is still checked.
    b.set_style(false, true, false, true);
    EXPECT_EQ(shot().pixel(6, 7), 0xFF818885u);
    b.setChecked(false);

    b.setEnabled(false);
    // Half of 255 in whole numbers is 127, and the stored disabled image already carries that
    // alpha.
    EXPECT_EQ(qAlpha(b.icon_normal.img_disabled->pixel(0, 0)), 127);
    // The grab shows the icon at half strength over what is behind it.
    const QImage disabled = shot();
    auto saved = b.custom_paint_ex;
    // Without the hook the grab holds just the background, which the blend below needs as its
    // second input. The hook is put back afterwards.
    b.custom_paint_ex = nullptr;
    const QImage behind = shot();
    b.custom_paint_ex = saved;
    const QRgb under = behind.pixel(6, 7);
    const QRgb seen = disabled.pixel(6, 7);
    // Ordinary source-over blending with alpha 127. For red, icon 0x81 = 129 over a white 255
    // gives (129 * 127 + 255 * 128) / 255 = 192. The tolerance of 2 absorbs rounding in the
    // painter.
    auto mix = [](int icon, int back) { return (icon * 127 + back * (255 - 127)) / 255; };
    if (qAlpha(under) == 255) {
        EXPECT_NEAR(qRed(seen), mix(0x81, qRed(under)), 2);
        EXPECT_NEAR(qGreen(seen), mix(0x88, qGreen(under)), 2);
    } else {
        // Over a background that is not opaque the colours can't be predicted this way, so the
        // alpha left by the icon is checked instead.
        EXPECT_NEAR(qAlpha(seen), 127, 2);
    }
}

TEST_F(icon_button, multicolour_highlight_shifts_every_colour_by_the_matched_colour)
{
    const QRgb far = 0xFF204060u;
    const QRgb exact = 0xFF102030u; // the normal colour
    const QRgb other = 0xFFF0F0F0u;
    const QString path = write_icon(dir, "multi.png", {{far, exact, other, exact}, {far, far, far, far}});
    // The highlight image is made by adding one offset to every pixel, here 0x203050 minus
    // 0x102030. So 0x204060 becomes 0x305080, and 0xF0 + 0x10 = 0x100 is held at 0xFF instead of
    // wrapping to 0.
    b.set_multicolor_icon(path, 0, 0, 0xFF203050u, exact);
    const QImage& hi = *b.icon_normal.img_highlight;
    // Shift (+16, +16, +32) from the exact match; clamped at 255.
    EXPECT_EQ(hi.pixel(0, 0), 0xFF305080u);
    EXPECT_EQ(hi.pixel(1, 0), 0xFF203050u);
    EXPECT_EQ(hi.pixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.icon_normal.img_normal->pixel(0, 0), far); // the normal image keeps its colours
    // The disabled image keeps its colours too; only the alpha byte changes, from 0xFF to 0x7F.
    EXPECT_EQ(b.icon_normal.img_disabled->pixel(0, 0), (far & 0x00FFFFFFu) | 0x7F000000u);

    b.setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(shot().pixel(0, 0), 0xFF305080u);
    b.setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_EQ(shot().pixel(0, 0), far);
}

TEST_F(icon_button, multicolour_without_an_exact_match_takes_the_nearest_colour)
{
    // Normal colour black: the nearest is (10,10,10) (distance 30), not (100,0,0) (100).
    const QString path = write_icon(dir, "near.png", {{0xFF640000u, 0xFF0A0A0Au}});
    // The offset is measured from the colour found in the image, not from the one asked for: 0x14
    // - 0x0A = 0x0A per channel. So 0x64 becomes 0x6E; measured from black the offset would be
    // 0x14 and the result 0x78.
    b.set_multicolor_icon(path, 0, 0, 0xFF141414u, 0xFF000000u);
    EXPECT_EQ(b.icon_normal.img_highlight->pixel(0, 0), 0xFF6E0A0Au);
    EXPECT_EQ(b.icon_normal.img_highlight->pixel(1, 0), 0xFF141414u);
}

// The three icons use different tints, so the colour at (0, 0) tells which icon was painted. A
// single pixel is enough for the checked and pressed icons because they sit in that corner.
TEST_F(icon_button, checked_and_pressed_icons_follow_the_state)
{
    b.set_icon(solid_icon(dir, 9, opaque), 0, 0, 0xFFF0F0F0u, 0xFF818885u);
    b.set_checked_icon(write_icon(dir, "c.png", {{opaque}}), 0, 0, 0xFF00FF00u, 0xFF0000FFu);
    EXPECT_FALSE(b.checked_border);
    b.setCheckable(true);
    EXPECT_EQ(shot().pixel(0, 0), 0xFF818885u);
    b.setChecked(true);
    EXPECT_EQ(shot().pixel(0, 0), 0xFF00FF00u); // highlight tint while checked
    // Both tints are red, so the result does not depend on which one the pressed state picks. The
    // button is still checked when it goes down, which shows that pressed takes precedence over
    // checked.
    b.set_pressed_icon(write_icon(dir, "p.png", {{opaque}}), 0, 0, 0xFFFF0000u, 0xFFFF0000u);
    b.setDown(true);
    EXPECT_EQ(shot().pixel(0, 0), 0xFFFF0000u);
}

TEST_F(icon_button, scaled_icons_and_degenerate_sizes_paint_without_faults)
{
    b.set_icon(solid_icon(dir, 4, opaque), -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    b.icon_scaled = true;
    EXPECT_EQ(shot().pixel(0, 0), 0xFF818885u); // width 0: stretched over the button
    // A width of 10 on a 23 pixel button starts at (23 - 10) / 2 = 6 and ends at x = 15, so 4 and
    // 17 lie on either side of it.
    b.icon_scaled_width = 10;
    const QImage img = shot(); // 10 wide, round(22 * 10 / 23) = 10 high, centred
    EXPECT_EQ(img.pixel(10, 10), 0xFF818885u);
    EXPECT_NE(img.pixel(4, 10), 0xFF818885u);
    EXPECT_NE(img.pixel(17, 10), 0xFF818885u);
    // A button without any area has nothing to grab, so the hook is called directly with a painter
    // on a separate pixmap. The scaled height divides by the button's width, which is 0 here.
    b.setFixedSize(0, 0);
    QPixmap target(4, 4);
    QPainter p(&target);
    EXPECT_NO_THROW(b.custom_paint_ex(p, &b));
}

TEST_F(icon_button, a_failed_assertion_in_a_paint_hook_stays_inside_the_paint)
{
    log_capture log;
    b.custom_paint_ex = b.icon_normal.get_custom_paint_ex(0, 0);
    auto painter = b.custom_paint_ex;
    // Passes a null button to provoke the assertion. The painter is captured as a copy; going
    // through b.custom_paint_ex inside the lambda would call the lambda itself without end.
    b.custom_paint_ex = [painter](QPainter& p, QPushButton*) { painter(p, nullptr); };
    EXPECT_NO_THROW(b.grab());
    EXPECT_FALSE(log.matching("assert").isEmpty());
}

TEST(button_dark, a_missing_icon_is_reported_and_draws_nothing)
{
    // The capture has to exist before set_icon, because the message is logged while the file is
    // being loaded and not when the button is painted.
    log_capture log;
    kiv::button_dark b;
    b.resize(20, 20);
    b.set_icon("/nonexistent/icon.png", -1, -1, 0xFFFFFFFFu, 0xFF000000u);
    EXPECT_FALSE(log.matching("Can't open icon").isEmpty());
    EXPECT_NO_THROW(b.grab());
}

// An exclusive QButtonGroup normally refuses to uncheck its checked member. With uncheck_in_group
// a second left click on that member empties the selection, and the group must still be exclusive
// afterwards.
TEST(button_dark, uncheck_in_group_leaves_the_exclusive_group_without_a_checked_member)
{
    // The host is declared first so that the buttons are destroyed before their parent, which
    // would otherwise try to delete objects on the stack.
    QWidget host;
    kiv::button_dark a("a", &host), b("b", &host);
    b.move(0, 40);
    QButtonGroup group;
    for (kiv::button_dark* x : {&a, &b}) {
        x->setCheckable(true);
        x->uncheck_in_group = true;
        x->resize(60, 30);
        group.addButton(x);
    }
    host.show();
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_EQ(group.checkedButton(), &a);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(group.checkedButton(), &b);
    QTest::mouseClick(&b, Qt::RightButton); // not a click
    EXPECT_EQ(group.checkedButton(), &b);
    int released = 0;
    // Installed just before the last click, so the count of 1 belongs to that click alone.
    b.custom_release = [&](QMouseEvent*) { ++released; };
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(group.checkedButton(), nullptr);
    EXPECT_FALSE(a.isChecked() || b.isChecked());
    EXPECT_TRUE(group.exclusive());
    EXPECT_EQ(released, 1);
}

// A left press checks the button, and the release unchecks it and emits clicked(false), so a press
// and release give one signal. A right click toggles the state instead and reports the new one.
TEST(button_dark, hold_to_check_is_checked_while_held_and_reports_each_release)
{
    kiv::button_dark b("hold");
    b.setCheckable(true);
    b.hold_to_check = true;
    b.resize(60, 30);
    b.show();
    QSignalSpy clicks(&b, &QAbstractButton::clicked);
    QTest::mousePress(&b, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(b.isChecked());
    EXPECT_EQ(b.modifiers(), Qt::ShiftModifier);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_FALSE(b.isChecked());
    // An assertion and not an expectation, since reading an entry that the spy lacks would be out
    // of range.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_FALSE(clicks.at(0).at(0).toBool());
    EXPECT_EQ(b.modifiers(), Qt::NoModifier);

    QTest::mouseClick(&b, Qt::RightButton);
    EXPECT_TRUE(b.isChecked());
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_TRUE(clicks.at(1).at(0).toBool());
    QTest::mouseClick(&b, Qt::RightButton);
    EXPECT_FALSE(b.isChecked());
}

// Nothing owns a button without a parent, so the caller must delete it or give it one; here
// unique_ptr does that. Without an icon path no paint hook is installed.
TEST(button_dark, make_button_with_icon_is_a_small_parentless_button)
{
    QTemporaryDir dir;
    std::unique_ptr<kiv::button_dark> b(kiv::make_button_with_icon(solid_icon(dir, 5, 0xFFFFFFFFu)));
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(b->size(), QSize(23, 22));
    EXPECT_EQ(b->icon_normal.color_highlight, 0xFFF0F0F0u);
    EXPECT_EQ(b->icon_normal.color_normal, 0xFF818885u);
    EXPECT_TRUE(static_cast<bool>(b->custom_paint_ex));
    std::unique_ptr<kiv::button_dark> none(kiv::make_button_with_icon(QString()));
    EXPECT_FALSE(static_cast<bool>(none->custom_paint_ex));
}

} // namespace
