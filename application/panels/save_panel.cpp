/*
 * Builds the controls that choose a save's folder and size, puts those used outside this class
 * into the shared controls_ record and connects them to the engine. build() comes first:
 * set_output_text() finds its radio through the button group that build() stores. Edits of the
 * size controls end in refresh_output_view(), which updates the engine's images only in view mode
 * 4. A newly chosen folder goes to the workflow and the settings, and then the workflow sets the
 * output file name again.
 */
#include "panels/save_panel.h"
#include "kiv/base/event_turns.h"
#include "engine/keying_engine.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_rows.h"
#include "window/wrap_in_panel.h"
#include "workflow/output_naming.h"
#include "workflow/photo_workflow.h"
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

constexpr kiv::pixel_argb icon_dim = 0xFF818885u;

// The fixed 40 by 20 pixels keep the number fields of rows 7 and 8 aligned. The parent owns the
// field.
kiv::lineedit* small_field(QWidget* parent)
{
    auto* field = new kiv::lineedit(parent);
    field->setFixedSize(40, 20);
    return field;
}

// The right-hand end of a size row (columns 5 to 8): a label, an amount and
// its unit, px (checked at first) or %, the two excluding only each other.
struct amount_row {
    // Kept because build() lists the label among the widgets that depend on a plain background.
    QLabel* label;
    kiv::lineedit* edit;
    kiv::radio* px;
    kiv::radio* percent;
};

// Fills columns 5 to 8 of the given row. The record holds plain pointers and can be copied freely,
// since the panel owns the widgets and the button group.
amount_row add_amount(QGridLayout* grid, int row, const QString& text, QWidget* panel)
{
    amount_row r;
    r.label = new QLabel(text, panel);
    r.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(r.label, row, 5);
    r.edit = small_field(panel);
    grid->addWidget(r.edit, row, 6);
    r.px = new kiv::radio(save_panel::tr("px"), panel);
    r.percent = new kiv::radio(save_panel::tr("%"), panel);
    grid->addWidget(r.px, row, 7);
    grid->addWidget(r.percent, row, 8);
    // The group ties px and % together and keeps them apart from the other row's pair and from the
    // four size modes, which all have the same parent. Without it, choosing a unit could uncheck a
    // mode.
    auto* units = new QButtonGroup(panel);
    units->addButton(r.px);
    units->addButton(r.percent);
    r.px->setChecked(true);
    return r;
}

} // namespace

void save_panel::refresh_output_view()
{
    // The size fields call this on every change of their text, so the test spares an update per
    // keystroke while another view is shown.
    if (engine_.view_mode == 4)
        engine_.update_images();
}

