// The mask panel's tool row (brushes, eraser, polygons, the markings' copy,
// paste, highlight and clear, the border highlight) and brush smoothness.
#include "kiv/ops/geometry/image_geometry.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "panels/mask_panel_parts.h"
#include "panels/panel_rows.h"
#include "panels/mask_panel.h"
#include "window/main_window.h"
#include <QButtonGroup>
#include <QHBoxLayout>
#include <cmath>

namespace {

const char* const polygon_tip = QT_TRANSLATE_NOOP(
    "MainWindow", "Activates the %1 polygon mode.\nFor polygons with one point, an area will filled.\nIf there are two "
                  "points, a rectangle is drawn.\nIf there are three or more points, a polygon is drawn.\nHotkey: %2");

kiv::button_dark* push_button(MainWindow& w, const char* icon, const QString& tip, void (MainWindow::*action)())
{
    kiv::button_dark* b = make_panel_icon_button(icon, false, false);
    b->setToolTip(tip);
    QObject::connect(b, &QPushButton::clicked, &w, [&w, action] { (w.*action)(); });
    return b;
}

} // namespace

QHBoxLayout* make_tool_row(MainWindow& w)
{
    auto* row = new QHBoxLayout;
    w.tool_group = new QButtonGroup(&w);
    w.tool_group->setExclusive(false);

    auto add_tool = [&](kiv::button_dark* b, int id, const QString& tip) {
        b->setCheckable(true);
        b->setFixedSize(23, 22);
        b->setToolTip(tip);
        w.tool_group->addButton(b, id);
        row->addWidget(b);
    };
    add_tool(make_panel_icon_button(":/images/icon_brush_black.png", true, true), 0,
             MainWindow::tr("Mark parts of the mask as fully transparent. Zoom the viewport for coarser/finer detailed "
                            "masking.\nHotkey: 1"));
    add_tool(make_panel_icon_button(":/images/icon_brush_white.png", true, true), 1,
             MainWindow::tr("Mark parts of the mask as fully opaque. Zoom the viewport for coarser/finer detailed "
                            "masking.\nHotkey: 2"));
    add_tool(make_panel_icon_button(":/images/icon_brush_eraser.png", false, true), 2,
             MainWindow::tr("Erase manual mask markings. Zoom the viewport for coarser/finer detailed erasing.\nHotkey: 3"));
    kiv::button_dark* black_polygon = kiv::make_button_with_icon(":/images/icon_polygon_white.png");
    black_polygon->set_type(QStringLiteral("header"));
    black_polygon->set_icon(":/images/icon_polygon_white.png", -1, -1, 0xFF505050u, 0xFF000000u);
    add_tool(black_polygon, 3, MainWindow::tr(polygon_tip).arg(MainWindow::tr("black"), QStringLiteral("4")));
    add_tool(kiv::make_button_with_icon(":/images/icon_polygon_white.png"), 4,
             MainWindow::tr(polygon_tip).arg(MainWindow::tr("white"), QStringLiteral("5")));
    QObject::connect(w.tool_group, &QButtonGroup::idClicked, &w,
                     [&w](int id) { tool_clicked(w, id); });

    w.copy_markings_button = push_button(w, ":/images/icon_copy.png", MainWindow::tr("Copy manual mask markings"),
                                         &MainWindow::copy_markings);
    row->addWidget(w.copy_markings_button);
    w.paste_markings_button = push_button(w, ":/images/icon_paste.png", MainWindow::tr("Paste manual mask markings"),
                                          &MainWindow::paste_markings);
    row->addWidget(w.paste_markings_button);

    kiv::button_dark* highlight = make_panel_icon_button(":/images/mask_active.png", true, true);
    highlight->set_multicolor_checked_icon(":/images/mask_inactive.png", -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    highlight->set_style(false, false, false, true);
    highlight->setToolTip(MainWindow::tr("Highlight manual mask markings"));
    highlight->setChecked(true);
    QObject::connect(highlight, &QPushButton::clicked, &w, [&w] { w.engine().update_images(); });
    w.highlight_markings_button = highlight;
    row->addWidget(highlight);

    row->addWidget(push_button(w, ":/images/icon_undo.png", MainWindow::tr("Clear manual mask markings"),
                               &MainWindow::clear_markings));
    row->addStretch(1);

    kiv::button_dark* border = make_panel_icon_button(QString(), false, true);
    border->set_icon(":/images/icon_mask_border.png", -1, -1, 0xFFAF53A3u, 0xFF818885u);
    border->set_style(false, true, true, true);
    border->setToolTip(MainWindow::tr(
        "Highlight pixels which are not fully transparent or opaque.\nIf black and white points are adjusted "
        "correctly only the border between background and subject as well as semi transparent parts of the subject "
        "(e.g. glass) should be highlighted."));
    QObject::connect(border, &QPushButton::clicked, &w, [&w](bool checked) {
        w.settings.setValue(QStringLiteral("b_mask_border"), checked);
        w.engine().update_images();
    });
    w.highlight_alpha_button = border;
    row->addWidget(border);
    return row;
}

QHBoxLayout* make_smoothness_row(MainWindow& w)
{
    const QString tip = MainWindow::tr(
        "Makes the brush fade more smoothly. The value is in pixel width from edge.\nIf the pen and the label here are "
        "colored red, the pen is too small to draw the desired smoothness.\nZoom out to draw with a bigger pen that can "
        "have such a big smoothness.");
    auto* label = new kiv::label(MainWindow::tr("Brush smoothness:"));
    auto* fader = new kiv::fader_normal(100, 2000, 750, false, false);
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    edit->setValidator(new strict_int_validator(1, 100, edit));
    edit->setText(QStringLiteral("5"));
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(fader), static_cast<QWidget*>(edit)})
        widget->setToolTip(tip);
    fader->value_changed_hook = [&w, edit](float v) {
        edit->setText(QString::number(smoothness_width(v)));
        w.settings.setValue(QStringLiteral("brush_smoothness"), static_cast<int>(std::lround(v)));
    };
    QObject::connect(edit, &QLineEdit::textChanged, &w, [&w] { w.engine().update_images(); });
    w.brush_smoothness_label = label;
    w.brush_smoothness_fader = fader;
    w.brush_smoothness_edit = edit;
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(fader);
    row->addWidget(edit);
    return row;
}

