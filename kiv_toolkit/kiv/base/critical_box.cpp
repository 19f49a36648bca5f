/*
 * Each message goes to the first taker: the hook, which ends the matter, then the shower, whose
 * false return passes the text on, and last standard error. An empty std::function is skipped, so
 * this works before anything is installed.
 */
#include "kiv/base/critical_box.h"
#include <QObject>
#include <iostream>

namespace kiv {

std::function<void(const QString& title, const QString& text)> critical_box_hook;
std::function<bool(const QString& title, const QString& text)> critical_box_shower;
void (*fatal_box_shower)(const QString& message) = nullptr;

void critical_box(const QString& title, const QString& text)
{
    if (critical_box_hook) {
        critical_box_hook(title, text);
        return;
    }
    if (critical_box_shower && critical_box_shower(title, text))
        return;
    std::cerr << title.toStdString() << " " << text.toStdString() << std::endl;
}

void show_out_of_memory_box(int width, int height)
{
    // The size fills %1 and %2 in order, so translations must keep both markers.
    critical_box(QObject::tr("Out Of Memory while creating an image."),
                 QObject::tr("There seems to be not enough usable memory.\nYou can work with smaller images or use a "
                             "64-bit version of this program to avoid this problem. %1 %2")
                     .arg(width)
                     .arg(height));
}

} // namespace kiv
