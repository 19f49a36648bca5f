#include "kiv/ui/widget_boxes.h"
#include "kiv/base/critical_box.h"
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QObject>
#include <QThread>

namespace kiv {
namespace {

// A box is a widget: only possible with a QApplication and on its thread.
bool can_show_box()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

bool show_critical(const QString& title, const QString& text)
{
    if (!can_show_box())
        return false;
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::Ok);
    return true;
}

// Off the GUI thread the log line is all that thread can report before Qt ends the process.
void show_fatal(const QString& message)
{
    if (!can_show_box())
        return;
    QMessageBox::critical(nullptr, QObject::tr("Fatal error"),
                          QObject::tr("%1 encountered a fatal error and must be terminated:\n%2")
                              .arg(QGuiApplication::applicationDisplayName(), message),
                          QMessageBox::Ok);
}

} // namespace

void install_widget_boxes()
{
    critical_box_shower = &show_critical;
    fatal_box_shower = &show_fatal;
}

} // namespace kiv
