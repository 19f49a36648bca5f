#pragma once
// What the photo workflow needs from the window that runs it: somebody to
// tell of problems and to ask questions (or nobody, while the work runs
// unattended), the saving dialog, the panels' values as one plain value, and
// the few panel changes a loaded photo or brush file makes. The window
// implements it; the workflow never sees a widget.
#include "workflow/workflow_options.h"
#include <QMessageBox>
#include <QString>

struct brush_settings;

// The saving dialog as a save drives it.
class saving_display {
public:
    // Shown afresh and raised: busy (one image) or counted (a folder).
    virtual void open(bool counted) = 0;
    // Centred on the window and activated.
    virtual void place() = 0;
    // The bar counts from 0 to total.
    virtual void start_count(int total) = 0;
    // One more image done; the time estimate follows.
    virtual void count_one() = 0;
    virtual void close() = 0;
    virtual bool shown() const = 0;
    // Cancel is offered (a folder batch) and was pressed.
    virtual bool cancel_offered() const = 0;
    virtual bool cancelled() const = 0;
    virtual void clear_cancelled() = 0;
    // A line under the title saying why the save goes as it does (empty:
    // none); every open clears it.
    virtual void tell(const QString& text) = 0;

protected:
    ~saving_display() = default;
};

class workflow_host {
public:
    // Every problem goes to the log; attended into a box, unattended into
    // the notice strip, whose one line says `line` where one is given (what
    // happened, to which file by its name; the text whole under the pointer).
    virtual void report_problem(QMessageBox::Icon icon, const QString& title, const QString& text,
                                const QString& line = QString()) = 0;
    // A problem to the log and the notice strip, attended or not (no box):
    // one the person acts on when they will, such as a photo not loaded.
    virtual void tell_problem(const QString& title, const QString& text, const QString& line = QString()) = 0;
    // Marks a stretch of work that nobody need watch (nested stretches count).
    virtual void begin_unattended() = 0;
    virtual void end_unattended() = 0;
    virtual bool works_unattended() const = 0;
    // Why a person's press was refused, said in the notice strip while the
    // work that refuses it runs (not a problem: no box, not counted), and
    // withdrawn when it ends.
    virtual void show_word(const QString& title, const QString& text) = 0;
    virtual void withdraw_word() = 0;
    class unattended_scope {
    public:
        explicit unattended_scope(workflow_host& host) : host_(host) { host_.begin_unattended(); }
        ~unattended_scope() { host_.end_unattended(); }
        unattended_scope(const unattended_scope&) = delete;
        unattended_scope& operator=(const unattended_scope&) = delete;

    private:
        workflow_host& host_;
    };

    // A question with the box's buttons, or with two named answers (Yes, No).
    // Of the two named answers the default is the one that keeps the
    // person's work: Escape and the box's close give it too. A question
    // that ends unanswered gives NoButton.
    virtual QMessageBox::StandardButton ask(const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons) = 0;
    virtual QMessageBox::StandardButton ask(const QString& title, const QString& text, const QString& yes,
                                            const QString& no, QMessageBox::StandardButton default_button) = 0;
    // An error box, shown whoever is at the screen.
    virtual void show_error(const QString& title, const QString& text) = 0;
    // The file chosen in a save-file dialog (empty: none).
    virtual QString ask_save_file(const QString& title, const QString& start, const QString& filters) = 0;
    virtual saving_display& saving() = 0;

    virtual workflow_options options() const = 0;
    virtual void set_auto_save(bool on) = 0;
    virtual void set_ignore_orientation(bool on) = 0;
    // Before a brush file is read: points not yet set start from the
    // photo's (with auto optimize) or from 0 and 1.
    virtual void prepare_points() = 0;
    // A brush record's points, photo scale and switches; with
    // apply_auto_optimize also its auto optimize.
    virtual void apply_record_controls(const brush_settings& record, bool apply_auto_optimize) = 0;
    // A brush record's photo shift and background blur.
    virtual void apply_record_placement(const brush_settings& record) = 0;
    // A brush record's background picture, refreshed, the photo left where it is.
    virtual void load_background(const QString& path) = 0;
    // After a brush file was read: the photo's place painted, the suggested
    // points taken with auto optimize.
    virtual void brush_read() = 0;
    virtual void raise_window() = 0;
    // Closes the window (its close handling runs).
    virtual void close_window() = 0;
    // The program is going: what a person has open over the window ends
    // unanswered, and from now on nobody is asked anything (problems go to
    // the log and the notice strip, questions get no answer).
    virtual void end_questions() = 0;
    // The Quit that ended them will never be carried out: the person is
    // asked again and problems come as boxes again, as before it came.
    virtual void resume_questions() = 0;

protected:
    ~workflow_host() = default;
};
