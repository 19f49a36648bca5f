/*
 * Lets the photo workflow act on the window through two interfaces served by one object:
 * workflow_host for questions, reports and panel settings, and saving_display for the progress of
 * a save. The workflow gets the second from the first through saving(), so both work on the same
 * window.
 */
#pragma once
// The window as the photo workflow's host: its boxes and file dialog, the
// unattended rule, the saving dialog, and the panels the workflow reads and
// sets. It holds only the window; its members are defined in
// main_window_workflow_host.cpp.
#include "workflow/workflow_host.h"

class MainWindow;

class window_workflow_host final : public workflow_host, public saving_display {
public:
    // Keeps a reference and owns nothing, so the window must outlive this object.
    explicit window_workflow_host(MainWindow& window) : window_(window) {}

    // The text is the whole message and the line a short form of it; tell_brush_failure() passes
    // both. A call through workflow_host takes its default arguments from that interface, not from
    // here.
    void report_problem(QMessageBox::Icon icon, const QString& title, const QString& text,
                        const QString& line = QString()) override;
    void tell_problem(const QString& title, const QString& text, const QString& line = QString()) override;
    void begin_unattended() override;
    void end_unattended() override;
    // While this is true, corrections_at_stake() keeps unsaved corrections in memory instead of
    // letting the workflow ask about them.
    bool works_unattended() const override;
    void show_word(const QString& title, const QString& text) override;
    void withdraw_word() override;
    QMessageBox::StandardButton ask(const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons) override;
    // The workflow discards corrections only on an answer of No, the second label; any other
    // result keeps them.
    QMessageBox::StandardButton ask(const QString& title, const QString& text, const QString& yes,
                                    const QString& no, QMessageBox::StandardButton default_button) override;
    void show_error(const QString& title, const QString& text) override;
    QString ask_save_file(const QString& title, const QString& start, const QString& filters) override;
    // The display is this very object, so the reference is valid as long as the host is.
    saving_display& saving() override { return *this; }

    workflow_options options() const override;
    void set_auto_save(bool on) override;
    void set_ignore_orientation(bool on) override;
    void prepare_points() override;
    void apply_record_controls(const brush_settings& record, bool apply_auto_optimize) override;
    void apply_record_placement(const brush_settings& record) override;
    void load_background(const QString& path) override;
    void brush_read() override;
    void raise_window() override;
    void close_window() override;
    void end_questions() override;
    void resume_questions() override;

    // The saving dialog.
    void open(bool counted) override;
    void place() override;
    void start_count(int total) override;
    void count_one() override;
    void close() override;
    bool shown() const override;
    bool cancel_offered() const override;
    bool cancelled() const override;
    void clear_cancelled() override;
    void tell(const QString& text) override;

private:
    MainWindow& window_;
};
