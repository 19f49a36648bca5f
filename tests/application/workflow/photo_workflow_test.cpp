// The photo workflow on its own: a keying engine, a settings file and a plain
// host, no window and no widget. What it shows goes out through its signals,
// what it asks of people and panels through the host.
#include "engine/lut_icc.h"
#include "workflow/brush_record.h"
#include "workflow/photo_workflow.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Answers with set values and keeps what it was told; a save runs with the
// dialog "shown" between open and close.
struct plain_host final : workflow_host, saving_display {
    workflow_options values;
    struct problem {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        // The host's depth copied at the moment of the report, so a test can still tell that a
        // problem came inside a begin/end pair after that pair has closed.
        int unattended_depth;
    };
    std::vector<problem> problems;
    // A counter and not a flag, so that pairs may nest: after two begins and one end it stands at
    // 1 and works_unattended() still holds.
    int unattended_depth = 0;
    bool dialog_shown = false;
    int dialog_count = 0;

    // The one place that records: tell_problem() comes here as a Warning and show_error() as
    // Critical, so the list holds all three kinds in the order told. The last string is dropped.
    void report_problem(QMessageBox::Icon icon, const QString& title, const QString& text,
                        const QString& = QString()) override
    {
        problems.push_back({icon, title, text, unattended_depth});
    }
    void tell_problem(const QString& title, const QString& text, const QString& = QString()) override
    {
        report_problem(QMessageBox::Warning, title, text);
    }
    void begin_unattended() override { ++unattended_depth; }
    void end_unattended() override { --unattended_depth; }
    bool works_unattended() const override { return unattended_depth > 0; }
    // This overload answers No and the one below Yes. Neither leaves a trace, so an empty problem
    // list does not prove that nothing was asked.
    QMessageBox::StandardButton ask(const QString&, const QString&, QMessageBox::StandardButtons) override
    {
        return QMessageBox::No;
    }
    QMessageBox::StandardButton ask(const QString&, const QString&, const QString&, const QString&,
                                    QMessageBox::StandardButton) override
    {
        return QMessageBox::Yes;
    }
    void show_error(const QString& title, const QString& text) override
    {
        report_problem(QMessageBox::Critical, title, text);
    }
    QString ask_save_file(const QString&, const QString&, const QString&) override { return QString(); }
    // The host is its own saving display: what a save does to the dialog lands in dialog_shown and
    // dialog_count of this same object, where the tests read it.
    saving_display& saving() override { return *this; }
    void tell(const QString&) override {}
    // Hands out a copy made at the call, so a later change to the values reaches the workflow only
    // when it asks again. The two setters below write back into the same values.
    workflow_options options() const override { return values; }
    void set_auto_save(bool on) override { values.auto_save = on; }
    void set_ignore_orientation(bool on) override { values.ignore_orientation = on; }
    void prepare_points() override {}
    // Of a brush record only the shrunk mask is taken over here, and only the background blur
    // below; other fields of the record never reach the values.
    void apply_record_controls(const brush_settings& record, bool) override
    {
        values.shrink_mask = record.shrink_mask;
    }
    void apply_record_placement(const brush_settings& record) override
    {
        values.background_blur = record.background_blur;
    }
    void load_background(const QString&) override {}
    void brush_read() override {}
    void raise_window() override {}
    void close_window() override {}
    void end_questions() override {}
    void resume_questions() override {}
    void show_word(const QString&, const QString&) override {}
    void withdraw_word() override {}

    void open(bool) override { dialog_shown = true; }
    void place() override {}
    // Starts again from zero, so dialog_count tells of the latest count only; the number passed in
    // is not kept.
    void start_count(int) override { dialog_count = 0; }
    void count_one() override { ++dialog_count; }
    void close() override { dialog_shown = false; }
    bool shown() const override { return dialog_shown; }
    bool cancel_offered() const override { return false; }
    bool cancelled() const override { return false; }
    void clear_cancelled() override {}
};

// A grey subject on a green backdrop, written as a PNG.
QString write_photo(const QString& path)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    // The subject covers x 10 to 29 and y 8 to 21, 20 x 14 pixels, which leaves green on every
    // side: 10 columns left and right, 8 rows above and below. PNG keeps both colours exact.
    for (int y = 8; y < 22; ++y)
        for (int x = 10; x < 30; ++x)
            image.setPixel(x, y, qRgb(128, 128, 128));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// An engine set up as the window sets up its own.
void prepare(keying_engine& engine)
{
    // Both tables are in place before calc_lut_full() is called; keep that order.
    engine.icc_lut = kiv::make_icc_lut();
    engine.lut = kiv::lut_rgba_variable::identity(17);
    engine.calc_lut_full();
}

// The order of the members matters. The store's path comes from dir, and flow is given the engine,
// the host and the store, so it stands last. Destruction runs the other way: flow goes first, and
// the settings are written out while their folder still exists.
struct workflow_fixture {
    QTemporaryDir dir;
    QSettings store{dir.filePath("settings.ini"), QSettings::IniFormat};
    keying_engine engine;
    plain_host host;
    photo_workflow flow{engine, host, store};

    workflow_fixture()
    {
        prepare(engine);
        QDir(dir.path()).mkpath("shoot");
        QDir(dir.path()).mkpath("out");
        // The slash at the end belongs to the folder's name here: output names are expected to
        // begin with "out/IMG_0001".
        flow.save_folder = dir.filePath("out") + "/";
    }
    // Only builds the path; no file is made until write_photo() is given it.
    QString shoot(const QString& name) const { return dir.filePath("shoot/" + name); }
};

} // namespace