// Lays the controls out in grid columns 0 to 8 and connects them last, so the starting values set
// on the way trigger no refresh. Call it once: a second run would add its widgets to
// plain_background_widgets again.
void save_panel::build(QVBoxLayout* column)
{
    save_panel_controls& c = controls_;
    const panel_cell cell = add_panel_cell(column, tr("Save"), 410, /*topless=*/false, &window_);
    kiv::panel* panel = cell.panel;
    kiv::widget_fold* fold = cell.fold;
    panel->setObjectName("save_panel");
    fold->setObjectName("fold_save");
    c.save_fold = fold;

    auto* grid = new QGridLayout();
    grid->setContentsMargins(10, 0, 15, 10);
    // Column 4, which holds the Fit/Fill box, takes the spare width and so pushes the amounts in
    // columns 5 to 8 to the right edge.
    grid->setColumnStretch(4, 1);
    grid->setHorizontalSpacing(4);

    // Row 0: the output folder and the stem.
    kiv::button_dark* folder_button = make_panel_icon_button(":/images/icon_open.png", false, false);
    folder_button->set_style(true, true, true, true);
    folder_button->setToolTip(
        tr("Select image output directory. All processed images will be saved into this folder."));
    grid->addWidget(folder_button, 0, 0);
    auto* stem = new kiv::lineedit(panel);
    // Starts as the save folder. The field is read-only, so typing cannot make it differ from the
    // folder the workflow uses.
    stem->setText(workflow_.save_folder);
    stem->setReadOnly(true);
    stem->setFixedHeight(22);
    c.output_name_edit = stem;
    grid->addWidget(stem, 0, 1, 1, 8);

    // Rows 1 and 4 hold no widgets; their minimum heights of 5 and 7 pixels only separate the
    // blocks.
    grid->setRowMinimumHeight(1, 5);
    auto* title = new QLabel(tr("Output Size"), panel);
    title->setStyleSheet("font-size:16px;");
    grid->addWidget(title, 2, 0, 1, 8);

    // set_output_text() finds this radio by its translated text, so the caption must go on
    // starting with the same tr() string.
    auto* keep_original = new kiv::radio(tr("Keep original size"), panel);
    keep_original->setToolTip(tr("Save the result in the size of the loaded foreground photo (background mode "
                                 "black, white or transparent) or in the size of the background photo"));
    grid->addWidget(keep_original, 3, 0, 1, 9);
    grid->setRowMinimumHeight(4, 7);

    auto* relative = new QLabel(tr("Subject size relative options:"), panel);
    relative->setStyleSheet("font-weight:bold;");
    grid->addWidget(relative, 5, 0, 1, 8);
    auto* box_button = new kiv::button_dark(QString(), panel);
    box_button->set_icon(":/images/auswahl.png", -1, -1, 0xFF64D2D2u, icon_dim);
    box_button->setCheckable(true);
    box_button->setToolTip(
        tr("Show the subjects bounding box as a turquoise rectangle which snaps to the first pixel which is not "
           "fully transparent.\nWhen the background mode is set to black, white or transparent, this area is "
           "significant for all Output Size modes but the first."));
    box_button->setFixedSize(23, 22);
    grid->addWidget(box_button, 5, 8, Qt::AlignRight);
    c.show_subject_box_button = box_button;

    auto* crop_box = new kiv::checkbox(
        tr("Use Shrink Mask rectangle instead of automatic\nbounding box to determine subject size"), panel);
    grid->addWidget(crop_box, 6, 1, 1, 8);
    c.use_crop_as_subject_box = crop_box;

    // Row 7: a fixed size.
    auto* fixed = new kiv::radio(tr("X:"), panel);
    fixed->setToolTip(tr("Save the image in a specific size.\nWhen the background mode is black, white or "
                         "transparent, you can add some space around the cropped subject.\nThe bounding box of "
                         "the subject can be displayed by the turquoise rectangle button."));
    grid->addWidget(fixed, 7, 0);
    c.size_x_edit = small_field(panel);
    grid->addWidget(c.size_x_edit, 7, 1);
    grid->addWidget(new QLabel(tr("Y:"), panel), 7, 2);
    c.size_y_edit = small_field(panel);
    grid->addWidget(c.size_y_edit, 7, 3);
    auto* fit_fill = new kiv::combobox(false, panel);
    // The item data equals the index: 0 is Fit, 1 is Fill. The second tr() argument is part of the
    // translation lookup, so changing it loses the existing translations.
    fit_fill->addItem(tr("Fit", "Mode in Save panel"), 0);
    fit_fill->addItem(tr("Fill", "Mode in Save panel"), 1);
    fit_fill->setCurrentIndex(1);
    fit_fill->setMaxVisibleItems(5);
    fit_fill->setFixedHeight(20);
    fit_fill->setToolTip(tr("Select scaling mode.\nFit: Keep aspect ratio of the subjects bounding box and fit it "
                            "into the specified size as large as possible.\nFill: Same as Fit and fill the canvas "
                            "with the background color to the specified size."));
    grid->addWidget(fit_fill, 7, 4);
    c.fit_fill_combo = fit_fill;
    const amount_row padding = add_amount(grid, 7, tr("incl. padding:"), panel);
    c.padding_edit = padding.edit;
    c.padding_px_button = padding.px;
    c.padding_percent_button = padding.percent;

    // Row 8: the subject's size plus a margin.
    auto* keep_subject = new kiv::radio(tr("Keep size of subject"), panel);
    keep_subject->setToolTip(tr("Crop the resulting image to the first pixel which is not fully transparent and "
                                "add a margin around the subject if needed.\nThe bounding box of the subject can be "
                                "displayed by the turquoise rectangle button."));
    grid->addWidget(keep_subject, 8, 0, 1, 5, Qt::AlignLeft);
    const amount_row margin = add_amount(grid, 8, tr("plus margin:"), panel);
    c.margin_edit = margin.edit;
    c.margin_px_button = margin.px;
    c.margin_percent_button = margin.percent;

    auto* center = new kiv::radio(tr("Keep size, only center subject"), panel);
    center->setToolTip(tr("Crop the subject and center it in a canvas which has the size of the original "
                          "image.\nThe bounding box of the subject can be displayed by the turquoise rectangle "
                          "button."));
    grid->addWidget(center, 9, 0, 1, 9, Qt::AlignLeft);

    // The four modes exclude each other; the engine reads the checked one.
    auto* modes = new QButtonGroup(panel);
    // The buttons get no ids of their own, so tell the modes apart by the radios stored below, not
    // by a number from the group.
    for (kiv::radio* mode : {keep_original, fixed, keep_subject, center})
        modes->addButton(mode);
    c.size_mode_buttons = modes;
    c.keep_original_size_radio = keep_original;
    c.fixed_size_radio = fixed;
    c.keep_subject_radio = keep_subject;
    c.center_subject_radio = center;

    // setChecked() emits no clicked signal, so choosing the first mode here would cause no refresh
    // even if the slots were already connected.
    keep_original->setChecked(true);

    // Shown for a plain background, hidden for a background image.
    const std::vector<QWidget*> plain = {keep_subject, margin.px,    margin.percent, padding.px,   padding.percent, center,
                                         margin.edit,  padding.edit, padding.label,  margin.label, fit_fill};
    // Inserted, not assigned, so widgets already in the list stay. keep_original and fixed are
    // left out because they also apply over a background image.
    c.plain_background_widgets.insert(c.plain_background_widgets.begin(), plain.begin(), plain.end());

    workflow_.set_output_filename();
    // The empty row 10 takes the spare height and keeps the rows above it together at the top.
    grid->setRowStretch(10, 1);
    fold->set_content_layout(grid);

    // Slots.
    QObject::connect(folder_button, &QPushButton::clicked, &window_, [this] { choose_folder(); });
    // clicked comes from the user, not from setChecked(), so code that switches a mode or unit has
    // to refresh by itself. textChanged below also fires when code sets a field.
    for (kiv::radio* button :
         {keep_original, fixed, keep_subject, center, padding.px, padding.percent, margin.px, margin.percent})
        QObject::connect(button, &QAbstractButton::clicked, &window_, [this] { refresh_output_view(); });
    for (QLineEdit* field : {c.size_x_edit, c.size_y_edit, c.padding_edit, c.margin_edit})
        QObject::connect(field, &QLineEdit::textChanged, &window_, [this] { refresh_output_view(); });
    QObject::connect(fit_fill, &QComboBox::currentTextChanged, &window_, [this] { refresh_output_view(); });
    // Unlike the size controls, this acts in every view mode, since it does not go through
    // refresh_output_view().
    QObject::connect(box_button, &QPushButton::clicked, &window_, [this] { engine_.reset_subject_box(); });
    QObject::connect(crop_box, &QCheckBox::clicked, &window_, [this](bool checked) {
        // Of the size controls, this is the only one whose state this class writes to the
        // settings.
        settings_.setValue("cb_output_shrink_rect_as_subject_size", checked);
        refresh_output_view();
    });
}

