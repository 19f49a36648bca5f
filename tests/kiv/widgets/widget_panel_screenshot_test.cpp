// Renders the dark widgets in their states to screenshots/ for a person to
// look at, and checks the few pixels that tell a dark face, a state or a
// colour at a glance; nothing is compared to a stored picture.
#include "kiv/widgets/button.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/button_toggle.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/dialog_about.h"
#include "kiv/widgets/fonts.h"
#include "kiv/widgets/label.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// Where w lies in the picture of its top-level widget.
QRect in_shot(const QWidget* w)
{
    // mapTo() gives the place in window coordinates. They serve as picture coordinates only while
    // the picture has one pixel for each widget pixel, which is why both tests assert that the two
    // sizes are equal before they look at a pixel.
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Pixels in the box lighter than `gray` (0..255).
int lit(const QImage& shot, const QRect& box, int gray = 150)
{
    // The bounds are inclusive because QRect::bottom() and right() name the last row and column
    // inside the box. The box must lie within the picture; an empty one counts 0.
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += qGray(shot.pixel(x, y)) > gray;
    return n;
}

// The lightest grey in the box: text shows it.
int brightest(const QImage& shot, const QRect& box)
{
    // An empty box yields 0, which reads the same as a box that is black throughout.
    int best = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, qGray(shot.pixel(x, y)));
    return best;
}

