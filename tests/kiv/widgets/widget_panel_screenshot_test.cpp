// Renders the dark widgets in their states to screenshots/ for a person to
// look at; nothing here is compared to a stored picture.
#include "kiv/widgets/button.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/button_toggle.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/dialog_about.h"
#include "kiv/widgets/fonts.h"
#include "kiv/widgets/label.h"

#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString screenshot_path()
{
    QDir().mkpath("screenshots");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QDir("screenshots").absoluteFilePath(QString("%1.%2.png").arg(info->test_suite_name(), info->name()));
}

// A small two-colour icon: a light ring with a darker centre.
QString make_icon(const QTemporaryDir& dir)
{
    QImage img(13, 13, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(129, 136, 133), 2));
    p.setBrush(QColor(60, 160, 90));
    p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
    p.end();
    const QString path = dir.filePath("icon.png");
    img.save(path);
    return path;
}

enum class state { normal, hover, pressed, checked, disabled };
const state states[] = {state::normal, state::hover, state::pressed, state::checked, state::disabled};
const char* const state_names[] = {"normal", "hover", "pressed", "checked", "disabled"};

void apply(QAbstractButton* b, state s)
{
    b->setCheckable(true);
    b->setAutoExclusive(false); // radios side by side keep their own states
    switch (s) {
    case state::normal: break;
    case state::hover: b->setAttribute(Qt::WA_UnderMouse, true); break;
    case state::pressed: b->setDown(true); break;
    case state::checked: b->setChecked(true); break;
    case state::disabled: b->setChecked(true); b->setEnabled(false); break;
    }
}

TEST(widget_panel, every_widget_in_every_state)
{
    kiv::add_application_fonts();
    QTemporaryDir dir;
    const QString icon = make_icon(dir);

    QWidget panel;
    panel.setObjectName("panel");
    panel.setStyleSheet("#panel{background-color:rgb(47,47,47);} QLabel{color:rgb(198,213,210);}");
    panel.setAttribute(Qt::WA_StyledBackground, true);
    panel.setFont(QFont("FreeSans", 10));
    auto* grid = new QGridLayout(&panel);
    grid->setSpacing(8);
    int row = 0;
    auto heading = [&](const QString& text) {
        auto* l = new QLabel(text, &panel);
        grid->addWidget(l, row, 0);
    };
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(state_names[c], &panel), row, c + 1, Qt::AlignHCenter);
    ++row;

    using maker = std::function<QAbstractButton*(state)>;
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
    for (const auto& r : button_rows) {
        heading(r.first);
        for (int c = 0; c < 5; ++c) {
            QAbstractButton* b = r.second(states[c]);
            b->setParent(&panel);
            apply(b, states[c]);
            grid->addWidget(b, row, c + 1, Qt::AlignCenter);
        }
        ++row;
    }

    heading("click highlight");
    auto* plain = new kiv::button("Button", &panel);
    grid->addWidget(plain, row, 1);
    auto* lit = new kiv::button("Button", &panel);
    lit->highlight = true;
    kiv::merge_style_sheet(*lit, "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);");
    lit->setStyleSheet(lit->styleSheet() + "color:rgb(198,213,210);");
    plain->setStyleSheet(plain->styleSheet() + "color:rgb(198,213,210);");
    grid->addWidget(lit, row, 2);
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
    hovered->apply_style(true);
    grid->addWidget(hovered, row, 3);
    ++row;

    panel.adjustSize();
    const QImage shot = panel.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshot_path()));
}

TEST(widget_panel, about_dialog)
{
    kiv::add_application_fonts();
    kiv::dialog_about dialog(nullptr, true, "#logobg{ background-image:url(:/images/Head.png);}", 97, 10);
    const QImage shot = dialog.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshot_path()));
}

} // namespace
