/*
 * Builds the Photo panel and handles its two open dialogs. The build creates the widgets,
 * publishes those that others need through the shared controls, and connects them: photo changes
 * go to the workflow, scale and shift to the host, and the colour look straight to the engine.
 * Toggles are given their stored state before their slots are connected, so building the panel
 * writes no settings. Both dialogs let events run, so the batch check is made after they close as
 * well.
 */
#include "panels/photo_panel.h"
#include "kiv/base/event_turns.h"
#include "engine/keying_engine.h"
#include "kiv/base/global_storage.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/dialog_settings.h"
#include "panels/panel_rows.h"
#include "window/wrap_in_panel.h"
#include "workflow/photo_workflow.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Asked again at every toggle instead of being remembered, so a change of mode after the panel is
// built still counts.
bool in_remote_mode()
{
    return kiv::global_storage<std::string, bool>::get("in_remote_mode", false);
}

kiv::button_dark* icon_button(const char* icon, const QString& tip)
{
    kiv::button_dark* b = make_panel_icon_button(icon, false, false);
    b->setToolTip(tip);
    return b;
}

// Links the dial and its text field in both directions, so each can reach the other. The pattern
// puts a percent sign after the number, as in "100%". The field has no parent until the caller
// adds it to a layout.
kiv_dial_text* dial_field(kiv_dial* dial, double min, double max)
{
    auto* edit = new kiv_dial_text(min, max, QStringLiteral("%1%"));
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(47);
    edit->dial = dial;
    dial->set_line_edit(edit);
    return edit;
}

// A toggle whose state is stored at every change, except under remote control.
kiv::checkbox* stored_toggle(QWidget& window, QSettings& settings, const QString& text, const QString& tip,
                             const char* key, bool checked)
{
    // The initial state is passed to the constructor, before the connection below, so a state
    // forced by remote control does not overwrite the stored one.
    auto* box = new kiv::checkbox(text, nullptr, checked);
    box->setToolTip(tip);
    // The lambda keeps the key as a bare pointer and the settings by reference: pass a string
    // literal, and settings that outlive the box.
    QObject::connect(box, &QCheckBox::toggled, &window, [&settings, key](bool on) {
        if (!in_remote_mode())
            settings.setValue(QLatin1String(key), on);
    });
    return box;
}

} // namespace

