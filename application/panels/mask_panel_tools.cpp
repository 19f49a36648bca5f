// The mask panel's tool row (brushes, eraser, polygons, the markings' copy,
// paste, highlight and clear, the border highlight) and brush smoothness.
#include "engine/keying_engine.h"
#include "kiv/ops/geometry/image_geometry.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "panels/mask_panel.h"
#include "panels/panel_rows.h"
#include "workflow/photo_workflow.h"
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSettings>
#include <cmath>

namespace {

// Only marked for translation here; the lookup happens in make_tool_row's tr() calls, which then
// fill in the colour for %1 and the key for %2.
const char* const polygon_tip = QT_TRANSLATE_NOOP(
    "mask_panel", "Activates the %1 polygon mode.\nFor polygons with one point, an area will filled.\nIf there are two "
                  "points, a rectangle is drawn.\nIf there are three or more points, a polygon is drawn.\nHotkey: %2");

kiv::button_dark* push_button(const char* icon, const QString& tip)
{
    kiv::button_dark* b = make_panel_icon_button(icon, false, false);
    b->setToolTip(tip);
    return b;
}

} // namespace

QHBoxLayout* mask_panel::make_tool_row()
{
    mask_panel_controls& c = controls_;
    auto* row = new QHBoxLayout;
    // modifications_panel::mode_button adds its ids 5 and 6 to a group it finds in tool_buttons
    // and makes one only when there is none, while this line sets a new group each time. For the
    // tools to share one group, this row has to be built first.
    QButtonGroup* tools = tools_.tool_group = new QButtonGroup(&window_);
    // An exclusive group would not let a click uncheck the active button; here a second click can
    // switch a tool off.
    tools->setExclusive(false);

    // tool_clicked receives the id, so it must keep to the numbering at tool_buttons. The tips
    // name the id plus one as hotkey: id 0 has key 1, id 4 has key 5.
    auto add_tool = [&](kiv::button_dark* b, int id, const QString& tip) {
        b->setCheckable(true);
        b->setFixedSize(23, 22);
        b->setToolTip(tip);
        tools->addButton(b, id);
        row->addWidget(b);
    };
    add_tool(make_panel_icon_button(":/images/icon_brush_black.png", true, true), 0,
             tr("Mark parts of the mask as fully transparent. Zoom the viewport for coarser/finer detailed "
                "masking.\nHotkey: 1"));
    add_tool(make_panel_icon_button(":/images/icon_brush_white.png", true, true), 1,
             tr("Mark parts of the mask as fully opaque. Zoom the viewport for coarser/finer detailed "
                "masking.\nHotkey: 2"));
    add_tool(make_panel_icon_button(":/images/icon_brush_eraser.png", false, true), 2,
             tr("Erase manual mask markings. Zoom the viewport for coarser/finer detailed erasing.\nHotkey: 3"));
    kiv::button_dark* black_polygon = kiv::make_button_with_icon(":/images/icon_polygon_white.png");
    black_polygon->set_type(QStringLiteral("header"));
    black_polygon->set_icon(":/images/icon_polygon_white.png", -1, -1, 0xFF505050u, 0xFF000000u);
    add_tool(black_polygon, 3, tr(polygon_tip).arg(tr("black"), QStringLiteral("4")));
    add_tool(kiv::make_button_with_icon(":/images/icon_polygon_white.png"), 4,
             tr(polygon_tip).arg(tr("white"), QStringLiteral("5")));
    QObject::connect(tools, &QButtonGroup::idClicked, &window_, [this](int id) { tool_clicked(tools_, host_, id); });

    c.copy_markings_button = push_button(":/images/icon_copy.png", tr("Copy manual mask markings"));
    QObject::connect(c.copy_markings_button, &QPushButton::clicked, &window_, [this] { copy_markings(); });
    row->addWidget(c.copy_markings_button);
    c.paste_markings_button = push_button(":/images/icon_paste.png", tr("Paste manual mask markings"));
    QObject::connect(c.paste_markings_button, &QPushButton::clicked, &window_, [this] { paste_markings(); });
    row->addWidget(c.paste_markings_button);

    kiv::button_dark* highlight = make_panel_icon_button(":/images/mask_active.png", true, true);
    highlight->set_multicolor_checked_icon(":/images/mask_inactive.png", -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    highlight->set_style(false, false, false, true);
    highlight->setToolTip(tr("Highlight manual mask markings"));
    // setChecked does not emit clicked, so the button starts checked without a refresh while the
    // panel is still being built.
    highlight->setChecked(true);
    QObject::connect(highlight, &QPushButton::clicked, &window_, [this] { engine_.update_images(); });
    c.highlight_markings_button = highlight;
    row->addWidget(highlight);

    kiv::button_dark* clear = push_button(":/images/icon_undo.png", tr("Clear manual mask markings"));
    QObject::connect(clear, &QPushButton::clicked, &window_, [this] { clear_markings(); });
    row->addWidget(clear);
    row->addStretch(1);

    kiv::button_dark* border = make_panel_icon_button(QString(), false, true);
    border->set_icon(":/images/icon_mask_border.png", -1, -1, 0xFFAF53A3u, 0xFF818885u);
    border->set_style(false, true, true, true);
    border->setToolTip(tr(
        "Highlight pixels which are not fully transparent or opaque.\nIf black and white points are adjusted "
        "correctly only the border between background and subject as well as semi transparent parts of the subject "
        "(e.g. glass) should be highlighted."));
    // clicked comes from a click and not from setChecked, so code that sets this button neither
    // rewrites the setting nor causes a refresh here.
    QObject::connect(border, &QPushButton::clicked, &window_, [this](bool checked) {
        settings_.setValue(QStringLiteral("b_mask_border"), checked);
        engine_.update_images();
    });
    c.highlight_alpha_button = border;
    row->addWidget(border);
    return row;
}

// A move of the fader sets the field's text, and a changed text refreshes the images. Two
// positions of the same width cause no second refresh, since textChanged is sent only when the
// text differs. A typed number refreshes too, but here it neither moves the fader nor is stored.
QHBoxLayout* mask_panel::make_smoothness_row()
{
    const QString tip = tr(
        "Makes the brush fade more smoothly. The value is in pixel width from edge.\nIf the pen and the label here are "
        "colored red, the pen is too small to draw the desired smoothness.\nZoom out to draw with a bigger pen that can "
        "have such a big smoothness.");
    auto* label = new kiv::label(tr("Brush smoothness:"));
    auto* fader = new kiv::fader_normal(100, 2000, 750, false, false);
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    edit->setValidator(new strict_int_validator(1, 100, edit));
    edit->setText(QStringLiteral("5"));
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(fader), static_cast<QWidget*>(edit)})
        widget->setToolTip(tip);
    fader->value_changed_hook = [this, edit](float v) {
        edit->setText(QString::number(smoothness_width(v)));
        // What is stored is the fader's position, rounded, and not the width in the field: a
        // position of 750.6 is kept as 751.
        settings_.setValue(QStringLiteral("brush_smoothness"), static_cast<int>(std::lround(v)));
    };
    QObject::connect(edit, &QLineEdit::textChanged, &window_, [this] { engine_.update_images(); });
    controls_.brush_smoothness_label = label;
    controls_.brush_smoothness_fader = fader;
    controls_.brush_smoothness_edit = edit;
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(fader);
    row->addWidget(edit);
    return row;
}

