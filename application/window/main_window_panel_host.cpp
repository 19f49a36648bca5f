// What the panels ask of the window (window_panel_host).
#include "kiv/widgets/colorpicker.h"
#include "window/main_window.h"
#include "window/window_panel_host.h"

void window_panel_host::zoom(float percent)
{
    window_.zoom(percent);
}

void window_panel_host::fit_main_view()
{
    window_.fit(true);
}

void window_panel_host::pick_colour()
{
    // The picked colour goes to the companion through the picker's picked
    // signal, which the window follows.
    window_.colour_picker->show_overlay(true);
    if (!window_.colour_picker->is_picking())
        window_.colour_picker->pick(5);
}
