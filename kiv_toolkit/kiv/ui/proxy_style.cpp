/*
 * Answers four style hints itself and passes the others to the base style.
 */
#include "kiv/ui/proxy_style.h"

#include <QApplication>

namespace kiv {

// The delays start as the values of the style in use at construction, so until a setter is called
// the tooltip timing stays as it was.
proxy_style::proxy_style()
    : QProxyStyle()
    , tooltip_delay(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay))
    , tooltip_cooldown(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay))
{
}

int proxy_style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* return_data) const
{
    switch (hint) {
    case QStyle::SH_ComboBox_Popup: return 0;
    case QStyle::SH_Slider_AbsoluteSetButtons: return Qt::LeftButton;
    case QStyle::SH_ToolTip_WakeUpDelay: return tooltip_delay;
    case QStyle::SH_ToolTip_FallAsleepDelay: return tooltip_cooldown;
    default: return QProxyStyle::styleHint(hint, option, widget, return_data);
    }
}

// Takes effect the next time the hint is asked for; the value is in milliseconds.
void proxy_style::set_tooltip_delay(int delay)
{
    tooltip_delay = delay;
}

void proxy_style::set_tooltip_cooldown(int delay)
{
    tooltip_cooldown = delay;
}

} // namespace kiv
