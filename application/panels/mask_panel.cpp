// The mask panel's grid, the key colour buttons and the two colour repair
// dials; the other groups come from their own units.
#include "panels/mask_panel.h"
#include "engine/keying_engine.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/lut_export.h"
#include "panels/panel_rows.h"
#include "window/wrap_in_panel.h"
#include "workflow/photo_workflow.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Holds the tooltip untranslated, since the array is set up outside any panel; build() runs it
// through tr().
struct key_button_text {
    const char* icon;
    const char* tooltip;
};

// The position in this array is the button id that key_colour_clicked() receives, so reordering
// the entries means changing the mapping there as well.
const key_button_text key_buttons[3] = {
    {":/images/mask_chroma_green.png", QT_TRANSLATE_NOOP("mask_panel", "Set keying mode to greenscreen")},
    {":/images/mask_chroma_blue.png", QT_TRANSLATE_NOOP("mask_panel", "Set keying mode to bluescreen")},
    {":/images/mask_chroma_red.png", QT_TRANSLATE_NOOP("mask_panel", "Set keying mode to redscreen")},
};

// A colour repair dial with its text field, refreshing on every change.
QHBoxLayout* repair_dial(keying_engine& engine, double max, const QString& tooltip, QAbstractSlider*& dial_out,
                         kiv_dial_text*& edit_out)
{
    auto* dial = new kiv_dial(0, max, 0);
    dial->setFixedSize(39, 41);
    dial->setToolTip(tooltip);
    auto* edit = new kiv_dial_text(0, max, QStringLiteral("%1"));
    edit->setFixedWidth(40);
    // Dial and field are tied together in both directions: the field gets the dial here, the dial
    // gets the field in the next line.
    edit->dial = dial;
    dial->set_line_edit(edit);
    set_dial_raster(dial);
    // Holds the engine by reference, so the engine has to outlive the dial.
    dial->value_changed_hook = [&engine](float) { engine.update_images(); };
    auto* box = new QHBoxLayout;
    box->setSpacing(4);
    box->addWidget(dial);
    box->addWidget(edit);
    // The layout is the return value; the two widgets go out through the references, which build()
    // binds to the panel's controls.
    dial_out = dial;
    edit_out = edit;
    return box;
}

// Rows 2, 3 and 5 to 11: one box across the seven columns.
void add_row(QGridLayout* grid, int row, QHBoxLayout* box)
{
    box->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(box, row, 0, 1, 7);
}

} // namespace

