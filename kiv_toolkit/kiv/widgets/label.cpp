/*
 * Two QLabel variants: one lets a function take over its painting, the other reports left presses
 * and underlines itself under the mouse. The clickable one switches looks by replacing its whole
 * style sheet on enter and leave.
 */
#include "kiv/widgets/label.h"

#include "kiv/widgets/paint_guard.h"

#include <QMouseEvent>
#include <QPainter>

namespace kiv {

label::label(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setStyleSheet("QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
}

label::~label() = default;

void label::paintEvent(QPaintEvent* event)
{
    if (!paint_hook) {
        QLabel::paintEvent(event);
        return;
    }
    // Made only on the hook path, because QLabel::paintEvent() opens its own painter and a widget
    // takes one at a time.
    QPainter painter(this);
    paint_guarded("label::paintEvent", [&] { paint_hook(painter); });
}

clickable_label::clickable_label(const QString& text, bool clickable, QWidget* parent)
    : QLabel(text, parent), clickable_(clickable)
{
    if (clickable_) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    apply_style(false);
}

clickable_label::~clickable_label() = default;

void clickable_label::apply_style(bool hovered)
{
    // Replaces the earlier sheet completely, so the tooltip rule must be repeated here.
    setStyleSheet(QStringLiteral("QLabel { text-decoration: %1; }QToolTip { border:1px solid rgb(99,99,99);"
                                 "background-image:none;background-color:rgb(47,47,47); }")
                      .arg(hovered ? QStringLiteral("underline") : QStringLiteral("none")));
}

void clickable_label::mousePressEvent(QMouseEvent* event)
{
    // Stored before the signal, so a slot of clicked() can already read modifiers().
    modifiers_ = int(event->modifiers());
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void clickable_label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    modifiers_ = 0;
}

void clickable_label::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    if (clickable_)
        apply_style(true);
}

void clickable_label::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (clickable_)
        apply_style(false);
}

} // namespace kiv
