// The image manipulations panel: the rotation dial with its interpolation and
// automatic correction, the view's rotation and alignment modes, and the
// artificial shadow with its three rows.
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_rows.h"
#include "panels/tool_buttons.h"
#include "window/main_window.h"
#include "window/wrap_in_panel.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QAbstractButton* mode_button(MainWindow& w, const QString& text, const QString& tip, int id)
{
    const bool padding = kiv::button_dark::enable_padding;
    kiv::button_dark::enable_padding = false;
    auto* b = new kiv::button_dark(text, nullptr);
    kiv::button_dark::enable_padding = padding;
    b->setFixedHeight(22);
    b->setCheckable(true);
    b->setToolTip(tip);
    if (!w.tool_group) {
        w.tool_group = new QButtonGroup(&w);
        w.tool_group->setExclusive(false);
        QObject::connect(w.tool_group, &QButtonGroup::idClicked, &w,
                         [&w](int clicked) { tool_clicked(w, w.panel_host, clicked); });
    }
    w.tool_group->addButton(b, id);
    return b;
}

// A shadow row: label, linear slider and field; the slider shows its value in
// the field (and stores it under `key`, when given) and the field refreshes.
QLineEdit* shadow_row(MainWindow& w, QGridLayout* grid, int row, const QString& text, kiv::fader* fader,
                      const QString& start, int low, int high, const char* key, kiv::fader*& fader_out)
{
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    edit->setValidator(new strict_int_validator(low, high, edit));
    edit->setText(start);
    fader->value_changed_hook = [&w, edit, key](float v) {
        edit->setText(QStringLiteral("%1").arg(double(v), 0, 'g', 6));
        if (key)
            w.settings.setValue(QLatin1String(key), v);
    };
    QObject::connect(edit, &QLineEdit::textChanged, &w, [&w] { w.engine().update_images(); });
    grid->addWidget(new kiv::label(text), row, 0);
    grid->addWidget(fader, row, 1);
    grid->addWidget(edit, row, 2);
    fader_out = fader;
    return edit;
}

} // namespace

void MainWindow::add_modifications_cell(QVBoxLayout* column)
{
    manipulations_fold = add_panel_cell(column, tr("Image Manipulations"), 450).fold;

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 15, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    auto* dial = new kiv_dial(-180, 180, 0);
    dial->decimals = 2;
    dial->setFixedSize(39, 41);
    dial->setToolTip(tr("Rotate the image.\nYou can also hold the alt key in the view and rotate by moving the mouse "
                        "while holding a mouse button."));
    rotation_edit = new kiv_dial_text(-180, 180, QStringLiteral("%1°"));
    rotation_edit->setFixedWidth(55);
    rotation_edit->setAlignment(Qt::AlignLeft);
    rotation_edit->dial = dial;
    dial->set_line_edit(rotation_edit);
    set_dial_raster(dial);
    // Every change posts its own re-rotation; the border shrink drops those
    // that come within 0.1 s of its previous run.
    dial->value_changed_hook = [this](float) {
        QTimer::singleShot(200, this, [this] {
            engine().border_shrink(false, false);
            engine().update_images();
        });
    };
    rotation_dial = dial;

    auto* interpolate = new kiv::checkbox(tr("Interpolated pixels"), nullptr, false);
    interpolate->setToolTip(tr("Use bilinear interpolation when rotating instead of nearest neighbor (no interpolation)."));
    connect(interpolate, &QCheckBox::clicked, this, [this] {
        engine().rotate_working_photo();
        engine().update_images();
    });
    interpolated_pixels_box = interpolate;
    auto* correct = new kiv::checkbox(tr("auto correct"), nullptr, false);
    correct->setToolTip(tr("Tries to automatically detect the rotation of the object and correct it.\nWorks best with "
                           "symmetrical objects like bottles."));
    connect(correct, &QCheckBox::stateChanged, this, [this](int state) { engine().auto_correct_toggled(state != 0); });
    auto_correct_box = correct;
    rotation_mode_button = mode_button(
        *this, tr("Rotation Mode"),
        tr("You can rotate the image by clicking and dragging your mouse in the view when this mode is active.\nThe "
           "angle depends on the angular change seen from the view center.\nHotkey: R"),
        5);
    alignment_mode_button = mode_button(*this, tr("Alignment Mode"),
                                        tr("Allows to align (rotate) the image with a vertical or horizontal element in "
                                           "the image.\nClick on a starting and an end point.\nHotkey: T"),
                                        6);

    auto* options = new QGridLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(4);
    options->addWidget(interpolate, 0, 0);
    options->addWidget(correct, 0, 1);
    options->addWidget(rotation_mode_button, 1, 0);
    options->addWidget(alignment_mode_button, 1, 1);
    auto* row0 = new QHBoxLayout;
    row0->setSpacing(4);
    row0->addWidget(new kiv::label(tr("Rotation:")));
    row0->addWidget(dial);
    row0->addWidget(rotation_edit);
    row0->addLayout(options);
    row0->addStretch(1);
    grid->addLayout(row0, 0, 0, 1, 4);

    auto* shadow = new kiv::checkbox(tr("Artificial Shadow"), nullptr, false);
    connect(shadow, &QCheckBox::clicked, this, [this] { engine().update_images(); });
    shadow_box = shadow;
    grid->addWidget(shadow, 1, 0, 1, 4);

    shadow_intensity_edit = shadow_row(*this, grid, 2, tr("Shadow Intensity:"),
                                       new kiv::fader_normal(0, 300, 100, false, false), QStringLiteral("100"), 0, 300,
                                       "shadow_strength", shadow_intensity_fader);
    shadow_blur_edit = shadow_row(*this, grid, 3, tr("Shadow Blur:"), new kiv::fader_normal(0, 900, 150, false, false),
                                  QStringLiteral("150"), 0, 900, nullptr, shadow_blur_fader);
    shadow_offset_edit = shadow_row(*this, grid, 4, tr("Mask Vertical Offset:"),
                                    new kiv::fader_normal(0, 200, 50, false, false), QStringLiteral("50"), 10, 200,
                                    nullptr, shadow_offset_fader);

    grid->setColumnStretch(4, 1);
    grid->setRowStretch(1, 1);
    manipulations_fold->set_content_layout(grid);
}
