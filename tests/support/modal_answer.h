#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kiv_test {

inline QWidget* modal() { return QApplication::activeModalWidget(); }

// The modal dialog that is up, when it is a T.
template <class T>
T* modal_of_type()
{
    T* up = qobject_cast<T*>(modal());
    return up && up->isVisible() ? up : nullptr;
}

// Whether the box that is up has this title.
inline bool box_titled(const QString& title)
{
    auto* box = modal_of_type<QMessageBox>();
    return box && box->windowTitle() == title;
}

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
