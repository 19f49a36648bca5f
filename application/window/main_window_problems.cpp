// Problems met on the way: always logged; shown in a box while someone works
// at the window, in the notice strip while the window works on its own.
#include "kiv/base/critical_box.h"
#include "kiv/ui/message_box.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include <QCoreApplication>
#include <QThread>

namespace {

// The toolkit's own critical boxes (an image that finds no memory), shown
// before the window took them over.
bool (*toolkit_critical_box)(const QString&, const QString&) = nullptr;

bool window_critical_box(const QString& title, const QString& text)
{
    MainWindow* window = MainWindow::instance;
    const bool gui_thread = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
    if (window && gui_thread && window->works_unattended()) {
        window->report_problem(QMessageBox::Critical, title, text);
        return true;
    }
    return toolkit_critical_box && toolkit_critical_box(title, text);
}

} // namespace

void MainWindow::take_over_critical_boxes()
{
    if (kiv::critical_box_shower == &window_critical_box)
        return;
    toolkit_critical_box = kiv::critical_box_shower;
    kiv::critical_box_shower = &window_critical_box;
}

bool MainWindow::works_unattended() const
{
    return unattended_depth > 0;
}

void MainWindow::report_problem(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    const QByteArray line = (title + ": " + text).toUtf8();
    if (icon == QMessageBox::Critical)
        qCritical("%s", line.constData());
    else
        qWarning("%s", line.constData());

    if (works_unattended()) {
        // A box would hold the event loop, the command channel and the
        // watched folder until someone answered it.
        if (notice)
            notice->show_problem(title, text);
        return;
    }
    if (icon == QMessageBox::Critical)
        kiv::message_box::critical(this, title, text);
    else
        kiv::message_box::warning(this, title, text);
}
