#pragma once
// The Save panel: where the output goes (the output folder and the stem) and
// what size the saved image has.
#include "panels/panel_controls.h"
#include <QCoreApplication>

class QSettings;
class QVBoxLayout;
class QWidget;
class keying_engine;
class photo_workflow;

class save_panel {
    Q_DECLARE_TR_FUNCTIONS(save_panel)
public:
    // window: the owner of the panel until the column takes it, of its
    // connections, and the parent of its folder dialog.
    save_panel(QWidget& window, keying_engine& engine, photo_workflow& workflow, QSettings& settings,
               save_panel_controls& controls)
        : window_(window), engine_(engine), workflow_(workflow), settings_(settings), controls_(controls)
    {
    }

    // Builds the panel into the column and fills its controls.
    void build(QVBoxLayout* column);
    // The caption of "Keep original size" with the size a save keeps: the
    // background's over an image background, else the photo's.
    void set_output_text(bool image_background);

private:
    void choose_folder();
    // Runs the refresh while the output view is shown.
    void refresh_output_view();

    QWidget& window_;
    keying_engine& engine_;
    photo_workflow& workflow_;
    QSettings& settings_;
    save_panel_controls& controls_;
};
