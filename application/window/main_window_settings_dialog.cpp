// The settings button's action.
#include "kiv/base/global_storage.h"
#include "kiv/image/image_freeimage.h"
#include "kiv/ui/language.h"
#include "panels/dialog_settings.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/settings_numbers.h"
#include <QApplication>
#include <QDesktopWidget>
#include <QScreen>
#include <thread>

void MainWindow::open_settings_dialog()
{
    sv_dialog_settings dialog(this, settings, workflow().recent);
    const QRect outer = geometry();
    QRect placed = dialog.geometry();
    placed.moveLeft((outer.left() + outer.right()) / 2 - (placed.right() - placed.left()) / 2);
    placed.moveTop((outer.top() + outer.bottom()) / 2 - (placed.bottom() - placed.top()) / 2);
    if (QApplication::desktop()->availableGeometry(this).contains(placed))
        dialog.setGeometry(placed);
    // The companion may start a folder batch while the dialog is up: the
    // batch reads the output settings for every photo and makes all of them
    // with the settings it was accepted with, so "Ok" is refused until it
    // has ended.
    dialog.refused = [this] { return workflow().refuse_during_batch(); };

    const QString language = kiv::get_language_suffix("lang");
    dialog.exec();

    // Applied whether the dialog was confirmed or not: the store decides.
    // Not in the middle of a batch, whose photos keep what they began with.
    if (!workflow().put_off_during_stretch([this, language] { apply_stored_settings(language); }, false))
        apply_stored_settings(language);
}

void MainWindow::apply_stored_settings(const QString& language)
{
    const int hardware = std::max(1, int(std::thread::hardware_concurrency()));
    const int workers = settings.value("settings_custom_core_count_enabled", false).toBool()
                            ? sv_dialog_settings::valid_core_count(settings.value("settings_custom_core_count", hardware))
                            : hardware;
    kiv::global_storage<std::string, int>::set("custom_core_count", workers);

    // The transparency grid's colours and size may have changed.
    if (main_view)
        main_view->init_background();
    repaint_views();

    const QString profile = settings.value("d50_fallback_profile", "srgb").toString();
    if (profile == "srgb")
        kiv::image_freeimage::non_d50_profile_fallback = 0;
    else if (profile == "adobe")
        kiv::image_freeimage::non_d50_profile_fallback = 1;

    // "Quit now" leaves as every other way out does: through the close, with
    // its questions; a close the person called off keeps the new settings.
    if (kiv::ask_for_application_restart_if_language_changed(this, language, [this] { close(); }) && !isVisible())
        return;

    workflow().set_output_filename();
    engine().update_images();
    workflow().recent.budget = stored_images_budget(settings);
}
