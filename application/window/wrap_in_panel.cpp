#include "window/wrap_in_panel.h"

#include <QVBoxLayout>

void wrap_in_panel(kiv::panel* panel, QWidget* content, bool topless)
{
    const QString suffix = topless ? QStringLiteral("_topless") : QString();
    auto* outer = new QVBoxLayout(panel);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* inner = new QWidget(panel);
    inner->setObjectName(QStringLiteral("kiv--panel") + suffix);
    panel->setStyleSheet(QStringLiteral("#kiv--panel%1 {border-style:solid; border-width:3px; "
                                        "border-image:url(:/gui/panel/border%1.png) 3 stretch;}")
                             .arg(suffix));
    auto* inner_layout = new QVBoxLayout(inner);
    inner_layout->setSpacing(0);
    inner_layout->setContentsMargins(3, topless ? 0 : 3, 3, 3);
    inner_layout->addWidget(content, 1);
    outer->addWidget(inner, 1);
}