// Fills the shared controls with plain pointers; the widgets get their parents when the finished
// grid is handed to the fold near the end. Runs once per panel, because the placement list is
// appended to and never cleared here.
void photo_panel::build(QVBoxLayout* column)
{
    photo_panel_controls& c = controls_;
    QSettings& settings = settings_;
    kiv::widget_fold* photo_fold = c.photo_fold = add_panel_cell(column, tr("Photo")).fold;

    auto* shift_header = new kiv::label(tr("Shift"));
    shift_header->setAlignment(Qt::AlignCenter);
    shift_header->setFixedWidth(104);
    auto* scale_header = new kiv::label(tr("Scale"));
    photo_fold->get_fold_row_layout()->setSpacing(5);
    photo_fold->insert_into_header_after_stretch(shift_header);
    photo_fold->insert_into_header_after_stretch(scale_header);
    // The headers start hidden, and the host decides about them each time the fold changes state.
    shift_header->hide();
    scale_header->hide();
    c.photo_shift_header = shift_header;
    c.photo_scale_header = scale_header;
    QObject::connect(photo_fold, &kiv::widget_fold::state_changed, &window_,
                     [this](bool open) { host_.show_placement_headers(open); });

    // Columns 0 to 3 hold the file row, 5 to 8 the shift arrows and 9 the dials, with column 4 as
    // a gap of at least 10 pixels. Column 1 takes the spare width, so the path field grows with
    // the panel.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 15, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(4, 10);
    grid->setColumnMinimumWidth(9, 47);
    grid->setRowStretch(4, 1);

    // Row 0: open, path, previous, next; the shift arrows.
    kiv::button_dark* open = icon_button(":/images/icon_open.png",
                                         tr("Load a photo. This is the photo taken with a regular lighting setup."));
    auto* path = new kiv::lineedit(nullptr);
    path->setReadOnly(true);
    path->setFixedHeight(20);
    c.photo_path_edit = path;
    kiv::button_dark* previous = icon_button(":/images/icon_arrow_left.png", tr("Load previous photo (alphabetically)"));
    kiv::button_dark* next = icon_button(":/images/icon_arrow_right.png", tr("Load next photo (alphabetically)"));
    grid->addWidget(open, 0, 0);
    grid->addWidget(path, 0, 1);
    grid->addWidget(previous, 0, 2);
    grid->addWidget(next, 0, 3);
    QObject::connect(open, &QPushButton::clicked, &window_, [this] { open_photo_file(); });
    c.previous_photo_button = previous;
    c.next_photo_button = next;
    QObject::connect(previous, &QPushButton::clicked, &window_,
                     [this] {
                         // A true result means the request was refused because a batch is running,
                         // so the step is skipped.
                         if (!workflow_.refuse_during_batch())
                             workflow_.photo_previous(true, true, true, true);
                     });
    QObject::connect(next, &QPushButton::clicked, &window_, [this] {
        if (!workflow_.refuse_during_batch())
            workflow_.photo_next(true, true, true, true);
    });

    const QString shift_tip = tr("Shift foreground image relative to the background image");
    // Directions are unit steps in Qt's coordinates, where y grows downwards, so up is -1. How far
    // one step moves the photo is left to the host.
    const struct {
        const char* icon;
        QPoint direction;
    } arrows[] = {{":/images/icon_arrow_up.png", {0, -1}},
                  {":/images/icon_arrow_down.png", {0, 1}},
                  {":/images/icon_arrow_left.png", {-1, 0}},
                  {":/images/icon_arrow_right.png", {1, 0}}};
    for (int i = 0; i < 4; ++i) {
        kiv::button_dark* b = icon_button(arrows[i].icon, shift_tip);
        grid->addWidget(b, 0, 5 + i);
        c.photo_placement_controls.push_back(b);
        // Copied out of the array because the array ends with this function, while the slot runs
        // at later clicks.
        const QPoint direction = arrows[i].direction;
        QObject::connect(b, &QPushButton::clicked, &window_, [this, direction] { host_.shift_photo(direction); });
    }

    // Row 1: the read-outs around the fit button.
    auto* readouts = new QHBoxLayout;
    readouts->setContentsMargins(0, 0, 0, 0);
    readouts->setSpacing(0);
    auto* y_label = new kiv::label(QStringLiteral("0"));
    auto* x_label = new kiv::label(QStringLiteral("0"));
    y_label->setAlignment(Qt::AlignCenter);
    x_label->setAlignment(Qt::AlignCenter);
    c.shift_y_readout = y_label;
    c.shift_x_readout = x_label;
    kiv::button_dark* fit = icon_button(":/images/icon_undo_small.png",
                                        tr("Fit the foreground image into the background image"));
    fit->setFixedSize(17, 17);
    // Puts the scale back to 1, then resets the alignment, and only afterwards updates the images,
    // so one update shows both changes.
    QObject::connect(fit, &QPushButton::clicked, &window_, [this] {
        host_.set_photo_scale(1.0f);
        host_.reset_photo_alignment();
        if (engine_.view_mode == 4)
            engine_.update_images();
    });
    readouts->addWidget(y_label, 1);
    readouts->addWidget(fit, 0, Qt::AlignTop);
    readouts->addWidget(x_label, 1);
    // Spans columns 5 to 8, so the read-outs sit right below the four arrows.
    grid->addLayout(readouts, 1, 5, 1, 4, Qt::AlignTop);
    c.photo_placement_controls.insert(c.photo_placement_controls.end(), {y_label, x_label, fit});

    // Rows 2 and 3: the toggles and the colour look.
    const bool remote = in_remote_mode();
    kiv::checkbox* newcomer = stored_toggle(
        window_, settings, tr("Detect Newcomer"),
        tr("Automatically open new images when they appear in the folder of the currently loaded photo.\nAll current "
           "settings will be transferred to the new photo."),
        "detect_newcomer", remote || settings.value(QStringLiteral("detect_newcomer"), false).toBool());
    // Only switching on refreshes the list. A box that starts out checked sends no signal, so
    // nothing is refreshed while the panel is built.
    QObject::connect(newcomer, &QCheckBox::toggled, &window_, [this](bool on) {
        if (on)
            workflow_.refresh_detect_newcomer_list();
    });
    kiv::checkbox* save = stored_toggle(window_, settings, tr("Auto Save"),
                                        tr("Automatically save the composite image before loading a new photo"),
                                        "auto_save", !remote && settings.value(QStringLiteral("auto_save"), false).toBool());
    kiv::checkbox* orientation =
        stored_toggle(window_, settings, tr("Ignore orientation"),
                      tr("Ignore orientation the photo was taken with when loading it."),
                      "ignore_orientation", settings.value(QStringLiteral("ignore_orientation"), false).toBool());
    // Connected after the slot that stores the state, and Qt runs slots in the order of their
    // connection, so outside remote mode the new setting is already stored when the images update.
    QObject::connect(orientation, &QCheckBox::toggled, &window_, [this] {
        if (engine_.view_mode == 4)
            engine_.update_images();
    });
    c.toggle_detect_newcomer = newcomer;
    c.toggle_auto_save = save;
    c.toggle_ignore_orientation = orientation;
    auto* row2 = new QHBoxLayout;
    row2->setContentsMargins(0, 0, 0, 0);
    row2->setSpacing(8);
    row2->addWidget(newcomer);
    row2->addWidget(save);
    row2->addStretch(1);
    grid->addLayout(row2, 2, 0, 1, 9);

    auto* look = new QGridLayout;
    look->setContentsMargins(0, 0, 0, 0);
    look->setSpacing(4);
    look->addWidget(orientation, 0, 0, 1, 5);
    look->addWidget(new kiv::label(tr("LUT:")), 1, 0);
    kiv::button_dark* open_look =
        icon_button(":/images/icon_open.png", tr("Load a lookup table with will be applied to the foreground image"));
    auto* look_path = new kiv::lineedit(nullptr);
    look_path->setReadOnly(true);
    look_path->setFixedHeight(20);
    c.lut_path_edit = look_path;
    kiv::button_dark* remove_look = icon_button(":/images/icon_undo.png", tr("Remove loaded lookup table"));
    c.lut_remove_button = remove_look;
    kiv::button_dark* enabled = make_panel_icon_button(":/images/icon_eye_disabled.png", true, true);
    enabled->set_multicolor_checked_icon(":/images/icon_eye.png", -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    enabled->set_style(false, false, false, true);
    enabled->setToolTip(tr("Enable/Disable loaded lookup table"));
    // The setting holds the opposite of the button: a stored true leaves it unchecked, and a
    // missing entry means the look is enabled.
    enabled->setChecked(!settings.value(QStringLiteral("lut_disabled"), false).toBool());
    // setChecked does not send clicked, so the slot below does not run for the restored state and
    // the engine's flag has to be set by hand.
    engine_.lut_disabled = !enabled->isChecked();
    c.lut_enabled_toggle = enabled;
    look->addWidget(open_look, 1, 1);
    look->addWidget(look_path, 1, 2);
    look->addWidget(remove_look, 1, 3);
    look->addWidget(enabled, 1, 4);
    grid->addLayout(look, 3, 0, 1, 9, Qt::AlignTop | Qt::AlignHCenter);
    QObject::connect(open_look, &QPushButton::clicked, &window_, [this] { open_look_file(); });
    // Clears the path shown, the remembered source and the table in turn. The identity table has
    // to be set before calc_lut_full and the update, or they would still work with the removed
    // look. The toggle keeps its state.
    QObject::connect(remove_look, &QPushButton::clicked, &window_, [this] {
        controls_.lut_path_edit->clear();
        engine_.lut_file = kiv::lut_source();
        engine_.lut.set_identity();
        engine_.calc_lut_full();
        engine_.update_images();
    });
    // Reacts to clicked and not toggled, so it runs for the user and for the click() sent by the
    // strength dial, but not for a state set by code.
    QObject::connect(enabled, &QPushButton::clicked, &window_, [this](bool checked) {
        engine_.lut_disabled = !checked;
        settings_.setValue(QStringLiteral("lut_disabled"), engine_.lut_disabled);
        engine_.update_images();
    });

    // Column 9: the scale and strength dials.
    auto* scale = new kiv_dial(1, 1000, 100, 0.1f, 10000.0f);
    scale->setFixedSize(39, 41);
    scale->setToolTip(tr("Scale foreground image relative to the background image"));
    kiv_dial_text* scale_edit = dial_field(scale, 1, 1000);
    set_dial_raster(scale);
    // The dial reports a percentage and the host takes a factor: 250 becomes 2.5. The host is told
    // in every view mode, while the images are updated only in the one tested here.
    scale->value_changed_hook = [this](float v) {
        host_.set_photo_scale(v / 100.0f);
        if (engine_.view_mode == 4)
            engine_.update_images();
    };
    c.scale_dial = scale;
    auto* scale_box = new QVBoxLayout;
    scale_box->setSpacing(4);
    scale_box->addWidget(scale, 0, Qt::AlignHCenter);
    scale_box->addWidget(scale_edit);
    // Covers rows 0 to 2 beside the file row, the read-outs and the toggles; the strength dial
    // takes row 3, next to the look it controls.
    grid->addLayout(scale_box, 0, 9, 3, 1);
    c.photo_placement_controls.insert(c.photo_placement_controls.end(), {scale, scale_edit});

    auto* strength = new kiv_dial(0, 100, 100);
    strength->setFixedSize(39, 41);
    strength->setToolTip(tr("Adjust lookup table intensity"));
    kiv_dial_text* strength_edit = dial_field(strength, 0, 100);
    set_dial_raster(strength);
    // Turning the strength dial while the look is disabled enables it again. The click flips the
    // button and runs its slot, which clears the engine's flag and stores the setting; writing the
    // flag here alone would leave the button showing the wrong state.
    strength->value_changed_hook = [this](float) {
        if (controls_.lut_enabled_toggle && !controls_.lut_enabled_toggle->isChecked())
            controls_.lut_enabled_toggle->click();
        engine_.update_images();
    };
    c.lut_intensity_dial = strength;
    auto* strength_box = new QVBoxLayout;
    strength_box->setSpacing(4);
    strength_box->addWidget(strength, 0, Qt::AlignHCenter);
    strength_box->addWidget(strength_edit);
    grid->addLayout(strength_box, 3, 9);

    // Workers: the settings dialog's choice (1 to 100), else every hardware thread.
    const int hardware = std::max(1, QThread::idealThreadCount());
    // The custom count is used only while its own switch is on. With the switch on but no number
    // stored, the hardware count goes through the same range check.
    const int cores = settings.value(QStringLiteral("settings_custom_core_count_enabled"), false).toBool()
                          ? sv_dialog_settings::valid_core_count(settings.value(QStringLiteral("settings_custom_core_count"), hardware))
                          : hardware;
    kiv::global_storage<std::string, int>::set("custom_core_count", cores);

    // The placement controls show only over an image background. The fold
    // takes its height from the rows it holds now, so they are counted
    // before they are hidden and have their room when they show.
    photo_fold->set_content_layout(grid);
    for (QWidget* w : c.photo_placement_controls)
        w->hide();
}

// Saves the current result if wanted, asks for a file, loads it and then brings the views and the
// newcomer list up to date. Cancelling the dialog leaves the photo and the stored folder alone,
// though the auto save before it has already been requested.
void photo_panel::open_photo_file()
{
    if (workflow_.refuse_during_batch())
        return;
    // The setting works in reverse here: when it is on, opening the dialog does not trigger the
    // save.
    if (!settings_.value(QStringLiteral("auto_save_only_when_loading"), false).toBool())
        workflow_.auto_save();
    // Both sizes are noted before the load replaces the photo and mask, as the comparison at the
    // end needs the old ones.
    const QSize photo_size(engine_.working_photo().width(), engine_.working_photo().height());
    const QSize mask_size(engine_.mask_file.width, engine_.mask_file.height);
    QString start = settings_.value(QStringLiteral("path_photo"), "audsfuahdbfgauhsdfouhwefuzhfgwer").toString() + "/";
    // A remembered folder that has since been moved or deleted gives way to the Pictures folder.
    if (!QDir(start).exists())
        start = pictures_folder();
    const QString file = ask_image_file(&window_, tr("Open Photo"), start);
    // The companion may have started a folder batch while the dialog was up.
    if (file.isEmpty() || workflow_.refuse_during_batch())
        return;
    const QString folder = QFileInfo(file).absolutePath() + "/";
    workflow_.add_newcomer_path_with_retry(folder, 10);
    // Stored before the load, so the next dialog starts in this folder even if the file turns out
    // to be unreadable.
    settings_.setValue(QStringLiteral("path_photo"), folder);
    // The brush of the photo being left is stored within the load, where
    // what arrives meanwhile waits for it.
    workflow_.load_photo(file, true, true, true, [this] { return workflow_.leave_brush(); });
    workflow_.tell_if_not_loaded(file);
    // A change in either size asks for the views to be refitted; a photo and mask of the same
    // sizes do not ask for it.
    if (QSize(engine_.working_photo().width(), engine_.working_photo().height()) != photo_size ||
        QSize(engine_.mask_file.width, engine_.mask_file.height) != mask_size)
        host_.refit_views_soon();
    // Comes last so that the list is taken with the newly loaded photo in place.
    workflow_.refresh_detect_newcomer_list();
}

// Asks for a lookup table and applies it at once. Cancelling returns before anything is stored or
// loaded, so the present look stays.
void photo_panel::open_look_file()
{
    QString start = settings_.value(QStringLiteral("path_lut"), QString()).toString();
    if (start.isEmpty())
        start = settings_.value(QStringLiteral("photo_path"), pictures_folder()).toString();
    const QString file = QFileDialog::getOpenFileName(&window_, tr("Open Lookup Table"), start + "dummy.file",
                                                      QStringLiteral("LUT Files (*.cube *.3dl *.kivlut)"));
    kiv::let_events_run();
    // A folder batch the companion started while the dialog was up keeps its look.
    if (file.isEmpty() || workflow_.refuse_during_batch())
        return;
    settings_.setValue(QStringLiteral("path_lut"), file);
    // The table must be loaded before the update, which would otherwise draw the images with the
    // previous look.
    engine_.load_lut(file);
    engine_.update_images();
}
