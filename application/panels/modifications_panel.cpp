/*
 * Builds the fold for turning the photo and for its artificial shadow, and wires the controls to
 * the keying engine. The controls hold the state: a change either has the engine redo a step or
 * just asks for a refresh, and the pointers put into the controls struct let the window and the
 * engine's inputs read the values. A shadow slider acts through its field, whose changed text
 * causes the refresh, while the rotation dial posts its work for later. The two mode buttons join
 * the view tools' group, which the mask panel may already have made.
 */
#include "panels/modifications_panel.h"
#include "engine/keying_engine.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/photo_bound.h"
#include "panels/panel_rows.h"
#include "window/wrap_in_panel.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// A shadow row: label, linear slider and field; the slider shows its value in
// the field (and stores it under `key`, when given) and the field refreshes.
QLineEdit* shadow_row(QWidget& window, QSettings& settings, keying_engine& engine, QGridLayout* grid, int row,
                      const QString& text, kiv::fader* fader, const QString& start, int low, int high, const char* key,
                      kiv::fader*& fader_out)
{
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    edit->setValidator(new strict_int_validator(low, high, edit));
    edit->setText(start);
    // key is kept as a bare pointer and read on later moves, so callers have to pass a string
    // literal or something that lives as long. The 'g' format drops needless zeros: 150.0 is shown
    // as 150 and 37.5 as 37.5.
    fader->value_changed_hook = [&settings, edit, key](float v) {
        edit->setText(QStringLiteral("%1").arg(double(v), 0, 'g', 6));
        if (key)
            settings.setValue(QLatin1String(key), v);
    };
    QObject::connect(edit, &QLineEdit::textChanged, &window, [&engine] { engine.update_images(); });
    grid->addWidget(new kiv::label(text), row, 0);
    grid->addWidget(fader, row, 1);
    grid->addWidget(edit, row, 2);
    fader_out = fader;
    return edit;
}

} // namespace

QAbstractButton* modifications_panel::mode_button(const QString& text, const QString& tip, int id)
{
    const bool padding = kiv::button_dark::enable_padding;
    // The flag is static and shared by the buttons; it is off only around this constructor and
    // then put back to what it was, so that buttons made later are not affected.
    kiv::button_dark::enable_padding = false;
    auto* b = new kiv::button_dark(text, nullptr);
    kiv::button_dark::enable_padding = padding;
    b->setFixedHeight(22);
    b->setCheckable(true);
    b->setToolTip(tip);
    // Whoever makes the group also connects idClicked. A group found here was connected by
    // mask_panel::make_tool_row or by an earlier call, and a second connection would run
    // tool_clicked twice for one click.
    if (!tools_.tool_group) {
        tools_.tool_group = new QButtonGroup(&window_);
        tools_.tool_group->setExclusive(false);
        QObject::connect(tools_.tool_group, &QButtonGroup::idClicked, &window_,
                         [this](int clicked) { tool_clicked(tools_, host_, clicked); });
    }
    tools_.tool_group->addButton(b, id);
    return b;
}

