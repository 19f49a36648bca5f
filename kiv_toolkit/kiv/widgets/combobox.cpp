/*
 * Adapts Qt's combo boxes and line edits to the toolkit's dark look and input habits. combobox and
 * lineedit get their look from style sheets, while button_combobox leaves its painting to a hook
 * and uses Qt's popup call to toggle a panel. That panel starts as a child of the combo box and
 * moves to the enclosing window when it is first opened.
 */
#include "kiv/widgets/combobox.h"

#include "kiv/widgets/paint_guard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

namespace kiv {

combobox::combobox(bool no_wheel_, QWidget* parent) : QComboBox(parent), no_wheel(no_wheel_)
{
    setStyleSheet(
        "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
        "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;color:rgb(198,213,210);}"
        "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
        "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;border-left:1px solid rgb(99,99,99);}"
        "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"
        "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }"
        "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: 20px;}"
        "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin;}"
        "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: margin;}");
}

void combobox::mouseReleaseEvent(QMouseEvent* event)
{
    QComboBox::mouseReleaseEvent(event);
    emit clicked();
}

void combobox::wheelEvent(QWheelEvent* event)
{
    if (no_wheel) {
        // Accepted, so it does not reach (and scroll) the panel underneath either.
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}

button_combobox::button_combobox(QWidget* parent) : QComboBox(parent), panel_(new QWidget(this))
{
    // An explicit hide keeps the panel from appearing together with its parent, and makes the
    // first showPopup() open it.
    panel_->hide();
}

button_combobox::~button_combobox()
{
    // The panel may live in the window by now; it goes with its combo box.
    delete panel_.data();
}

void button_combobox::mousePressEvent(QMouseEvent* event)
{
    // The base class opens the popup from within the press, so showPopup() has normally run by the
    // time clicked is emitted.
    QComboBox::mousePressEvent(event);
    emit clicked();
    repaint();
}

void button_combobox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The base class does not paint here, so without a hook the combo box stays blank.
    if (custom_paint)
        paint_guarded("button_combobox::paintEvent", [&] { custom_paint(painter); });
}

void button_combobox::showPopup()
{
    // Qt shows no list when there are no items; then the panel is all that opens.
    QComboBox::showPopup();
    // The panel is left as it is, open or closed, and the flag is used up, so the following call
    // toggles again.
    if (suppress_popup) {
        suppress_popup = false;
        repaint();
        return;
    }
    if (panel_) {
        if (panel_->isHidden()) {
            QWidget* host = window();
            // A child widget is clipped to its parent, so the panel has to belong to the window to
            // extend below the combo box. setParent() also hides it, which is why show() comes
            // later. A combo box that is its own window keeps the panel as its child.
            if (panel_->parentWidget() != host && host != this)
                panel_->setParent(host);
            // One pixel of overlap joins the two borders: at a height of 24 the panel starts at
            // row 23.
            panel_->move(mapTo(host, QPoint(0, height() - 1)));
            panel_->show();
            panel_->raise();
        } else {
            panel_->hide();
            // Closes the list that the base call above may have just opened.
            hidePopup();
        }
    }
    repaint();
}

combobox_lineedit::combobox_lineedit(QWidget* parent) : QLineEdit(parent) {}

void combobox_lineedit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // After the click that gave the focus has placed the cursor.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

lineedit::lineedit(QWidget* parent) : QLineEdit(QString(), parent)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    update_style();
}

void lineedit::update_style()
{
    // The border colour is written into the text, so a change of border_color shows only after
    // another call. Qt style sheets write the :: of a class name as --, and the selector matches
    // subclasses too.
    setStyleSheet(QStringLiteral("kiv--lineedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid rgb(%1);    selection-background-color:rgb(198,213,210);    selection-color: #000;}kiv--lineedit:disabled{    border: 1px solid rgb(75,75,75);    background: rgb(47,47,47);    color: rgb(100,100,100);}QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
                      .arg(QStringLiteral("%1,%2,%3").arg(border_color.red()).arg(border_color.green()).arg(border_color.blue())));
}

} // namespace kiv
