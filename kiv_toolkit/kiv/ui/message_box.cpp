/*
 * Builds, runs and answers the application's modal boxes. The static functions only choose an
 * icon, a button set and any custom texts; run_box does the rest on a box that lives on its stack.
 * It adds the buttons, settles the default and Escape buttons, then enters the modal loop and
 * returns the standard button that was clicked. A test hook kept in one function-local static can
 * answer a box from inside that same loop, so tests go through the same path as a person's click.
 */
#include "kiv/ui/message_box.h"
#include "kiv/ui/dark_style.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

namespace kiv {
namespace {

// Created on first use, so a hook may be set even while other units' globals are still being
// initialised.
message_box::test_hook& hook_storage()
{
    static message_box::test_hook hook;
    return hook;
}

// Replaces the text of one standard button; the button keeps its identity, so callers still get
// Yes or No back whatever it reads.
struct custom_texts {
    QMessageBox::StandardButton button;
    QString text;
};

// The order matters: buttons first, then texts, Escape button and hook, since each later step
// looks its buttons up in the box. A text for a button the box lacks is skipped.
QMessageBox::StandardButton run_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton default_button,
                                    std::initializer_list<custom_texts> texts = {},
                                    QMessageBox::StandardButton escape_button = QMessageBox::NoButton)
{
    message_box box(icon, title, text, QMessageBox::NoButton, parent);
    // Qt gives its icon label this object name. If no such label is found, the icon simply keeps
    // the box's own style.
    if (auto* icon_label = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon_label->setStyleSheet(QStringLiteral(
            "background: none; background-color: rgb(47,47,47); color: rgb(184,196,191);"));

    // Each standard button is one bit, so shifting from Ok to RestoreDefaults tests them all. The
    // box was built with NoButton because adding them here gives the pointer needed to pick the
    // default.
    for (uint bit = QMessageBox::Ok; bit <= QMessageBox::RestoreDefaults; bit <<= 1) {
        if (!(buttons & bit))
            continue;
        const auto standard = QMessageBox::StandardButton(bit);
        QPushButton* added = box.addButton(standard);
        if (!added || box.defaultButton())
            continue;
        // A named default wins; otherwise the first button with the accept role takes it. A lone
        // Ok becomes the default, but Yes has a role of its own, so a Yes and No box without a
        // named default gets none here.
        if (default_button != QMessageBox::NoButton) {
            if (standard == default_button)
                box.setDefaultButton(added);
        } else if (box.buttonRole(added) == QMessageBox::AcceptRole) {
            box.setDefaultButton(added);
        }
    }
    for (const custom_texts& t : texts)
        if (QAbstractButton* b = box.button(t.button))
            b->setText(t.text);
    // Without one named, Qt takes a "No" for Escape and the box's close,
    // whatever its text says it does.
    if (escape_button != QMessageBox::NoButton)
        if (QAbstractButton* b = box.button(escape_button))
            box.setEscapeButton(b);

    // An empty function tests false, which leaves a real modal box. The hook runs before the box
    // is shown and its answer is kept for the timer.
    if (const message_box::test_hook& hook = hook_storage()) {
        const QMessageBox::StandardButton answer = hook(box);
        QPointer<message_box> guard(&box);
        // A zero timer fires only once an event loop runs, which here is the one inside exec
        // below. Clicking before exec would have no modal run to end.
        QTimer::singleShot(0, &box, [guard, answer] {
            if (!guard)
                return;
            if (QAbstractButton* b = guard->button(answer))
                b->click();
            else
                guard->done(0);
        });
    }

    // The caller can therefore get Cancel from a box that offers no such button.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    // A box closed without any clicked button, as by done(0) above, gives NoButton.
    return box.standardButton(box.clickedButton());
}

} // namespace

// On Windows the extra flag gives the box a thin frame that can't be resized.
message_box::message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setStyleSheet(QString::fromLatin1(dark_box_style));
}

message_box::~message_box() = default;

void message_box::set_test_hook(test_hook hook)
{
    hook_storage() = std::move(hook);
}

QMessageBox::StandardButton message_box::information(QWidget* parent, const QString& title, const QString& text,
                                                     StandardButtons buttons, StandardButton default_button)
{
    return run_box(parent, Information, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  StandardButtons buttons, StandardButton default_button)
{
    return run_box(parent, Question, title, text, buttons, default_button);
}

// Without an escape_button, Qt's own choice stands, which for this pair is No.
QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes, const QString& no,
                                                  StandardButton default_button, StandardButton escape_button)
{
    return run_box(parent, Question, title, text, Yes | No, default_button, {{Yes, yes}, {No, no}}, escape_button);
}

// No Escape button needs naming: Qt takes a Cancel button for it.
QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes, const QString& no, const QString& cancel,
                                                  StandardButton default_button)
{
    return run_box(parent, Question, title, text, Yes | No | Cancel, default_button,
                   {{Yes, yes}, {No, no}, {Cancel, cancel}});
}

QMessageBox::StandardButton message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes, const QString& no,
                                                  const QString& yes_to_all, const QString& no_to_all,
                                                  StandardButton default_button)
{
    return run_box(parent, Question, title, text, Yes | No | YesToAll | NoToAll, default_button,
                   {{Yes, yes}, {No, no}, {YesToAll, yes_to_all}, {NoToAll, no_to_all}});
}

QMessageBox::StandardButton message_box::warning(QWidget* parent, const QString& title, const QString& text,
                                                 StandardButtons buttons, StandardButton default_button)
{
    return run_box(parent, Warning, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::critical(QWidget* parent, const QString& title, const QString& text,
                                                  StandardButtons buttons, StandardButton default_button)
{
    return run_box(parent, Critical, title, text, buttons, default_button);
}

QMessageBox::StandardButton message_box::critical(QWidget* parent, const QString& title, const QString& text,
                                                  const QString& yes, const QString& no,
                                                  StandardButton default_button)
{
    return run_box(parent, Critical, title, text, Yes | No, default_button, {{Yes, yes}, {No, no}});
}

} // namespace kiv
