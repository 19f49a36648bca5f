/*
 * Keeps grouped toggles mutually exclusive and paints their state. Qt answers a click with its own
 * setChecked, which is not virtual, so the rules are applied from two sides: the hiding setChecked
 * serves calls from code, and group_integrity_check, connected to toggled, puts things right after
 * a click. Both walk one vector of raw pointers shared by the members, so a toggle must leave it
 * before it dies. The switch adds a background image that follows the state through its style
 * sheet.
 */
#include "kiv/widgets/button_toggle.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kiv {

button_toggle::button_toggle(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    QAbstractButton::setCheckable(true);
    connect(this, &QAbstractButton::toggled, this, &button_toggle::group_integrity_check);
}

button_toggle::~button_toggle()
{
    leave_group();
}

void button_toggle::leave_group()
{
    if (!group)
        return;
    group->erase(std::remove(group->begin(), group->end(), this), group->end());
    group.reset();
}

void button_toggle::make_group(const std::vector<button_toggle*>& members)
{
    auto shared = std::make_shared<std::vector<button_toggle*>>();
    for (button_toggle* t : members) {
        if (!t)
            continue;
        // Leaving first also covers a toggle listed twice: its earlier entry in the new vector is
        // erased before it is added again.
        t->leave_group();
        t->group = shared;
        shared->push_back(t);
    }
}

bool button_toggle::other_member_checked() const
{
    if (!group)
        return false;
    return std::any_of(group->begin(), group->end(),
                       [this](const button_toggle* t) { return t != this && t->isChecked(); });
}

void button_toggle::setChecked(bool checked)
{
    // Without a group no other member counts as checked, so a lone toggle with keep_one_checked
    // stays on once it is on.
    if (keep_one_checked && isChecked() && !other_member_checked())
        return;
    QAbstractButton::setChecked(checked);
    if (isChecked() && group) {
        // The loop runs on a copy because unchecking emits toggled, and a slot that regroups
        // toggles would invalidate iterators into the shared vector. This toggle is already
        // checked here, so the others may give up their state.
        const std::vector<button_toggle*> members = *group;
        for (button_toggle* t : members)
            if (t != this)
                t->setChecked(false);
    }
    if (highlight_follows_checked)
        highlighted = isChecked();
}

void button_toggle::group_integrity_check(bool)
{
    // Clicking the only checked member lands here with nothing checked, and it is checked again.
    // If A is on and B is clicked, B unchecks A below, and A's own check finds B on and leaves it.
    if (keep_one_checked && !isChecked() && !other_member_checked())
        setChecked(true);
    if (isChecked() && group) {
        const std::vector<button_toggle*> members = *group;
        for (button_toggle* t : members)
            if (t != this)
                t->setChecked(false);
    }
    if (highlight_follows_checked)
        highlighted = isChecked();
}

void button_toggle::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    if (highlight_follows_checked)
        highlighted = isChecked();
    repaint();
}

void button_toggle::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    if (highlight_follows_checked)
        highlighted = isChecked();
    repaint();
}

void button_toggle::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void button_toggle::paintEvent(QPaintEvent* event)
{
    if (highlight_rect.isNull())
        highlight_rect = QRect(1, 1, width(), height());
    if (highlight_follows_checked)
        highlighted = isChecked();
    QPushButton::paintEvent(event);
    if (!highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(222, 222, 222), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(highlight_rect);
}

button_toggle_switch::button_toggle_switch(QWidget* parent) : button_toggle(QString(), parent)
{
    highlight_follows_checked = false;
    keep_one_checked = false;
    const QImage face(image_unchecked);
    if (!face.isNull())
        setFixedSize(face.size());
    apply_face();
    // A state set from code shows at the next paint already.
    connect(this, &QAbstractButton::toggled, this, [this] { apply_face(); });
}

QString button_toggle_switch::face_style() const
{
    return QStringLiteral("QPushButton{background-image:url(") + (isChecked() ? image_checked : image_unchecked) +
           QStringLiteral(");}QToolTip{border:1px solid rgb(99,99,99);background-image:none;"
                          "background-color:rgb(47,47,47);}");
}

void button_toggle_switch::apply_face()
{
    const QString face = face_style();
    // Setting a style sheet triggers another paint, and paintEvent calls this method, so an
    // unchanged sheet must not be set again.
    if (styleSheet() != face)
        setStyleSheet(face);
}

void button_toggle_switch::paintEvent(QPaintEvent* event)
{
    button_toggle::paintEvent(event);
    apply_face();
}

void button_toggle_switch::mousePressEvent(QMouseEvent* event)
{
    button_toggle::mousePressEvent(event);
    repaint();
    apply_face();
    // A left press turns an unchecked switch on, and Qt's toggle on release over the button turns
    // it off again. A left press on a checked switch is left to that release. Qt ignores the other
    // buttons, so their flip stays.
    if (toggle_on_press && !(event->button() == Qt::LeftButton && isChecked()))
        setChecked(!isChecked());
}

void button_toggle_switch::mouseReleaseEvent(QMouseEvent* event)
{
    button_toggle::mouseReleaseEvent(event);
    repaint();
    apply_face();
}

} // namespace kiv