void save_panel::choose_folder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Tries the last save folder, then the photo path, then Pictures. The photo path counts only
    // if path_save was never stored: a stored folder that has since been deleted leads straight to
    // Pictures.
    QString start = settings_.value("path_save", settings_.value("photo_path", pictures)).toString();
    if (!QFileInfo(start).isDir())
        start = pictures;
    // The folder followed by "/", with no name proposed: a folder chooser
    // takes a proposed name (or the last part of a folder that does not
    // exist) for the answer and refuses it as a missing folder.
    const QString chosen = QFileDialog::getExistingDirectory(&window_, tr("choose directory to save images to"),
                                                             start + "/", QFileDialog::ShowDirsOnly);
    // Stays ahead of the batch check, so that a batch started by an event handled here is still
    // noticed.
    kiv::let_events_run();
    // A folder batch the companion started while the dialog was up keeps its folder.
    if (chosen.isEmpty() || workflow_.refuse_during_batch())
        return;
    // The folder is kept with a closing "/": "D:/out" becomes "D:/out/", while the root "D:/"
    // stays as it is.
    workflow_.save_folder = chosen.endsWith('/') ? chosen : chosen + "/";
    settings_.setValue("path_save", workflow_.save_folder);
    workflow_.set_output_filename();
}

void save_panel::set_output_text(bool image_background)
{
    // Before build() has stored the group there is no caption to set, and the call does nothing.
    if (!controls_.size_mode_buttons)
        return;
    const QString plain = tr("Keep original size");
    QAbstractButton* target = nullptr;
    // Compares only the start, because an earlier call may have added a size to the caption. The
    // last match wins, so no other mode's translation may begin with this text.
    for (QAbstractButton* button : controls_.size_mode_buttons->buttons())
        if (button->text().startsWith(plain))
            target = button;
    if (!target)
        return;
    const keying_engine& engine = engine_;
    // Without a photo the caption shows no size, even if a background is loaded.
    if (!engine.photo) {
        target->setText(plain);
        return;
    }
    // Image mode without a loaded background falls back to the photo. With a 6000 by 4000 photo
    // and a 1920 by 1080 background, the caption gets 1920 and 1080 in image mode, else 6000 and
    // 4000.
    const bool background_image = image_background && engine.background;
    const int width = background_image ? engine.background.width() : engine.working_photo().width();
    const int height = background_image ? engine.background.height() : engine.working_photo().height();
    target->setText(keep_original_size_caption(width, height));
}
