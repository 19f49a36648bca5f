// What the theme strip's tiles take and do in this window: the background
// and look path fields, and applying a pair to the engine and the background.
#include "kiv/base/profiling_timer.h"
#include "window/main_window.h"
#include <QFileInfo>

void MainWindow::add_theme_cell(QVBoxLayout* column)
{
    themes.current_background = [this] { return background_path_edit ? background_path_edit->text() : QString(); };
    themes.current_look = [this] { return lut_path_edit ? lut_path_edit->text() : QString(); };
    themes.apply = [this](const QString& background, const QString& look) { apply_theme(background, look); };
    themes.build(column);
}

void MainWindow::apply_theme(const QString& background, const QString& look)
{
    kiv::profiling_timer timer("select theme", true);
    const QString current = lut_path_edit ? lut_path_edit->text() : engine().lut_file.path;
    if (!(QFileInfo(look).isFile() && look != current)) {
        // Drop the current look first, so the theme's file is read afresh and
        // a theme whose file is gone leaves no look behind. The full table is
        // not rebuilt for the identity: with the path field empty no look is
        // applied, and a load builds its own.
        if (lut_path_edit)
            lut_path_edit->clear();
        engine().lut_file = kiv::lut_source();
        engine().lut.set_identity();
    }
    engine().load_lut(look);
    timer.lap("");
    load_background(background, true, true);
    timer.lap("");
    // Switched off, the look is switched on by its own toggle, so that the
    // toggle shows it; the click stores the state and refreshes.
    if (lut_enabled_toggle && !lut_enabled_toggle->isChecked())
        lut_enabled_toggle->click();
    else
        engine().update_images();
}
