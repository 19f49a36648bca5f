/*
 * Checks the small input widgets: check boxes, radio buttons, combo boxes and line edits. Most of
 * their look is a style sheet that the class builds as text, so many checks compare parts of that
 * text, while a few grab the widget and count or sample pixels to show that the rules take effect.
 * The rest send mouse and wheel events and watch signals, selection and popups.
 */
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The checkbox puts this right after its first rule and the radio button at its very end, so a
// change to either sheet has to keep it whole.
const QString tooltip_rule =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";

TEST(checkbox, default_look_uses_the_indicator_images)
{
    kiv::checkbox box("Shrink", nullptr, true);
    EXPECT_TRUE(box.isChecked());
    const QString s = box.styleSheet();
    EXPECT_TRUE(s.startsWith("QCheckBox{spacing:4px;color:rgb(198,213,210);margin: 2px 0px 2px 2px;}" + tooltip_rule));
    for (const char* image : {"unchecked", "checked", "disabled_unchecked", "disabled_checked"})
        EXPECT_TRUE(s.contains(QString("image:url(:/gui/checkbox/%1.png);}").arg(image))) << image;
}

// Three ways to get an indicator: no images, so a square in the given colour; an image for the
// checked state alone, with the built-in ones filling the gaps; and images for both states, which
// then serve the disabled box too.
TEST(checkbox, init_chooses_the_indicator_rules)
{
    struct row {
        QColor indicator;
        QString checked, unchecked;
        QStringList has;
    };
    const row rows[] = {
        {QColor(10, 20, 30, 40), "", "",
         {"QCheckBox::indicator:unchecked{background-color:rgba(10,20,30,40);border:1px solid rgb(99,99,99);width:14px;height:14px;}",
          "QCheckBox::indicator:checked{background-color:rgba(10,20,30,40);border:3px solid rgb(255,255,255);width:10px;height:10px;}"}},
        {QColor(0, 0, 0, 0), ":/c.png", "",
         {"QCheckBox::indicator:enabled:checked{image:url(:/c.png);border:3px solid",
          "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"}},
        {QColor(0, 0, 0, 0), ":/c.png", ":/u.png",
         {"QCheckBox::indicator:enabled:unchecked{image:url(:/u.png);border:1px solid rgb(99,99,99);width:14px;height:14px;}",
          "QCheckBox::indicator:!enabled:checked{image:url(:/c.png);border:3px solid rgb(255,255,255);width:10px;height:10px;}"}},
    };
    for (const row& r : rows) {
        kiv::checkbox box("x");
        box.init(6, r.indicator, r.checked, r.unchecked, QColor(1, 2, 3));
        EXPECT_TRUE(box.styleSheet().startsWith("QCheckBox{spacing:6px;color:rgb(1,2,3);"));
        for (const QString& part : r.has)
            EXPECT_TRUE(box.styleSheet().contains(part)) << qPrintable(part);
    }
}

TEST(checkbox, a_coloured_indicator_is_a_framed_square)
{
    // An empty label, so no letters can add to the pixel counts.
    kiv::checkbox box("");
    box.init(4, QColor(200, 40, 40), QString(), QString(), QColor(198, 213, 210));
    box.resize(40, 24);
    const QImage off = box.grab().toImage();
    box.setChecked(true);
    const QImage on = box.grab().toImage();
    // The fill (200, 40, 40) passes and white does not, since its green is 255.
    auto is_red = [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 80; };
    int red_off = 0, red_on = 0, white_on = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            red_off += is_red(off.pixel(x, y));
            red_on += is_red(on.pixel(x, y));
            white_on += on.pixel(x, y) == 0xFFFFFFFFu;
        }
    // Unchecked, the 14 x 14 inside is red. Checked, a white frame 3 wide leaves 10 x 10 = 100 red
    // pixels and takes the other 256 - 100 = 156 of the 16 x 16 square.
    EXPECT_EQ(red_off, 14 * 14);
    EXPECT_EQ(red_on, 10 * 10);
    EXPECT_EQ(white_on, 16 * 16 - 10 * 10);
}

TEST(checkbox_flat, draws_its_image_and_copes_without_one)
{
    QImage checked(28, 14, QImage::Format_ARGB32);
    checked.fill(Qt::green);
    QImage unchecked(28, 14, QImage::Format_ARGB32);
    unchecked.fill(Qt::blue);
    kiv::checkbox_flat box("flat", checked, unchecked, QImage());
    box.resize(80, 30);
    box.setChecked(true);
    const QImage img = box.grab().toImage();
    // The image is centred in the height of 30: (30 - 14) / 2 = 8, so its middle is at x = 14 and
    // y = 8 + 7 = 15.
    EXPECT_EQ(img.pixelColor(14, 15), QColor(Qt::green)); // 28 x 14 at (0, 8)
    box.setChecked(false);
    EXPECT_EQ(box.grab().toImage().pixelColor(14, 15), QColor(Qt::blue));

    // With no images at all, painting must simply do without them.
    kiv::checkbox_flat bare("bare", QImage(), QImage(), QImage());
    bare.resize(80, 30);
    EXPECT_NO_THROW(bare.grab());
}