TEST(photo_workflow, loads_names_and_saves_a_photo_without_a_window)
{
    // Counted before the fixture exists and compared at the end, so a widget that the workflow
    // made and left alive would show.
    const int widgets_before = QApplication::allWidgets().size();
    workflow_fixture f;
    const QString photo = write_photo(f.shoot("IMG_0001.png"));
    // A spy records only what is emitted after it was made, so all of them are attached before the
    // load.
    QSignalSpy path_changed(&f.flow, &photo_workflow::photo_path_changed);
    QSignalSpy name_changed(&f.flow, &photo_workflow::output_name_changed);
    QSignalSpy loaded(&f.flow, &photo_workflow::photo_loaded);
    QSignalSpy strip(&f.flow, &photo_workflow::thumbnails_changed);
    QSignalSpy done(&f.flow, &photo_workflow::action_done);

    f.flow.load_photo(photo, true, true, false);

    ASSERT_EQ(f.engine.working_photo().width(), 40);
    EXPECT_EQ(f.flow.photo_path, photo);
    // Asserted and not just expected, since last() on an empty spy would be out of range.
    ASSERT_FALSE(path_changed.isEmpty());
    EXPECT_EQ(path_changed.last().at(0).toString(), photo);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_TRUE(loaded.first().at(0).toBool()); // the first photo of the session
    ASSERT_FALSE(name_changed.isEmpty());
    EXPECT_EQ(name_changed.last().at(0).toString(), f.flow.output_name);
    EXPECT_TRUE(f.flow.output_name.startsWith(f.dir.filePath("out/IMG_0001"))) << f.flow.output_name.toStdString();
    EXPECT_FALSE(strip.isEmpty()); // the brush was read: the strip follows
    // Compared as a string, so the slash at the end counts.
    EXPECT_TRUE(f.flow.folder_watcher.directories().contains(f.dir.filePath("shoot") + "/"));

    const save_report report = f.flow.save(QString());
    ASSERT_EQ(report.written.size(), 1) << report.error.toStdString();
    EXPECT_TRUE(QFileInfo(report.written.first()).isFile());
    EXPECT_TRUE(report.written.first().startsWith(f.dir.filePath("out") + "/"));
    // This spy has listened since before the load, so one entry also shows that loading by itself
    // reported no finished action.
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first().at(0).toString(), QStringLiteral("ImageSaved"));
    EXPECT_TRUE(done.first().at(1).toStringList().isEmpty());
    EXPECT_EQ(f.host.dialog_count, 1);

    // A second photo of the same size is not the first any more.
    f.flow.load_photo(write_photo(f.shoot("IMG_0002.png")), true, true, false);
    // The spy keeps both loads, 1 + 1, and last() is the second one's.
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_FALSE(loaded.last().at(0).toBool());
    EXPECT_TRUE(f.host.problems.empty());
    EXPECT_EQ(QApplication::allWidgets().size(), widgets_before);
}

TEST(photo_workflow, reads_the_panels_through_the_host_each_time)
{
    struct row {
        const char* what;
        bool has_field;
        QString field;
        bool fixed;
        int x, y, padding;
        bool size_accepted;
    };
    // The padding counts on both sides: 80 - 2 x 39 leaves 2 rows and passes, 80 - 2 x 40 leaves
    // none and is refused. The width of 100 still has 20 columns then, so the height alone
    // decides. Without a fixed size even 0 x 0 is accepted.
    const row rows[] = {
        {"no field: the workflow's own stem", false, "ignored", false, 0, 0, 0, true},
        {"the field's text wins", true, "/elsewhere/custom", false, 0, 0, 0, true},
        {"fixed size with room for the padding", true, "/elsewhere/custom", true, 100, 80, 39, true},
        {"padding too big for the height", true, "/elsewhere/custom", true, 100, 80, 40, false},
    };
    for (const row& r : rows) {
        // A new fixture for each row, so that a problem from one row is not counted in the next.
        workflow_fixture f;
        // The path is set by hand and no such file exists: naming the output needs no loaded
        // photo.
        f.flow.photo_path = f.shoot("IMG_0001.png");
        f.flow.set_output_filename();
        f.host.values.has_output_field = r.has_field;
        f.host.values.output_field_text = r.field;
        f.host.values.fixed_size = r.fixed;
        f.host.values.size_x = r.x;
        f.host.values.size_y = r.y;
        f.host.values.padding = r.padding;

        EXPECT_EQ(f.flow.output_stem_text(), r.has_field ? r.field : f.flow.output_name) << r.what;
        EXPECT_EQ(f.flow.check_output_size(), r.size_accepted) << r.what;
        ASSERT_EQ(f.host.problems.size(), r.size_accepted ? 0u : 1u) << r.what;
        if (!r.size_accepted) {
            EXPECT_EQ(f.host.problems.front().icon, QMessageBox::Critical) << r.what;
        }
    }
}

TEST(photo_workflow, a_folder_batch_without_a_photo_reports_unattended_and_ends)
{
    workflow_fixture f;
    // Set as if the dialog were already up; otherwise the check below that it is closed would hold
    // without the batch doing anything.
    f.host.dialog_shown = true;

    f.flow.slot_save_folder();

    ASSERT_EQ(f.host.problems.size(), 1u);
    EXPECT_EQ(f.host.problems.front().unattended_depth, 1); // told while nobody need watch
    // Back at 0: the batch ended its unattended stretch although it gave up early.
    EXPECT_EQ(f.host.unattended_depth, 0);
    EXPECT_FALSE(f.host.dialog_shown);
    EXPECT_FALSE(f.flow.is_busy_saving);
    EXPECT_TRUE(f.flow.batch_start_photo.isEmpty());
}
