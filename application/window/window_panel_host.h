#pragma once
// The window as the panels' host: the few things a panel asks of the window
// beyond the parts it is given, each done as the window does it itself. It
// holds only the window; its members are defined in
// main_window_panel_host.cpp.
#include "panels/background_panel.h"
#include "panels/mask_panel.h"
#include "panels/navigation_panel.h"
#include "panels/photo_panel.h"

class MainWindow;

class window_panel_host final : public navigation_panel_host,
                                public photo_panel_host,
                                public background_panel_host,
                                public mask_panel_host {
public:
    explicit window_panel_host(MainWindow& window) : window_(window) {}

    // The navigation panel's.
    void zoom(float percent) override;
    void fit_main_view() override;
    void pick_colour() override;

    // The photo panel's.
    void set_photo_scale(float scale) override;
    void shift_photo(QPoint direction) override;
    void reset_photo_alignment() override;
    void show_placement_headers(bool fold_open) override;
    void refit_views_soon() override;

    // The background panel's.
    void background_type_clicked(int type) override;
    bool open_background(const QString& path) override;
    void background_previous() override;
    void background_next() override;

    // The mask panel's, and the tools' of both the mask and the image
    // manipulations panels.
    void end_polygon_editing() override;
    void repaint_views() override;
    bool rotation_auto_corrected() const override;

private:
    MainWindow& window_;
};