TEST(radio, style_with_spacing_and_indicator_images)
{
    kiv::radio r("px");
    EXPECT_EQ(r.spacing, 4);
    EXPECT_TRUE(r.styleSheet().startsWith("QRadioButton{spacing:4px;}"));
    EXPECT_TRUE(r.styleSheet().contains("QRadioButton::indicator:!enabled:checked{image:url(:/gui/radio/disabled_checked.png);}"));
    EXPECT_TRUE(r.styleSheet().endsWith(tooltip_rule));
}

// Sends one notch downwards to the middle of the widget; on a combo box that normally selects the
// next item.
void turn_wheel(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST(combobox, with_the_wheel_off_the_wheel_changes_nothing)
{
    QScrollArea area;
    area.resize(200, 100);
    auto* content = new QWidget;
    // Ten times as high as the area, so the scroll bar has room to move. A wheel event passed on
    // by the locked box would show there.
    content->setFixedSize(180, 1000);
    auto* locked = new kiv::combobox(true, content);
    auto* free = new kiv::combobox(false, content);
    locked->setGeometry(10, 10, 120, 24);
    free->setGeometry(10, 50, 120, 24);
    for (kiv::combobox* c : {locked, free})
        c->addItems({"Fit", "Fill", "Other"});
    area.setWidget(content);
    area.show();

    // The locked box has to swallow the event: its own item stays the same and the area around it
    // does not scroll either.
    turn_wheel(locked);
    EXPECT_EQ(locked->currentIndex(), 0);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // The counterpart with the wheel on proves that the event itself works.
    turn_wheel(free);
    EXPECT_EQ(free->currentIndex(), 1);
}

TEST(combobox, style_and_click_signal)
{
    kiv::combobox c(false);
    EXPECT_TRUE(c.styleSheet().contains("QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}"));
    c.resize(100, 24);
    c.show();
    QSignalSpy clicks(&c, &kiv::combobox::clicked);
    // The release alone gives the signal; no press is sent, so the list does not open during the
    // test.
    QTest::mouseRelease(&c, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(button_combobox, a_second_show_popup_hides_the_panel)
{
    QWidget window;
    window.resize(300, 200);
    auto* c = new kiv::button_combobox(&window);
    c->setGeometry(20, 30, 100, 24);
    c->panel()->resize(100, 60);
    window.show();
    QSignalSpy clicks(c, &kiv::button_combobox::clicked);
    QTest::mousePress(c, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // Brings the widget back to a closed state, whatever the press has opened, before the steps
    // below.
    c->hidePopup();
    c->panel()->hide();

    // The flag works once: the next showPopup opens nothing and clears it, and the one after that
    // opens the panel as usual.
    c->suppress_popup = true;
    c->showPopup();
    EXPECT_FALSE(c->suppress_popup);
    EXPECT_FALSE(c->panel()->isVisible());
    c->showPopup();
    EXPECT_TRUE(c->panel()->isVisible());
    EXPECT_EQ(c->panel()->parentWidget(), &window);
    // The panel is a child of the window, so its position is in window coordinates: the box's left
    // edge at 20 and its last pixel row at 30 + 24 - 1 = 53.
    EXPECT_EQ(c->panel()->pos(), QPoint(20, 53));
    // With the panel open, showPopup acts as a toggle and closes it.
    c->showPopup();
    EXPECT_FALSE(c->panel()->isVisible());
}

TEST(combobox_lineedit, a_click_into_the_field_selects_all_its_text)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new kiv::combobox_lineedit(&window);
    field->setGeometry(0, 40, 150, 24);
    field->setText("1500 px");
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus moves just within an active window, so a click before that would not test anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 120000));
    // The focus starts elsewhere so that the click really brings it into the field.
    other->setFocus();
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    // Waited for because the selection may come after the click itself, which on a plain line edit
    // sets the cursor and drops any selection.
    EXPECT_TRUE(kiv_test::wait_for([&] { return field->selectedText() == "1500 px"; }));
}

TEST(lineedit, border_colour_reaches_its_style)
{
    kiv::lineedit e(nullptr);
    EXPECT_TRUE(e.text().isEmpty());
    EXPECT_FALSE(e.testAttribute(Qt::WA_MacShowFocusRect));
    // In a Qt style sheet the "::" of a class name in a namespace is written "--".
    EXPECT_TRUE(e.styleSheet().startsWith("kiv--lineedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid rgb(99,99,99);"));
    e.border_color = QColor(200, 0, 10);
    // Setting the colour alone does not touch the sheet; update_style builds it again.
    e.update_style();
    EXPECT_TRUE(e.styleSheet().contains("border: 1px solid rgb(200,0,10);"));
    // The class selector reaches this class: the border shows in that colour.
    e.resize(60, 20);
    const QImage img = e.grab().toImage();
    // Row 0 is the top border, 1 pixel high, sampled at the middle of the width.
    EXPECT_EQ(img.pixelColor(30, 0), QColor(200, 0, 10));
}

} // namespace
