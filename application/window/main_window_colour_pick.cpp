// A colour picked on screen, sent to the companion's metadata variable.
#include "window/main_window.h"

#include "kiv/base/global_storage.h"
#include "kiv/ui/message_box.h"

#include <QDebug>

namespace {

// The message for a reply code of "SetMetadata" (0 is success: empty).
QString colour_pick_message(int code)
{
    switch (code) {
    case 0: return QString();
    // Stands for a response that finished without being ready; colour_pick_answered puts -1 in
    // itself.
    case -1: return MainWindow::tr("IPC command failed.");
    case 1: return MainWindow::tr("Metadata variable not found.");
    case 2: return MainWindow::tr("Metadata variable not compatible.");
    default: return MainWindow::tr("Unknown error (%1).").arg(code);
    }
}

// Runs once the response has finished, with an answer or without. Code 0 stays silent; another
// code brings up a warning with its text, so a reply of 7 reads "Unknown error (7).".
void colour_pick_answered(QWidget* window, kiv::ipc_v2_response* response)
{
    const int code = response->is_ready() ? response->get_data().toInt() : -1;
    if (code != 0) {
        kiv::message_box::warning(window, MainWindow::tr("Can't set metadata"),
                                  MainWindow::tr("Can't set metadata variable:\n%1\n\nPlease make sure you have "
                                                 "selected a valid color variable in the settings dialog.")
                                      .arg(colour_pick_message(code)),
                                  QMessageBox::Ok, QMessageBox::NoButton);
    }
    // Deleted later, not here: this runs inside the response's own finished signal, and the sender
    // must outlive its emission.
    response->deleteLater();
}

} // namespace

void MainWindow::colour_picked(const QColor& colour)
{
    qDebug() << "Picked color:" << colour;
    // A missing entry counts as not being in remote mode, so nothing is sent.
    const bool remote = kiv::global_storage<std::string, bool>::get("in_remote_mode", false);
    const bool pick = settings.value(QStringLiteral("pick_tn_color_metadata")).toBool();
    const QString code = settings.value(QStringLiteral("tn_color_metadata")).toString();
    // All three are needed: remote mode, the setting switched on and a variable code that is not
    // empty. Otherwise the log gets the three values, which show what held the colour back.
    if (!(remote && pick && !code.isEmpty())) {
        qDebug("Not sending picked color to TN. in_remote_mode: %d, pick_tn_color_metadata: %d, "
               "tn_color_metadata: '%s'",
               int(remote), int(pick), qUtf8Printable(code));
        return;
    }
    qDebug("Dending picked color to TN. pick_tn_color_metadata: %d, tn_color_metadata: '%s'", 1,
           qUtf8Printable(code));
    QVariantMap arguments;
    arguments.insert(QStringLiteral("Code"), code);
    arguments.insert(QStringLiteral("Value"), QVariant(colour));
    kiv::ipc_v2_response* response = remote_server->call_async(QStringLiteral("SetMetadata"), arguments);
    // Connected before the connection check below, so that a finish raised by mark_error already
    // finds its handler. The window as context drops the connection if it is destroyed before the
    // answer comes.
    connect(response, &kiv::ipc_v2_response::finished, this, [this, response] { colour_pick_answered(this, response); });
    // With no companion connected no answer can come: say so instead of
    // waiting for ever.
    if (!remote_server->is_connected())
        response->mark_error(kiv::ipc_v2_response::Aborted);
}
