/*
 * Shows a message box described by a request, or passes the request to box_hook when one is set.
 */
#include "kiv/box_hook.h"

#include <QAbstractButton>

namespace kiv {

std::function<QMessageBox::StandardButton(const box_request&)> box_hook;

QMessageBox::StandardButton show_box(const box_request& request)
{
    if (box_hook)
        return box_hook(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    if (request.default_button != QMessageBox::NoButton && (request.buttons & request.default_button))
        box.setDefaultButton(request.default_button);
    if (!request.yes_text.isEmpty() && box.button(QMessageBox::Yes))
        box.button(QMessageBox::Yes)->setText(request.yes_text);
    // A relabelled button keeps its standard role, so callers still receive Yes or No whatever its
    // text says.
    if (!request.no_text.isEmpty() && box.button(QMessageBox::No))
        box.button(QMessageBox::No)->setText(request.no_text);
    // Callers may get Cancel even if they did not offer it.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

} // namespace kiv