// A small two-colour icon: a light ring with a darker centre.
QString make_icon(const QTemporaryDir& dir)
{
    QImage img(13, 13, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be filled before the painter blends
    // antialiased edges onto it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(129, 136, 133), 2));
    p.setBrush(QColor(60, 160, 90));
    // The circle has radius 5 about (6.5, 6.5). The pen of width 2 covers radii 4 to 6, so the
    // ring spans 0.5 to 12.5 and fits the 13 pixels.
    p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
    p.end();
    const QString path = dir.filePath("icon.png");
    // The file goes when the QTemporaryDir does, so the caller's dir must outlive the use of the
    // returned path.
    img.save(path);
    return path;
}

// The order is shared by states, state_names and the columns of the grid. The pixel checks index
// it by number: 0 normal, 2 pressed, 3 checked, 4 disabled.
enum class state { normal, hover, pressed, checked, disabled };
const state states[] = {state::normal, state::hover, state::pressed, state::checked, state::disabled};
const char* const state_names[] = {"normal", "hover", "pressed", "checked", "disabled"};

void apply(QAbstractButton* b, state s)
{
    // Must come before setChecked(), which does nothing on a button that is not checkable.
    b->setCheckable(true);
    // The checked and the disabled column are both checked. With exclusivity on, checking the
    // later radio of the same parent would clear the earlier one.
    b->setAutoExclusive(false); // radios side by side keep their own states
    switch (s) {
    case state::normal: break;
    // No real pointer is involved: this is the attribute that QWidget::underMouse() reports.
    case state::hover: b->setAttribute(Qt::WA_UnderMouse, true); break;
    case state::pressed: b->setDown(true); break;
    case state::checked: b->setChecked(true); break;
    // Disabled buttons are checked as well, so this column shows two states at once; the checks
    // below compare only its text with the normal one.
    case state::disabled: b->setChecked(true); b->setEnabled(false); break;
    }
}

// Builds one grid, a row for each kind of widget and a column for each state, renders it once, and
// then measures places in that single picture. The widgets must all be in the layout before
// adjustSize() and grab().
TEST(widget_panel, every_widget_in_every_state)
{
    kiv::add_application_fonts();
    QTemporaryDir dir;
    const QString icon = make_icon(dir);

    QWidget panel;
    panel.setObjectName("panel");
    // The #panel selector matches the object name set above, so the background applies to the
    // panel alone and is not inherited as a rule by the widgets on it.
    panel.setStyleSheet("#panel{background-color:rgb(47,47,47);} QLabel{color:rgb(198,213,210);}");
    panel.setAttribute(Qt::WA_StyledBackground, true);
    panel.setFont(QFont("FreeSans", 10));
    auto* grid = new QGridLayout(&panel);
    grid->setSpacing(8);
    // Captured by reference in heading(), which labels whatever row is current; so it is raised
    // only after the row's widgets are placed.
    int row = 0;
    auto heading = [&](const QString& text) {
        auto* l = new QLabel(text, &panel);
        grid->addWidget(l, row, 0);
    };
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(state_names[c], &panel), row, c + 1, Qt::AlignHCenter);
    ++row;

    using maker = std::function<QAbstractButton*(state)>;
    // Each maker runs once per state and so must return a new button every time. The titles are
    // also the keys of `made`: the checks below look rows up by them, and a title changed only
    // here would give an empty vector there, indexed out of range.
    const std::vector<std::pair<QString, maker>> button_rows = {
        {"dark", [&](state) { return new kiv::button_dark("Save"); }},
        {"header", [&](state) { auto* b = new kiv::button_dark("Mask"); b->set_type("header"); return b; }},
        {"dark, coloured text", [&](state) { auto* b = new kiv::button_dark("Left"); b->set_text_align("left");
             b->set_text_color(0xFFE0A040u); return b; }},
        {"flat", [&](state) { return new kiv::button_dark_flat("Flat"); }},
        {"round", [&](state) { return new kiv::button_dark_round("Round"); }},
        {"icon (mono)", [&](state) { auto* b = kiv::make_button_with_icon(icon); return b; }},
        {"icon (multicolour)", [&](state) { auto* b = new kiv::button_dark; b->setFixedSize(23, 22);
             b->set_multicolor_icon(icon, -1, -1, 0xFFF0F0F0u, 0xFF3CA05Au); return b; }},
        {"icon, frame when checked", [&](state) { auto* b = kiv::make_button_with_icon(icon);
             b->set_style(true, false, false, true); return b; }},
        {"toggle", [&](state) { return new kiv::button_toggle("Toggle"); }},
        {"toggle switch", [&](state) { return new kiv::button_toggle_switch; }},
        {"check box", [&](state) { return new kiv::checkbox("Shrink Mask"); }},
        {"check box (colour)", [&](state) { auto* c = new kiv::checkbox("Key");
             c->init(4, QColor(60, 160, 90), QString(), QString(), QColor(198, 213, 210)); return c; }},
        {"radio", [&](state) { return new kiv::radio("px"); }},
    };
    std::map<QString, std::vector<QAbstractButton*>> made; // per row, one per state
    for (const auto& r : button_rows) {
        heading(r.first);
        for (int c = 0; c < 5; ++c) {
            QAbstractButton* b = r.second(states[c]);
            // The panel now owns the button and deletes it; `made` only borrows the pointer.
            b->setParent(&panel);
            apply(b, states[c]);
            grid->addWidget(b, row, c + 1, Qt::AlignCenter);
            made[r.first].push_back(b);
        }
        ++row;
    }

    heading("click highlight");
    auto* plain = new kiv::button("Button", &panel);
    grid->addWidget(plain, row, 1);
    auto* lit_button = new kiv::button("Button", &panel);
    lit_button->highlight = true;
    // The zero margin puts the 2-pixel border in rows 0 and 1 of the button, where the last check
    // of this test samples it.
    kiv::merge_style_sheet(*lit_button, "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);");
    // setStyleSheet() replaces the whole sheet, so the colour is added to the text already there
    // to keep the merged border.
    lit_button->setStyleSheet(lit_button->styleSheet() + "color:rgb(198,213,210);");
    plain->setStyleSheet(plain->styleSheet() + "color:rgb(198,213,210);");
    grid->addWidget(lit_button, row, 2);
    ++row;

    heading("combo box / line edit");
    auto* combo = new kiv::combobox(true, &panel);
    combo->addItems({"Fill", "Fit"});
    grid->addWidget(combo, row, 1);
    auto* combo_off = new kiv::combobox(true, &panel);
    combo_off->addItems({"Fill", "Fit"});
    combo_off->setEnabled(false);
    grid->addWidget(combo_off, row, 2);
    auto* edit = new kiv::lineedit(&panel);
    edit->setText("1500");
    grid->addWidget(edit, row, 3);
    auto* edit_red = new kiv::lineedit(&panel);
    edit_red->setText("abc");
    edit_red->border_color = QColor(200, 60, 60);
    // Assigning border_color runs no code of the widget, so the style is updated by hand
    // afterwards.
    edit_red->update_style();
    grid->addWidget(edit_red, row, 4);
    auto* edit_off = new kiv::lineedit(&panel);
    edit_off->setText("off");
    edit_off->setEnabled(false);
    grid->addWidget(edit_off, row, 5);
    ++row;

    heading("labels");
    grid->addWidget(new kiv::label("kiv::label", &panel), row, 1);
    auto* link = new kiv::clickable_label("link", true, &panel);
    grid->addWidget(link, row, 2);
    auto* hovered = new kiv::clickable_label("hovered link", true, &panel);
    // No mouse event reaches the panel, so the hovered look is asked for directly.
    hovered->apply_style(true);
    grid->addWidget(hovered, row, 3);
    ++row;

    // The panel is never shown: adjustSize() gives it the size its grid asks for, and grab()
    // renders it off screen.
    panel.adjustSize();
    const QImage shot = panel.grab().toImage();
    // Saved ahead of the pixel checks, so the picture is there to look at when one of them fails.
    ASSERT_TRUE(kiv_test::save_screenshot(shot));
    ASSERT_EQ(shot.size(), panel.size());
    EXPECT_TRUE(kiv_test::pixel_near(shot, {1, 1}, {47, 47, 47}, 0));
    EXPECT_TRUE(kiv_test::pixel_near(shot, {shot.width() - 2, shot.height() - 2}, {47, 47, 47}, 0));

    // The dark buttons: a dark face (never Qt's light grey), darker still
    // when pressed or checked, and a dimmer text when disabled.
    for (const char* name : {"dark", "header", "dark, coloured text"}) {
        SCOPED_TRACE(name);
        const auto& b = made[name];
        // One pixel, 6 in from the left edge at mid-height, stands for the whole face.
        const auto face = [&](int c) { return qGray(shot.pixel(in_shot(b[c]).topLeft() + QPoint(6, b[c]->height() / 2))); };
        // The 4 pixels taken off each side keep a light frame from being measured as text.
        const auto text = [&](int c) { return brightest(shot, in_shot(b[c]).adjusted(4, 4, -4, -4)); };
        EXPECT_LT(face(0), 80);
        EXPECT_LT(face(2), face(0));
        EXPECT_LT(face(3), face(0));
        EXPECT_GT(text(0), 150);
        // A margin of 40 asks for a visible difference: with normal text at 200, the disabled text
        // must stay below 160.
        EXPECT_LT(text(4), text(0) - 40);
    }
    // The coloured text is orange.
    const QRect left_text = in_shot(made["dark, coloured text"][0]).adjusted(4, 4, -4, -4);
    int orange = 0;
    for (int y = left_text.top(); y <= left_text.bottom(); ++y)
        for (int x = left_text.left(); x <= left_text.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The colour set above, 0xFFE0A040, is red 224, green 160, blue 64: 224 exceeds 160 +
            // 40 and 160 exceeds 64 + 40. Grey pixels, with equal channels, never count.
            orange += c.red() > 150 && c.red() > c.green() + 40 && c.green() > c.blue() + 40;
        }
    EXPECT_GT(orange, 10);

    // Check boxes and radios show their mark only when checked: the mark
    // adds light pixels to the indicator's place.
    for (const char* name : {"check box", "radio"}) {
        SCOPED_TRACE(name);
        const auto& b = made[name];
        // Moving the right edge by width - 18 leaves the leftmost 18 pixels: a box 90 wide loses
        // 72. That measures the indicator rather than the caption, whose light text would swamp
        // the few pixels of the mark.
        const auto mark = [&](int c) { return lit(shot, in_shot(b[c]).adjusted(0, 0, -(b[c]->width() - 18), 0), 120); };
        EXPECT_GT(mark(3), mark(0) + 3);
    }

    // The line edits and the combo box are dark; the red border shows.
    for (QWidget* w : std::initializer_list<QWidget*>{edit, combo}) {
        const QRect r = in_shot(w);
        EXPECT_LT(qGray(shot.pixel(r.right() - 30, r.center().y())), 80);
    }
    // The leftmost column at mid-height lies on the border. The colour set, (200, 60, 60), passes
    // the next check as 200 > 60 + 80, while a grey border would fail it.
    const QColor border = shot.pixelColor(in_shot(edit_red).left(), in_shot(edit_red).center().y());
    EXPECT_GT(border.red(), border.green() + 80) << qPrintable(border.name());
    // The highlighted button's light frame.
    EXPECT_TRUE(kiv_test::pixel_near(shot, in_shot(lit_button).topLeft() + QPoint(lit_button->width() / 2, 1),
                                     {222, 222, 222}, 30));
}

