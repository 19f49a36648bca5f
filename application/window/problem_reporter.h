#pragma once
// Problems met on the way: always logged; shown in a modal box while someone
// works at the window, in the notice strip while the window works on its own
// (a box would hold the event loop, the command channel and the watched
// folder until someone answered it).
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;
class problem_notice;

class problem_reporter {
public:
    // Boxes are shown over the window.
    explicit problem_reporter(QWidget* window);
    // Gives the toolkit's critical boxes back when it took them over.
    ~problem_reporter();
    problem_reporter(const problem_reporter&) = delete;
    problem_reporter& operator=(const problem_reporter&) = delete;

    // While one lives, the work is unattended: a peer's command and the work
    // it posts, the watched folder's queue, a folder batch, the reopening of
    // the last files at start-up. What a person does at the window, also in
    // remote mode, is attended, and so is a start of remote mode that fails.
    class unattended_scope {
    public:
        explicit unattended_scope(problem_reporter& problems) : problems_(problems) { problems_.begin_unattended(); }
        // From whatever holds its reporter as `problems` (the window).
        template <class Holder, class = decltype(&Holder::problems)>
        explicit unattended_scope(Holder& holder) : unattended_scope(holder.problems)
        {
        }
        ~unattended_scope() { problems_.end_unattended(); }
        unattended_scope(const unattended_scope&) = delete;
        unattended_scope& operator=(const unattended_scope&) = delete;

    private:
        problem_reporter& problems_;
    };
    bool works_unattended() const { return depth_ > 0; }
    // The same stretch marked by hand (nested stretches count).
    void begin_unattended() { ++depth_; }
    void end_unattended() { --depth_; }

    // To the log; then, attended, into a modal box (a warning or a critical
    // one by the icon); unattended, into the notice strip, which stops nothing.
    // The strip's one line says `line` where one is given (what happened,
    // to which file by its name), the text whole under the pointer.
    void report(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& line = QString());
    // To the log, and into the notice strip whoever is at the screen: what
    // the person can act on later (a photo that could not be loaded) and
    // need not answer now.
    void tell(const QString& title, const QString& text, const QString& line = QString());

    // Why a press was refused while work nobody at the window started runs
    // (a folder batch, a photo the companion or the watched folder brings):
    // logged, and shown in the notice strip, not as a problem. It stays while
    // that work runs and for word_hold_ms after the last refused press, so
    // that a press at the very end of the work still has a word to read.
    void show_word(const QString& title, const QString& text);
    // The work has ended: the word goes, once its hold has passed.
    void withdraw_word();
    // The word shown is also shown over this window, where the press was
    // made, when that is not the main window (a dialog in front of it hides
    // the strip); it goes with the word.
    void show_word_over(QWidget* window);
    int word_hold_ms = 4000;

    // Makes the notice strip (hidden until a problem comes) for the window to place.
    problem_notice* build_notice();
    problem_notice* notice() const { return notice_; }

    // The toolkit's critical boxes (kiv::critical_box) follow the same rule
    // while the work is unattended; the earlier handler keeps the rest.
    void take_over_critical_boxes();

private:
    void take_word_down();
    QWidget* window_;
    problem_notice* notice_ = nullptr;
    QDeadlineTimer word_until_; // the word's hold after the last refused press
    QTimer word_hold_;          // runs out the hold once the work has ended
    bool word_up_ = false;
    bool word_withdrawn_ = false; // the work ended: the word goes when the hold has passed
    QString word_title_, word_text_;
    QPointer<problem_notice> word_over_; // the word over another window
    int depth_ = 0;
    bool took_over_ = false;
};
