/*
 * Checks the style hints that proxy_style fixes itself, those it passes on to its base style, and
 * the tooltip times. Until a time is set, the platform's value applies.
 */
#include "kiv/ui/proxy_style.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

TEST(ProxyStyle, HintsAndTooltipTiming)
{
    // Both times are read before setStyle replaces the application's style, as they are the
    // reference for the new one.
    const int platform_delay = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    const int platform_cooldown = QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay);

    auto* style = new kiv::proxy_style;
    EXPECT_EQ(style->styleHint(QStyle::SH_ComboBox_Popup), 0);
    EXPECT_EQ(style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay), platform_delay);
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), platform_cooldown);
    for (QStyle::StyleHint other : {QStyle::SH_Table_GridLineColor, QStyle::SH_ScrollBar_MiddleClickAbsolutePosition,
                                    QStyle::SH_DialogButtonLayout})
        EXPECT_EQ(style->styleHint(other), style->baseStyle()->styleHint(other)) << other;

    // The application takes ownership of the style here, so the test must not delete it. The
    // pointer stays usable for the setters below.
    QApplication::setStyle(style);
    style->set_tooltip_delay(2000);
    style->set_tooltip_cooldown(150);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), 150);
}

} // namespace