// Stores the widgets in controls_ as it goes, because the click handlers and the other units reach
// them there. Handlers are connected with the window as context but capture this panel, so the
// panel has to live as long as the window does.
void mask_panel::build(QVBoxLayout* column)
{
    mask_panel_controls& c = controls_;
    kiv::widget_fold* mask_fold = c.mask_fold = add_panel_cell(column, tr("Mask")).fold;

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 15, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    QButtonGroup* key_colour_group = c.key_colour_group = new QButtonGroup;
    key_colour_group->setExclusive(true);
    for (int id = 0; id < 3; ++id) {
        kiv::button_dark* b = make_panel_icon_button(key_buttons[id].icon, true, true);
        b->set_style(true, true, false, true);
        b->setToolTip(tr(key_buttons[id].tooltip));
        // Green starts checked. setChecked() does not emit idClicked, so building the panel
        // neither refreshes the image nor overwrites the stored key colour.
        b->setChecked(id == 0);
        key_colour_group->addButton(b, id);
        grid->addWidget(b, 0, id);
    }
    QObject::connect(key_colour_group, &QButtonGroup::idClicked, &window_, [this](int id) { key_colour_clicked(id); });

    mask_fold->get_fold_row_layout()->insertSpacing(1, 2);
    c.recover_colors_label = new kiv::label(tr("Recover Colors"));
    // This width and the 122 of the next label return below as the minimum widths of columns 3 and
    // 4, which hold the two dials. Change them in pairs, or the header labels no longer match
    // their dials.
    c.recover_colors_label->setFixedWidth(120);
    c.desaturate_key_label = new kiv::label(tr("Desaturate Key"));
    c.desaturate_key_label->setFixedWidth(122);
    mask_fold->insert_into_header_before_stretch(c.recover_colors_label);
    mask_fold->insert_into_header_before_stretch(c.desaturate_key_label);
    // The two labels sit in the fold's header, not in its content, so they have to be hidden and
    // shown separately when the panel folds.
    QObject::connect(mask_fold, &kiv::widget_fold::state_changed, &window_, [this](bool open) {
        controls_.recover_colors_label->setVisible(open);
        controls_.desaturate_key_label->setVisible(open);
    });

    grid->addLayout(repair_dial(engine_, 10,
                                tr("Remove the color spill on the subject by recovering its original colors"),
                                c.recover_colors_dial, c.recover_colors_edit),
                    0, 3);
    grid->addLayout(repair_dial(engine_, 100,
                                tr("Remove the color spill on the subject by desaturating the keying color"),
                                c.desaturate_key_dial, c.desaturate_key_edit),
                    0, 4);

    auto* export_button = new kiv::button_dark(tr("Export\nLUT"), nullptr);
    export_button->setToolTip(tr("Creates a LUT out of the black and white point optimizer, recover colors\nand "
                                 "desaturate key settings and the loaded LUT."));
    // The companion may start a folder batch while the export's dialog is up.
    QObject::connect(export_button, &QPushButton::clicked, &window_, [this] {
        // The check is passed along as a function rather than made here, because export_lut() has
        // to ask it after the dialog has closed.
        export_lut(window_, settings_, engine_, [this] { return workflow_.refuse_during_batch(); });
    });
    c.export_lut_button = export_button;
    grid->addWidget(export_button, 0, 5, Qt::AlignHCenter);

    // All three lattices are loaded whatever the key colour is, so a change of key needs no
    // loading. The LUT export builds its desaturation table from the one that fits the key, and
    // cannot be clicked before this has run.
    kiv::load_3dl_lut_17(engine_.lut_desaturate_red, kiv::desaturate_red_path);
    kiv::load_3dl_lut_17(engine_.lut_desaturate_green, kiv::desaturate_green_path);
    kiv::load_3dl_lut_17(engine_.lut_desaturate_blue, kiv::desaturate_blue_path);

    auto* row2 = new QHBoxLayout;
    row2->addWidget(make_auto_optimize_box());
    row2->addWidget(make_shrink_mask_box());
    row2->addStretch(1);
    add_row(grid, 2, row2);
    add_row(grid, 3, make_aspect_row());
    grid->addWidget(make_point_widget(), 4, 0, 1, 7);
    add_row(grid, 5, make_tool_row());
    add_row(grid, 6, make_smoothness_row());
    add_row(grid, 7, make_dust_row());
    add_row(grid, 8, make_hole_row());
    add_row(grid, 10, make_enlarge_row());
    add_row(grid, 11, make_blur_row());

    grid->setColumnMinimumWidth(3, 120);
    grid->setColumnMinimumWidth(4, 122);
    // Column 5 takes the spare width; the export button is centred in it.
    grid->setColumnStretch(5, 1);
    mask_fold->set_content_layout(grid);
}

void mask_panel::key_colour_clicked(int id)
{
    keying_engine& engine = engine_;
    kiv::black_white_point_optimizer* points = controls_.bw_point_widget;
    // Button ids and key numbers differ: id 0 becomes 2 (green), 1 becomes 3 (blue) and 2 becomes
    // 1 (red). It is set first because the histogram and the refresh below work with the new key.
    engine.key_color = id == 0 ? 2 : id == 1 ? 3 : 1;
    // Without a point widget or a photo of 4 bytes per pixel the histogram is left as it is; the
    // refresh and the stored setting still follow.
    if (points && engine.working_photo() && engine.working_photo().bytes_per_pixel() == 4) {
        points->histogram.calculate_chroma(engine.working_photo().pixels(), engine.key_color);
        points->viewport()->update();
    }
    engine.update_images();
    // Stores the key number, not the button id: green is saved as 2, so code that restores the
    // button has to map it back.
    settings_.setValue(QStringLiteral("chromakey_color"), engine.key_color);
}
