#pragma once
// The strip that shows problems met while nobody need be at the screen
// (remote mode, the watched folder, a folder batch) and the photos that could
// not be loaded: a modal box would hold the event loop, and with it the
// command channel and the watched folder, until someone answered it. The
// strip stops nothing; it is one line: the latest problem (what happened and
// to which file by its name, cut to the line; whole under the pointer and in
// the log), how many came before it since it was closed, and Close.
// The window keeps a place for it that is there whether it shows or not, so
// nothing moves when it comes or goes and it covers no work. Laid over the
// top of a dialog instead, it shows a word only, and lets every press
// through to what is under it.
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

class problem_notice : public QFrame {
    Q_OBJECT
public:
    explicit problem_notice(QWidget* parent = nullptr);

    // The height of its one line, which the window keeps for it.
    static int line_height();

    // Lies across the top of the widget from now on, over what is there,
    // following its size.
    void lay_over(QWidget* host);

    // Shows the problem in place of what is shown and counts it: the line,
    // or without one the text's own lines run together, on the strip; the
    // whole text under the pointer.
    void show_problem(const QString& title, const QString& text, const QString& line = QString());
    // Shows why a press was refused while work nobody at the window started
    // runs: a word, not a problem, so it is not counted, it has no Close, and
    // it is withdrawn when that work ends.
    void show_word(const QString& title, const QString& text);
    // The word goes: the problem shown before it comes back, or the strip hides.
    void withdraw_word();
    // Hides the strip and starts counting anew.
    void dismiss();

    QString title() const;
    // The whole text shown last; the strip shows what fits of its line.
    QString text() const { return shown_text; }
    // Problems shown since the strip was last closed.
    int count() const { return problems; }

    QLabel* title_label = nullptr;
    QLabel* text_label = nullptr; // what fits of the text on the line
    QLabel* more_label = nullptr; // how many came before, and where they are
    QPushButton* close_button = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_text(const QString& title, const QString& text, const QString& line);
    void fit_text(); // what fits of the text, and where the rest is
    void fit_to_host(); // across the top of what it lies over
    void show_last_problem(); // with the count of those before it
    int problems = 0;
    bool word_shown = false;
    bool laid_over = false;
    QString shown_text;
    QString shown_line; // what the line says of it
    QString problem_title, problem_text, problem_line; // the last problem, shown again when a word goes
};
