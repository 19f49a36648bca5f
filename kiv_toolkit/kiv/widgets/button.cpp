/*
 * Gives push buttons a short flash after a click, a face rendered from rich text, or a face and
 * drop handling supplied by hooks. A completed click switches the flash on, and a timer tied to
 * the button switches it off again. Whether the flash is a painted frame or a style-sheet border
 * depends on highlight_rect being valid, and both ends of the flash test the same condition.
 */
#include "kiv/widgets/button.h"

#include "kiv/widgets/paint_guard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>

namespace kiv {

void merge_style_sheet(QWidget& widget, QString declarations)
{
    if (declarations.isEmpty())
        return;
    // The loop relies on a closing semicolon after the last declaration to find its end.
    if (!declarations.endsWith(';'))
        declarations += ';';
    QString sheet = widget.styleSheet();
    int pos = 0;
    while (pos < declarations.size()) {
        const int end = declarations.indexOf(';', pos);
        const QString pair = declarations.mid(pos, end - pos + 1);
        pos = end + 1;
        const int colon = pair.indexOf(':');
        // The colon belongs to the key, so "border:" does not match "border-radius:".
        const QString key = colon < 0 ? pair : pair.left(colon + 1);
        const int at = sheet.indexOf(key);
        if (at < 0) {
            sheet += pair;
            continue;
        }
        const int old_end = sheet.indexOf(';', at);
        // A last declaration without a semicolon is taken to the end of the sheet.
        const int old_length = (old_end < 0 ? sheet.size() - 1 : old_end) - at + 1;
        if (sheet.mid(at, old_length) != pair)
            sheet.replace(at, old_length, pair);
    }
    widget.setStyleSheet(sheet);
}

namespace {
// Margin plus border is 2 pixels in both styles, so the face does not shift when the highlight
// comes and goes. Both name the same keys, so each merge replaces the other's values instead of
// lengthening the sheet.
const char* const rest_style = "border:none;margin:2px 2px 2px 2px;";
const char* const highlight_style = "margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);";
} // namespace

button::button(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    merge_style_sheet(*this, rest_style);
    setFocusPolicy(Qt::NoFocus);
}

button::button(QWidget* parent, QRect rect) : button(QString(), parent)
{
    // QRect's right() is left plus width minus 1, so a 20 by 20 rectangle at the origin gives
    // corners (4,4) and (20,20).
    highlight_rect = QRect(QPoint(rect.left() + 4, rect.top() + 4), QPoint(rect.right() + 1, rect.bottom() + 1));
}

void button::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt's own release handling lifts the button, changes a checkable button's
    // state and emits released/clicked/toggled only for a real click.
    const bool completes_click = isDown() && event->button() == Qt::LeftButton && hitButton(event->pos());
    // Slots connected to clicked run inside this call, so the highlight starts after them. The
    // click test above must come first, because isDown() is false afterwards.
    QPushButton::mouseReleaseEvent(event);
    if (!completes_click)
        return;
    if (!highlight_rect.isValid())
        merge_style_sheet(*this, highlight_style);
    QTimer::singleShot(200, this, &button::deaktivate_highlight);
    highlight = true;
    repaint();
}

void button::deaktivate_highlight()
{
    if (!highlight_rect.isValid())
        merge_style_sheet(*this, rest_style);
    highlight = false;
    repaint();
}

void button::paintEvent(QPaintEvent* event)
{
    // The normal face goes first so that the frame lies on top.
    QPushButton::paintEvent(event);
    if (!highlight_rect.isValid() || !highlight)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(222, 222, 222), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(highlight_rect);
}

button_html::button_html(const QString& html, QWidget* parent) : button(QString(), parent)
{
    // Deliberately invalid (right < left), so the style-sheet highlight is used.
    highlight_rect = QRect(QPoint(4, 4), QPoint(0, 0));
    QTextDocument document;
    document.setHtml(html);
    const QSize size(int(document.size().width()), int(document.size().height()));
    // An empty document could give a zero size, and a null pixmap cannot be painted on, hence at
    // least one pixel.
    QPixmap face(size.expandedTo(QSize(1, 1)));
    face.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the icon.
        QPainter painter(&face);
        document.drawContents(&painter);
    }
    setIcon(QIcon(face));
    setIconSize(size);
}

button_html::button_html(QWidget* parent) : button_html(QString(), parent) {}

button_custom::button_custom(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    policy.setWidthForHeight(true);
    setSizePolicy(policy);
    setStyleSheet("QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;"
                  "border-image:url(:/gui/button/blank_normal.png) 3 stretch;}"
                  "QPushButton::hover{color:#f0f0f0;}"
                  "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
}

void button_custom::paintEvent(QPaintEvent*)
{
    if (!custom_paint)
        return;
    QPainter painter(this);
    paint_guarded("button_custom::paintEvent", [&] { custom_paint(painter); });
}

void button_custom::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the drag has been accepted.
    event->acceptProposedAction();
}

void button_custom::dropEvent(QDropEvent* event)
{
    if (custom_drop)
        custom_drop(event);
    else
        QWidget::dropEvent(event);
}

} // namespace kiv
