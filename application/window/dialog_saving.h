#pragma once
// The small tool window shown while the window saves: a busy bar for one
// image; for a folder also the elapsed and estimated total time and Cancel.
// Its visibility tells the rest of the window that a save runs.
#include "kiv/base/profiling_timer.h"
#include <QDialog>

class MainWindow;
class QLabel;
class QProgressBar;

namespace kiv {
class button_dark;
}

class sv_dialog_saving : public QDialog {
    Q_OBJECT
public:
    explicit sv_dialog_saving(MainWindow* parent);

    // Shows the dialog afresh: busy mode (a busy bar only) or counted mode
    // (the caller sets the bar's range; time label and Cancel shown).
    void show(bool counted);
    using QDialog::show;
    // The time label from the bar's progress: "<elapsed>s / ~<estimated total>s".
    void calc_eta();
    // A line under the title saying why the save goes as it does, in room
    // kept for it (two lines) so that nothing moves; empty hides it. Every
    // show clears it.
    void tell(const QString& text);
    QLabel* told_label = nullptr;

    QProgressBar* progress_bar = nullptr;
    kiv::button_dark* cancel_button = nullptr;
    QLabel* time_label = nullptr;
    bool cancelled = false; // set by Cancel, cleared by every show
    kiv::profiling_timer timer; // its start is the start of the estimate

private:
    // The fixed size and Cancel's width, grown where the words need more.
    void fit_words();
    QLabel* title_label = nullptr;
};

// Moves the dialog so that it is centred on the window, when the desktop
// holds it whole there.
void centre_on(QWidget& dialog, const QWidget& window);
