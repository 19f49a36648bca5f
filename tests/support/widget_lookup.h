// Finding a window's own controls the way a person tells them apart: by the
// tooltip they show.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace kiv_test {

// The first button below `root` whose tooltip is `tooltip`; null when none is.
inline QAbstractButton* button_with_tooltip(QWidget& root, const QString& tooltip)
{
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
        if (b->toolTip() == tooltip)
            return b;
    return nullptr;
}

// The first button below `root` whose tooltip begins with `start`.
inline QAbstractButton* button_whose_tooltip_starts(QWidget& root, const QString& start)
{
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
        if (b->toolTip().startsWith(start))
            return b;
    return nullptr;
}

} // namespace kiv_test
