/*
 * Forwards the public calls to one details object, which holds the pick's state and does the
 * sampling; what is decided here is that sizes below 2 become 1 and that aborting without a
 * running pick does nothing.
 */
#include "kiv/widgets/colorpicker.h"
#include "kiv/widgets/colorpicker_details.h"
#include <QWidget>

namespace kiv {

colorpicker::colorpicker(QWidget* widget) : QObject(widget)
{
    details = new colorpicker_details(*this, widget);
}

colorpicker::~colorpicker()
{
    delete details;
}

void colorpicker::pick()
{
    details->start_pick(1);
}

void colorpicker::pick(int size)
{
    details->start_pick(size < 2 ? 1 : size);
}

void colorpicker::show_overlay(bool enabled)
{
    details->overlay_enabled = enabled;
}

void colorpicker::abort_picking()
{
    if (details->picking)
        details->stop_pick();
}

bool colorpicker::is_picking() const
{
    return details->picking;
}

} // namespace kiv