// Takes the brush layer and the polygons together. The layer keeps the size it has now, which
// paste_markings compares with the photo that is loaded by then.
void mask_panel::copy_markings()
{
    brush_clipboard_ = engine_.brush_layer;
    polygon_clipboard_ = engine_.polygons;
}

// The polygons in the clipboard replace the present ones and are not merged with them. The stale
// flag is set before update_images, so that the refresh finds it together with the new list.
void mask_panel::paste_markings()
{
    keying_engine& engine = engine_;
    engine.polygons = polygon_clipboard_;
    engine.polygon_layer_stale = true;
    // Without brush data in the clipboard the brush layer stays as it is. A layer of the photo's
    // size is used directly and another is resampled: one of 4000 x 3000 pasted onto a photo of
    // 2000 x 1500 comes out at 2000 x 1500. Nothing is scaled to a width or height of 0.
    if (brush_clipboard_.data) {
        const int W = engine.working_photo().width();
        const int H = engine.working_photo().height();
        if (brush_clipboard_.width == W && brush_clipboard_.height == H)
            engine.brush_layer = brush_clipboard_;
        else if (W > 0 && H > 0)
            engine.brush_layer = brush_clipboard_.scaled_bilinear(W, H);
    }
    engine.update_images();
    workflow_.brush_modified = true;
}

void mask_panel::clear_markings()
{
    keying_engine& engine = engine_;
    if (engine.working_photo()) {
        engine.brush_layer =
            keying_members::image_w8(engine.working_photo().width(), engine.working_photo().height(), false);
        // A cleared layer is filled with 127 and not with 0, so 127 is the value that stands for
        // no marking.
        engine.brush_layer.fill(kiv::pixel<1, unsigned char>{{127}});
    } else {
        engine.brush_layer = keying_members::image_w8();
    }
    // Editing ends before the polygon list is emptied, so that no polygon is still being edited
    // when it goes.
    host_.end_polygon_editing();
    workflow_.brush_modified = true;
    engine.polygons.clear();
    engine.polygon_layer_stale = true;
    engine.update_images();
}
