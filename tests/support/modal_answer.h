#pragma once
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kiv_test {

// Answers the next modal dialog of type T: a 0 ms single shot that looks for
// the active modal widget and re-posts itself until the dialog is up, then
// calls `answer` with it (which should accept, reject or close it).
template <class T>
void answer_modal(std::function<void(T*)> answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (dialog->isVisible()) {
                answer(dialog);
                return;
            }
        }
        answer_modal<T>(answer);
    });
}

} // namespace kiv_test