void modifications_panel::build(QVBoxLayout* column)
{
    modifications_panel_controls& c = controls_;
    constexpr int width = 450;
    c.manipulations_fold = add_panel_cell(column, tr("Image Manipulations"), width).fold;

    // The column shows this panel only as far as its narrower panels reach:
    // the grid keeps its right margin from that edge, as theirs do, so that a
    // long label (as in German) narrows the sliders instead of pushing the
    // value fields out of sight.
    auto* grid = new QGridLayout;
    // With a panel_column_width of 410, for example, the right margin would be 15 + 450 - 410 =
    // 55.
    grid->setContentsMargins(10, 0, 15 + width - panel_column_width, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    auto* dial = new kiv_dial(-180, 180, 0);
    dial->decimals = 2;
    dial->setFixedSize(39, 41);
    dial->setToolTip(tr("Rotate the image.\nYou can also hold the alt key in the view and rotate by moving the mouse "
                        "while holding a mouse button."));
    kiv_dial_text* rotation_edit = c.rotation_edit = new kiv_dial_text(-180, 180, QStringLiteral("%1°"));
    rotation_edit->setFixedWidth(55);
    rotation_edit->setAlignment(Qt::AlignLeft);
    // Dial and field are linked in both directions and have the same range of -180 to 180; a new
    // range has to go into both.
    rotation_edit->dial = dial;
    dial->set_line_edit(rotation_edit);
    set_dial_raster(dial);
    // Every change posts its own re-rotation; the border shrink drops those
    // that come within 0.1 s of its previous run. A photo loaded meanwhile
    // was turned by the dial's angle as it came.
    dial->value_changed_hook = [this](float) {
        run_later_on_this_photo(&window_, 200, engine_, [this] {
            engine_.border_shrink(false, false);
            engine_.update_images();
        });
    };
    c.rotation_dial = dial;

    auto* interpolate = new kiv::checkbox(tr("Interpolated pixels"), nullptr, false);
    interpolate->setToolTip(tr("Use bilinear interpolation when rotating instead of nearest neighbor (no interpolation)."));
    // The choice affects how the photo is turned, so the working photo is rotated again before the
    // refresh; a refresh alone would show the pixels of the old setting.
    QObject::connect(interpolate, &QCheckBox::clicked, &window_, [this] {
        engine_.rotate_working_photo();
        engine_.update_images();
    });
    c.interpolated_pixels_box = interpolate;
    auto* correct = new kiv::checkbox(tr("auto correct"), nullptr, false);
    correct->setToolTip(tr("Tries to automatically detect the rotation of the object and correct it.\nWorks best with "
                           "symmetrical objects like bottles."));
    // stateChanged, unlike clicked above, also fires when code changes the box, so the engine
    // hears of that too. The state is 0 when unchecked and 2 when checked, hence the test against
    // 0.
    QObject::connect(correct, &QCheckBox::stateChanged, &window_,
                     [this](int state) { engine_.auto_correct_toggled(state != 0); });
    c.auto_correct_box = correct;
    c.rotation_mode_button = mode_button(
        tr("Rotation Mode"),
        tr("You can rotate the image by clicking and dragging your mouse in the view when this mode is active.\nThe "
           "angle depends on the angular change seen from the view center.\nHotkey: R"),
        5);
    c.alignment_mode_button = mode_button(tr("Alignment Mode"),
                                          tr("Allows to align (rotate) the image with a vertical or horizontal element "
                                             "in the image.\nClick on a starting and an end point.\nHotkey: T"),
                                          6);

    auto* options = new QGridLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(4);
    options->addWidget(interpolate, 0, 0);
    options->addWidget(correct, 0, 1);
    options->addWidget(c.rotation_mode_button, 1, 0);
    options->addWidget(c.alignment_mode_button, 1, 1);
    auto* row0 = new QHBoxLayout;
    row0->setSpacing(4);
    row0->addWidget(new kiv::label(tr("Rotation:")));
    row0->addWidget(dial);
    row0->addWidget(rotation_edit);
    row0->addLayout(options);
    row0->addStretch(1);
    grid->addLayout(row0, 0, 0, 1, 4);

    auto* shadow = new kiv::checkbox(tr("Artificial Shadow"), nullptr, false);
    QObject::connect(shadow, &QCheckBox::clicked, &window_, [this] { engine_.update_images(); });
    c.shadow_box = shadow;
    grid->addWidget(shadow, 1, 0, 1, 4);

    // Start value and start text are given separately, as the hook is set only after the slider
    // exists: the 100 here goes with the text "100", and both have to change together. Of the
    // three rows only this one passes a key, so only its slider is stored.
    c.shadow_intensity_edit = shadow_row(window_, settings_, engine_, grid, 2, tr("Shadow Intensity:"),
                                         new kiv::fader_normal(0, 300, 100, false, false), QStringLiteral("100"), 0,
                                         300, "shadow_strength", c.shadow_intensity_fader);
    c.shadow_blur_edit = shadow_row(window_, settings_, engine_, grid, 3, tr("Shadow Blur:"),
                                    new kiv::fader_normal(0, 900, 150, false, false), QStringLiteral("150"), 0, 900,
                                    nullptr, c.shadow_blur_fader);
    c.shadow_offset_edit = shadow_row(window_, settings_, engine_, grid, 4, tr("Mask Vertical Offset:"),
                                      new kiv::fader_normal(0, 200, 50, false, false), QStringLiteral("50"), 10, 200,
                                      nullptr, c.shadow_offset_fader);

    // Column 4 stays empty and takes the spare width, so that labels, sliders and fields are not
    // spread apart.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(1, 1);
    c.manipulations_fold->set_content_layout(grid);
}
