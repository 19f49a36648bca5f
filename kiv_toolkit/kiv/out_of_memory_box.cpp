/*
 * Reports a critical error to the user by the first way that is available: the hook, standard
 * error, or a modal message box. The out-of-memory report only builds its text and goes the same
 * way.
 */
#include "kiv/out_of_memory_box.h"
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QThread>
#include <iostream>

namespace kiv {

std::function<void(const QString& title, const QString& text)> critical_box_hook;

void critical_box(const QString& title, const QString& text)
{
    // Tested first, so a hook also works without an application object and is called on whatever
    // thread reports the error.
    if (critical_box_hook) {
        critical_box_hook(title, text);
        return;
    }
    // A box needs the widget application and its thread; elsewhere the text
    // goes to standard error instead of crashing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // Also reached when there is no application at all, since qobject_cast of a null pointer
        // gives null.
        std::cerr << title.toStdString() << " " << text.toStdString() << std::endl;
        return;
    }
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void show_out_of_memory_box(int width, int height)
{
    critical_box(QObject::tr("Out Of Memory while creating an image."),
                 QObject::tr("There seems to be not enough usable memory.\nYou can work with smaller images or use a "
                             "64-bit version of this program to avoid this problem. %1 %2")
                     .arg(width)
                     .arg(height));
}

} // namespace kiv
