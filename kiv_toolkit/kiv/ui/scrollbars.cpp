/*
 * Gives scroll bars a thin dark look by pairing a fusion style object with one style sheet per
 * direction.
 */
#include "kiv/ui/scrollbars.h"

#include <QStyle>
#include <QStyleFactory>

namespace kiv {

// The zero-height line controls remove the arrow buttons, and min-height keeps the handle large
// enough to grab in a long document. The 5px radius rounds the ends of the 11px bar.
const char* const scrollbar_style_vertical =
    "QScrollBar:vertical {border:none; background:rgb(47,47,47); width:11px; margin:0px 0px 0px 0px;}"
    "QScrollBar::handle:vertical {border:1px solid black; border-radius:5px; background:rgb(0,0,0);"
    " min-height:20px;}"
    "QScrollBar::add-line:vertical {background:black; height:0px; subcontrol-position:bottom;"
    " subcontrol-origin:margin;}"
    "QScrollBar::sub-line:vertical {background:black; height:0px; subcontrol-position:top;"
    " subcontrol-origin:margin;}";

const char* const scrollbar_style_horizontal =
    "QScrollBar:horizontal {border:none; background:rgb(47,47,47); height:11px; margin:0px 0px 0px 0px;}"
    "QScrollBar::handle:horizontal {border:1px solid black; border-radius:5px; background:rgb(0,0,0);"
    " min-width:20px;}"
    "QScrollBar::add-line:horizontal {background:black; width:0px; subcontrol-position:right;"
    " subcontrol-origin:margin;}"
    "QScrollBar::sub-line:horizontal {background:black; width:0px; subcontrol-position:left;"
    " subcontrol-origin:margin;}";

// Either bar may be null and is then skipped; both share the one style object made by this call.
void style_scrollbar_pair(QObject* owner, QScrollBar* vertical, QScrollBar* horizontal)
{
    // The platform style would ignore parts of the sheet; fusion draws all of it.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"));
    // QWidget::setStyle does not take ownership, so the parent is what deletes the style. Should
    // fusion be unavailable, the bars still get their sheets.
    if (fusion)
        fusion->setParent(owner);
    if (vertical) {
        if (fusion)
            vertical->setStyle(fusion);
        vertical->setStyleSheet(QString::fromLatin1(scrollbar_style_vertical));
    }
    if (horizontal) {
        if (fusion)
            horizontal->setStyle(fusion);
        horizontal->setStyleSheet(QString::fromLatin1(scrollbar_style_horizontal));
    }
}

} // namespace kiv
