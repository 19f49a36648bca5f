/*
 * Claims Return and Enter for an editable, enabled field that has the focus, before a window
 * shortcut can take them. The filter acts on ShortcutOverride alone and asks field_takes_key(),
 * which relies on typed_into() to tell editable fields from read-only ones and other widgets.
 */
#include "window/field_keys.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool typed_into(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable() && combo->lineEdit() && !combo->lineEdit()->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return false;
}

} // namespace

bool field_takes_key(const QWidget* focus, int key)
{
    return focus && focus->isEnabled() && (key == Qt::Key_Return || key == Qt::Key_Enter) && typed_into(focus);
}

bool field_keys::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    if (!field_takes_key(QApplication::focusWidget(), static_cast<QKeyEvent*>(event)->key()))
        return false;
    // An accepted override makes Qt deliver the key as an ordinary key press instead of trying
    // shortcuts; returning true stops the event here.
    event->accept();
    return true;
}
