#pragma once
// The navigation panel: the overview of the main view, the brightness around
// the picture, the external view and colour pick buttons and the zoom
// controls, with the read-out that follows every zoom of the main view.
#include "panels/panel_controls.h"
#include <QCoreApplication>
#include <QString>

class QVBoxLayout;
class QWidget;
struct view_members;

// The zoom list's read-out for a horizontal scale s: s x 100 in a field of 4
// with 2 decimals below 10 %, 1 below 100 %, none above, then "%"; a scale
// that is no number reads as 100 %.
QString zoom_readout_text(double scale);

// What the navigation panel asks of the window that shows it.
class navigation_panel_host {
public:
    // The main view's zoom in percent, as the window zooms it.
    virtual void zoom(float percent) = 0;
    // The main view fitted to what it shows.
    virtual void fit_main_view() = 0;
    // A colour pick on screen; the window sends the colour on.
    virtual void pick_colour() = 0;

protected:
    ~navigation_panel_host() = default;
};

class navigation_panel {
    Q_DECLARE_TR_FUNCTIONS(navigation_panel)
public:
    // window: the owner of the panel's connections, repainted after a
    // brightness change; views: the views the panel drives (it makes the
    // navigation view once the main view exists).
    navigation_panel(QWidget& window, view_members& views, navigation_panel_controls& controls,
                     navigation_panel_host& host)
        : window_(window), views_(views), controls_(controls), host_(host)
    {
    }

    // Builds the panel into the column and fills its controls.
    void build(QVBoxLayout* column);

private:
    QWidget& window_;
    view_members& views_;
    navigation_panel_controls& controls_;
    navigation_panel_host& host_;
};
