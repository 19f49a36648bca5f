// Loading the background and stepping through the pictures of its folder.
#include "kiv/base/profiling_timer.h"
#include "kiv/ui/display_profile.h"
#include "kiv/widgets/fader.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include "window/background_fit.h"
#include "workflow/folder_listing.h"
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <cmath>

background_fit fit_photo_to_background(int pw, int ph, int bw, int bh)
{
    background_fit fit;
    if (pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0)
        return fit;
    const float fpw = static_cast<float>(pw), fph = static_cast<float>(ph);
    const float fbw = static_cast<float>(bw), fbh = static_cast<float>(bh);
    const float r = fbw / fpw;
    if (fph / fbh > fpw / fbw) {
        fit.scale = (fpw / fbw) * (1.0f / (fph / fbh));
        fit.shift = QPoint(static_cast<int>(r * fpw * fit.scale * -0.5f + static_cast<float>(bw / 2)), 0);
    } else {
        fit.shift = QPoint(0, static_cast<int>(r * fph * -0.5f + static_cast<float>(bh / 2)));
    }
    return fit;
}

namespace {

// Decodes a background upright, in 32 bits, with its transform to the
// display; false (and `out` untouched) when the file holds no picture.
bool decode_background(const QString& path, keying_members::image_photo& out)
{
    keying_members::image_photo img;
    if (!img.load(path, false, false, true) || !img)
        return false;
    img.convert_to_32_bits();
    if (!img || img.bytes_per_pixel() != 4)
        return false;
    cmsHPROFILE display = kiv::monitor_profile_helper::get_primary_display_profile();
    if (!display)
        display = cmsCreate_sRGBProfile();
    img.create_transform(display);
    cmsCloseProfile(display);
    out = std::move(img);
    return true;
}

void refused(MainWindow& w, const QString& path)
{
    // The strip's line names the file; its folder is in the whole text.
    w.report_problem(QMessageBox::Warning, MainWindow::tr("Background"),
                     MainWindow::tr("The picture could not be read as a background:\n%1").arg(path),
                     MainWindow::tr("\"%1\" could not be read as a background.").arg(QFileInfo(path).fileName()));
}

// Makes the file the background with its copies in display colours; a file
// that cannot be decoded leaves the current background and says so.
bool take_background(MainWindow& w, const QString& path)
{
    keying_members::image_photo decoded;
    if (!decode_background(path, decoded)) {
        refused(w, path);
        return false;
    }
    w.engine().background = std::move(decoded);
    w.engine().background_work = w.engine().background;
    w.engine().background_work.apply_icc_profile(w.engine().background.get_icc_profile_transform());
    w.engine().background_view = w.engine().background_work.to_crossbreed();
    return true;
}

void set_blur_to_zero(MainWindow& w)
{
    if (auto* fader = dynamic_cast<kiv::fader*>(w.background_blur_fader))
        fader->set_value(0, true);
    else if (w.background_blur_fader)
        w.background_blur_fader->setValue(0);
}


} // namespace

void MainWindow::load_background(const QString& path, bool refresh, bool fit_photo)
{
    if (path.isEmpty())
        return;
    kiv::profiling_timer timer("load_background", true);
    settings.setValue(QStringLiteral("settings_file_last_background"), path);
    set_blur_to_zero(*this);
    if (engine().view_mode <= 2) {
        engine().view_mode = 3;
        on_view_mode_changed(engine().view_mode);
        if (refresh)
            engine().update_images();
        refit_external_view();
        update();
    }
    settings.setValue(QStringLiteral("path_background"), QFileInfo(path).absolutePath() + "/");

    const bool same = background_path_edit && background_path_edit->text() == path;
    if (!same) {
        // Decoded aside, so that a file that cannot be read leaves the
        // current background as it was.
        if (!take_background(*this, path))
            return;
    }
    if (background_path_edit)
        background_path_edit->setText(path);
    engine().background_changed = true;
    background_listing.clear();

    if (fit_photo && engine().working_photo()) {
        const background_fit fit =
            fit_photo_to_background(engine().working_photo().width(), engine().working_photo().height(), engine().background.width(), engine().background.height());
        QPoint shift = fit.shift;
        if (fit.scale != 1.0f) {
            set_photo_scale(fit.scale);
            const float s = main_item ? main_item->photo_scale : fit.scale;
            const float r = static_cast<float>(engine().background.width()) / static_cast<float>(engine().working_photo().width());
            shift = QPoint(static_cast<int>(r * static_cast<float>(engine().working_photo().width()) * s * -0.5f +
                                            static_cast<float>(engine().background.width() / 2)),
                           0);
        } else {
            set_photo_scale(1.0f);
        }
        set_photo_shift(shift);
        if (shift_x_readout)
            shift_x_readout->setText(QString::number(shift.x()));
        if (shift_y_readout)
            shift_y_readout->setText(QString::number(shift.y()));
    }
    for (scene_image* item : {main_item, external_item})
        if (item)
            item->painted_shift = item->photo_shift;
    if (background_type_buttons[3])
        background_type_buttons[3]->show();
    // The composite over a picture it did not show at this size (another
    // size, or the view came from the photo's pixels): the size rule of the
    // scene rectangle could show it smaller than "Fit", so it is fitted, as
    // stepping to a picture of another size does.
    if (engine().view_mode == 3 && main_view && main_view->background_type == 3 &&
        main_view->sceneRect() != QRectF(0, 0, engine().background_work.width(), engine().background_work.height()))
        post_click(navigation_fit_button);
}

void MainWindow::background_next()
{
    background_next_or_prev(false);
}

void MainWindow::background_previous()
{
    background_next_or_prev(true);
}

void MainWindow::background_next_or_prev(bool previous)
{
    const QString current = background_path_edit ? background_path_edit->text() : QString();
    if (current.isEmpty())
        return;
    settings.setValue(QStringLiteral("settings_file_last_background"), current);
    set_blur_to_zero(*this);
    const std::set<QString> files = photo_folder_listing(current.left(current.lastIndexOf('/') + 1));
    background_listing.insert(files.begin(), files.end());
    const QString chosen = listing_neighbour(background_listing, current, previous);
    if (chosen.isEmpty())
        return;

    const int old_width = engine().background_work.width();
    const int old_height = engine().background_work.height();
    if (!take_background(*this, chosen))
        return;
    engine().background_changed = true;
    if (background_path_edit)
        background_path_edit->setText(chosen);
    if (main_view) {
        main_view->background_type = 3;
        main_view->update();
    }
    if (external_view)
        external_view->fit();
    if (engine().background_work.width() != old_width || engine().background_work.height() != old_height)
        QTimer::singleShot(0, this, [this] {
            if (navigation_fit_button)
                navigation_fit_button->click();
        });
}
