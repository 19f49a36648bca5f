#pragma once
// The photo panel: opening and stepping photos, the photo's placement over an
// image background (shift arrows, scale dial, fit), the three toggles and the
// colour look (open, remove, on/off, strength).
#include "panels/panel_controls.h"
#include <QCoreApplication>

class QPoint;
class QSettings;
class QVBoxLayout;
class QWidget;
class keying_engine;
class photo_workflow;

// What the photo panel asks of the window that places the photo on the
// background and shows it.
class photo_panel_host {
public:
    // The photo's scale over an image background (1: the background's width),
    // keeping the photo's centre.
    virtual void set_photo_scale(float scale) = 0;
    // One shift arrow's click: the photo moved by the click's step (the keys
    // held choose it) in the direction.
    virtual void shift_photo(QPoint direction) = 0;
    // The photo centred on the background image, or back to the origin.
    virtual void reset_photo_alignment() = 0;
    // The fold opened or closed: the "Shift" and "Scale" labels show while it
    // is open over an image background.
    virtual void show_placement_headers(bool fold_open) = 0;
    // The views fitted again on the next turn of the event loop, as after a
    // photo of another size.
    virtual void refit_views_soon() = 0;

protected:
    ~photo_panel_host() = default;
};

class photo_panel {
    Q_DECLARE_TR_FUNCTIONS(photo_panel)
public:
    // window: the owner of the panel's connections and the parent of its
    // file dialogs.
    photo_panel(QWidget& window, keying_engine& engine, photo_workflow& workflow, QSettings& settings,
                photo_panel_controls& controls, photo_panel_host& host)
        : window_(window), engine_(engine), workflow_(workflow), settings_(settings), controls_(controls), host_(host)
    {
    }

    // Builds the panel into the column and fills its controls; sets the
    // pixel work's worker count from the settings.
    void build(QVBoxLayout* column);

private:
    void open_photo_file();
    void open_look_file();

    QWidget& window_;
    keying_engine& engine_;
    photo_workflow& workflow_;
    QSettings& settings_;
    photo_panel_controls& controls_;
    photo_panel_host& host_;
};
