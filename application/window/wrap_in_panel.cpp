/*
 * Builds the framed cells that panels sit in: add_panel_cell() makes a fold and a panel, and
 * wrap_in_panel() nests the fold in a bordered inner widget.
 */
#include "window/wrap_in_panel.h"

#include "kiv/widgets/widget_fold.h"
#include <QVBoxLayout>

void wrap_in_panel(kiv::panel* panel, QWidget* content, bool topless)
{
    const QString suffix = topless ? QStringLiteral("_topless") : QString();
    auto* outer = new QVBoxLayout(panel);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* inner = new QWidget(panel);
    inner->setObjectName(QStringLiteral("kiv--panel") + suffix);
    // The selector names the inner widget alone, so the border does not spread to the content's
    // own widgets. Both %1 take the suffix.
    panel->setStyleSheet(QStringLiteral("#kiv--panel%1 {border-style:solid; border-width:3px; "
                                        "border-image:url(:/gui/panel/border%1.png) 3 stretch;}")
                             .arg(suffix));
    auto* inner_layout = new QVBoxLayout(inner);
    inner_layout->setSpacing(0);
    inner_layout->setContentsMargins(3, topless ? 0 : 3, 3, 3);
    inner_layout->addWidget(content, 1);
    outer->addWidget(inner, 1);
}

panel_cell add_panel_cell(QVBoxLayout* column, const QString& title, int width, bool topless, QWidget* owner)
{
    auto* fold = new kiv::widget_fold(title, nullptr, 300, true, nullptr);
    auto* panel = new kiv::panel(owner);
    wrap_in_panel(panel, fold, topless);
    panel->setFixedWidth(width);
    // Without a column the panel stays with its owner, and the caller places it.
    if (column)
        column->addWidget(panel);
    return {panel, fold};
}