void tool_clicked(MainWindow& w, int id)
{
    if (!w.tool_group)
        return;
    if (id == 3 || id == 4) {
        w.current_polygon = -1;
        w.selected_node = -1;
    }
    QAbstractButton* clicked = w.tool_group->button(id);
    if (clicked && clicked->isChecked())
        for (QAbstractButton* b : w.tool_group->buttons())
            if (b != clicked && b->isChecked())
                b->setChecked(false);
    w.repaint_views();
}

void MainWindow::copy_markings()
{
    brush_clipboard = engine().brush_layer;
    polygon_clipboard = engine().polygons;
}

void MainWindow::paste_markings()
{
    engine().polygons = polygon_clipboard;
    engine().polygon_layer_stale = true;
    if (brush_clipboard.data) {
        const int W = engine().working_photo().width();
        const int H = engine().working_photo().height();
        if (brush_clipboard.width == W && brush_clipboard.height == H)
            engine().brush_layer = brush_clipboard;
        else if (W > 0 && H > 0)
            engine().brush_layer = brush_clipboard.scaled_bilinear(W, H);
    }
    engine().update_images();
    workflow().brush_modified = true;
}

void MainWindow::clear_markings()
{
    if (engine().working_photo()) {
        engine().brush_layer = image_w8(engine().working_photo().width(), engine().working_photo().height(), false);
        engine().brush_layer.fill(kiv::pixel<1, unsigned char>{{127}});
    } else {
        engine().brush_layer = image_w8();
    }
    current_polygon = -1;
    selected_node = -1;
    workflow().brush_modified = true;
    engine().polygons.clear();
    engine().polygon_layer_stale = true;
    engine().update_images();
}