TEST(widget_panel, about_dialog)
{
    kiv::add_application_fonts();
    // The version the application sets at start-up, shown as it would be.
    const QString before = QCoreApplication::applicationVersion();
    // The version is global to the process, so it is changed only while the dialog is built and
    // then put back for other tests. The dialog must therefore take it in its constructor.
    QCoreApplication::setApplicationVersion("1.4.2");
    kiv::dialog_about dialog(nullptr, true, "#logobg{ background-image:url(:/images/Head.png);}", 97, 10);
    QCoreApplication::setApplicationVersion(before);
    const QImage shot = dialog.grab().toImage();
    ASSERT_TRUE(kiv_test::save_screenshot(shot));
    ASSERT_EQ(shot.size(), dialog.size());
    // The product is cut to a whole number: a hint of 401 gives 481.2, so 481.
    EXPECT_EQ(dialog.width(), int(1.2 * dialog.sizeHint().width()));

    // The logo band on top, the logo centred in it with its red, green and
    // blue ring; the dark grey below it.
    const QWidget* band = dialog.findChild<QWidget*>("logobg");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(in_shot(band), QRect(0, 0, dialog.width(), 97));
    const auto* logo = band->findChild<kiv::label*>();
    ASSERT_NE(logo, nullptr);
    const QRect l = in_shot(logo);
    // One pixel of slack is for rounding: a logo 100 wide at x 150 in a dialog 400 wide has its
    // centre at (150 + 249) / 2 = 199, against 400 / 2 = 200.
    EXPECT_LE(std::abs(l.center().x() - dialog.width() / 2), 1);
    int red = 0, green = 0, blue = 0;
    for (int y = l.top(); y <= l.bottom(); ++y)
        for (int x = l.left(); x <= l.right(); ++x) {
            // A pixel counts for a colour only when that channel clearly leads both others, so
            // greys and the dark background add to none of the three.
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            green += c.green() > c.red() + 60 && c.green() > c.blue() + 30;
            blue += c.blue() > c.red() + 60 && c.blue() > c.green() + 30;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    EXPECT_GT(blue, 50);
    EXPECT_TRUE(kiv_test::pixel_near(shot, {2, shot.height() - 2}, {47, 47, 47}, 0));
    // Row 120 is below the band, which ends at row 96.
    EXPECT_TRUE(kiv_test::pixel_near(shot, {shot.width() - 2, 120}, {47, 47, 47}, 0));

    // Light text on it, and the web address in the link colour.
    QLabel* caption = nullptr;
    QLabel* link = nullptr;
    // Labels are found by their text, at any depth. If several match, the last one wins.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == "Version:")
            caption = label;
        if (label->text().contains("href"))
            link = label;
    }
    // Fatal, because both pointers are dereferenced below.
    ASSERT_TRUE(caption && link);
    EXPECT_GT(brightest(shot, in_shot(caption)), 180);
    // Counts pixels close to (114, 138, 132); thin blended edges of the letters may miss the
    // tolerance, so only a modest number is asked for.
    int link_coloured = 0;
    const QRect r = in_shot(link);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            link_coloured += kiv_test::pixel_near(shot, {x, y}, QColor(0x72, 0x8a, 0x84), 12);
    EXPECT_GT(link_coloured, 30);
}

} // namespace
