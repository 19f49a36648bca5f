// "Reset all values": unloads the photo, background and look and returns the
// window to its starting state; and the photo's placement on the background.
#include "kiv/ui/message_box.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/dial.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "workflow/brush_write.h"
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

// Removes the folder's regular, visible ".brush" files (never a symbolic
// link's target); returns the names that could not be removed.
QStringList remove_brush_files(const QString& folder)
{
    QStringList kept;
    // Visible regular files only: no hidden files, no folders, and never
    // what a symbolic link points to.
    const QFileInfoList listed = QDir(folder).entryInfoList({QStringLiteral("*.brush")},
                                                            QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (int i = listed.size() - 1; i >= 0; --i) {
        const QFileInfo& info = listed.at(i);
        if (info.isSymLink() || !info.isFile() || info.isHidden() ||
            !info.fileName().endsWith(QLatin1String(".brush")) ||
            !has_png_signature(info.filePath())) // a brush file is a PNG; any other was not written here
            continue;
        if (!QFile::remove(info.filePath()))
            kept << info.fileName();
    }
    return kept;
}

} // namespace

void MainWindow::reset_photo_alignment()
{
    const auto show_shift = [this](QPoint shift) {
        set_photo_shift(shift);
        if (shift_x_readout)
            shift_x_readout->setText(QString::number(shift.x()));
        if (shift_y_readout)
            shift_y_readout->setText(QString::number(shift.y()));
    };
    show_shift(QPoint(0, 0));
    update_photo_offset();
    if (engine().working_photo().width() > 0 && engine().working_photo().height() > 0 && engine().background_work.width() > 0 &&
        engine().background_work.height() > 0) {
        const float pw = float(engine().working_photo().width()), ph = float(engine().working_photo().height());
        const float bw = float(engine().background_work.width()), bh = float(engine().background_work.height());
        const float s = bw / pw;
        if (ph / bh > pw / bw) {
            const float scale = (pw / bw) * (1.0f / (ph / bh));
            set_photo_scale(scale);
            show_shift(QPoint(int(s * (pw * scale) * -0.5f + float(engine().background_work.width() / 2)), 0));
        } else {
            set_photo_scale(1.0f);
            show_shift(QPoint(0, int(s * ph * -0.5f + float(engine().background_work.height() / 2))));
        }
    }
    update_photo_offset();
    refit_external_view();
    update();
}

void MainWindow::reset_all_values()
{
    // Pressed while other work runs: after it. The reset with its question
    // is one stretch: a photo the companion or the watched folder brought
    // while "Delete all brush files?" is up would be the one reset, and its
    // folder's brush files removed in place of those the question named.
    if (workflow().refuse_during_batch() || workflow().put_off_during_stretch([this] { reset_all_values(); }))
        return;
    const photo_workflow::stretch_scope stretch(workflow());
    if (main_view)
        main_view->background_type = 0;
    if (scale_dial)
        scale_dial->setValue_float(100.0f);
    reset_photo_alignment();

    engine().photo = image_photo();
    engine().set_working_photo(image_photo());
    engine().mask_photo = image_photo();
    engine().background_work = image_photo();
    engine().background = image_photo();
    engine().preview = image_qt();
    engine().background_view = image_qt();
    engine().external_image = image_qt();
    engine().external_background = image_qt();
    for (image_w8* layer : {&engine().mask_file, &engine().key_mask, &engine().brush_layer, &engine().stain_mask, &engine().polygon_layer})
        *layer = image_w8();

    engine().view_mode = 0;
    on_view_mode_changed(0);
    if (lut_remove_button)
        lut_remove_button->click();
    if (photo_path_edit)
        photo_path_edit->clear();
    if (background_path_edit)
        background_path_edit->clear();
    if (toggle_detect_newcomer)
        toggle_detect_newcomer->setChecked(false);

    if (background_image_button)
        background_image_button->hide();
    if (main_view)
        main_view->background_type = 0;
    for (QWidget* control : photo_placement_controls)
        if (control)
            control->hide();

    // The answer acts on the folder the question names.
    const QString folder = workflow().photo_folder;
    if (!folder.isEmpty()) {
        // Deleting is the one step that cannot be undone: No is the default.
        const auto answer = kiv::message_box::question(
            nullptr, tr("Delete all brush files?"),
            tr("Moravel saves drawn brushes and some other information in files ending with .brush.\n"
               "Do you want to remove all .brush files in \"%1\"?")
                .arg(folder),
            kiv::message_box::StandardButtons(kiv::message_box::Yes | kiv::message_box::No),
            kiv::message_box::No);
        if (answer == kiv::message_box::Yes) {
            const QStringList kept = remove_brush_files(folder);
            if (!kept.isEmpty())
                kiv::message_box::warning(nullptr, tr("Delete all brush files?"),
                                          tr("These brush files could not be removed:\n%1")
                                              .arg(kept.join(QLatin1Char('\n'))));
        }
    }

    if (bw_point_widget) {
        kiv::black_white_point_optimizer& o = *bw_point_widget;
        o.disable_notifier();
        o.reset_knots();
        o.set_value_black_manual(0);
        o.set_value_white_manual(1);
        o.set_value_black(0);
        o.set_value_white(1);
        o.set_value_midrange(0.5f);
        o.update_value_midrange_by_value();
        o.enable_notifier();
    }
    recompute_key_histogram();

    engine().crop_rect = crop_rectangle{0, 0, double(engine().working_photo().width()), double(engine().working_photo().height())};
    workflow().saved_crop_rect = engine().crop_rect;
    engine().subject_box = QRect(0, 0, engine().working_photo().width(), engine().working_photo().height());

    if (tool_group)
        for (QAbstractButton* tool : tool_group->buttons())
            tool->setChecked(false);
    if (highlight_markings_button)
        highlight_markings_button->setChecked(true);
    if (highlight_alpha_button)
        highlight_alpha_button->setChecked(false);

    refit_external_view();
    // The zoom read-out shows no zoom of a photo that is gone, as before the first one.
    if (zoom_readout_hook)
        zoom_readout_hook();
    update();
}
