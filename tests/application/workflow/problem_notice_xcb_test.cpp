// The notice strip as a person meets it, on a real X server with the event
// dispatcher a desktop session runs, the input made by the server: it covers
// none of the photo and moves nothing when it comes, it stays one line
// however long the problem, its Close closes it (also during a folder
// batch, and after a word), and a photo the person opens or the companion
// sends that cannot be read is told in it, as the watched folder's is. Its
// line says what happened and to which file by its name, and a word is read
// whole, at the widths the window takes: checked on what the strip shows.
#include "kiv/metadata/exiftool.h"
#include "person_at_window.h"
#include "support/full_file_system.h"
#include "support/fake_metadata_tool.h"
#include "support/installed_translators.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "support/odd_pictures.h"
#include "support/screenshot.h"
#include "support/widget_lookup.h"
#include "support/x_server_input.h"
#include "window/problem_notice.h"
#include "window/scene_image.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using kiv_test::person_at_window;
using kiv_test::wait_for;

namespace {

constexpr QRgb tall_colour = qRgb(200, 60, 50);

// A photo taller than the view is wide for it: at fit it fills the view from
// its top row to its bottom one.
QString tall_photo(const person_at_window& s)
{
    QImage image(60, 200, QImage::Format_RGB32);
    image.fill(tall_colour);
    const QString path = s.staging() + "/tall.png";
    EXPECT_TRUE(image.save(path));
    return path;
}

// What a folder batch says when none of its outputs could be written.
QString failed_batch_text(int photos)
{
    QString lines;
    for (int i = 1; i <= photos; ++i)
        lines += QString("- /shoot/out/IMG_%1_mv_transparent_background.png: the file could not be written: "
                         "the disk is full\n")
                     .arg(i, 4, 10, QChar('0'));
    return "Some files could not be saved:\n" + lines;
}

void report_unattended(MainWindow& w, const QString& title, const QString& text)
{
    MainWindow::unattended_scope unattended(w);
    w.report_problem(QMessageBox::Critical, title, text);
}

QRect on_screen(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The brush layer's pixels changed in the photo's top rows.
int painted_at_the_top(const MainWindow& w, int rows)
{
    const auto& layer = w.engine().brush_layer;
    int n = 0;
    for (int y = 0; layer.data && y < std::min(rows, layer.height); ++y)
        for (int x = 0; x < layer.width; ++x)
            n += layer.data[static_cast<size_t>(y) * static_cast<size_t>(layer.width) + static_cast<size_t>(x)] != 127;
    return n;
}

void expect_through(person_at_window& s)
{
    kiv_test::input_mark mark(s.x);
    mark.send();
    EXPECT_TRUE(wait_for([&] { return mark.through() && s.settled(); }));
}

// What a label shows a person on its one line: its text where that stands
// whole within the label, else what fits of its first line, marked cut. A
// space that keeps words together reads as a space.
std::string shown(const QLabel& label)
{
    if (!label.isVisible())
        return std::string();
    const QFontMetrics metrics(label.font());
    const int room = label.contentsRect().width();
    const QString first = label.text().section(QLatin1Char('\n'), 0, 0);
    QString fits;
    for (const QChar c : first) {
        if (metrics.horizontalAdvance(fits + c) > room)
            return (fits + " [cut]").toStdString();
        fits += c;
    }
    fits.replace(QChar::Nbsp, QLatin1Char(' '));
    return (first == label.text() ? fits : fits + " [more lines]").toStdString();
}

// The same for a text: what the person reads.
QString as_read(QString text)
{
    return text.replace(QChar::Nbsp, QLatin1Char(' '));
}

// The window as the person sees it, kept under screenshots/ for them to
// look at (one picture for each case of a row).
QImage seen_as(QWidget& window, const QString& which)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath("screenshots");
    const QString path = QString("screenshots/%1.%2_%3.png").arg(test->test_suite_name(), test->name(), which);
    EXPECT_TRUE(window.grab().toImage().save(path));
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// The label's text, painted in the window as a person sees it, stands on one
// line: its light pixels on the strip's amber form one band no higher than a
// line, touching neither the label's top nor its bottom (two lines half cut
// would), and end before its right edge (a text running past it would).
::testing::AssertionResult one_whole_line(const QImage& seen, const QWidget& window, const QLabel& label)
{
    const QRect area(label.mapTo(&window, QPoint(0, 0)), label.size());
    if (!seen.rect().contains(area))
        return ::testing::AssertionFailure() << "the label lies outside the picture";
    int top = -1, bottom = -1, right = -1, gap = 0, widest_gap = 0;
    for (int y = 0; y < area.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < area.width(); ++x)
            if (qGreen(seen.pixel(area.x() + x, area.y() + y)) > 150) {
                ink = true;
                right = std::max(right, x);
            }
        if (ink) {
            if (top >= 0)
                widest_gap = std::max(widest_gap, gap);
            else
                top = y;
            bottom = y;
            gap = 0;
        } else if (top >= 0) {
            ++gap;
        }
    }
    const int line = QFontMetrics(label.font()).height();
    if (top < 0)
        return ::testing::AssertionFailure() << "nothing is painted in the label";
    if (top == 0 || bottom == area.height() - 1 || widest_gap > 1 || bottom - top + 1 > line)
        return ::testing::AssertionFailure() << "not one whole line: text from row " << top << " to " << bottom
                                             << " of " << area.height() << " (a line is " << line
                                             << "), an empty band of " << widest_gap << " rows between";
    if (right >= area.width() - 1)
        return ::testing::AssertionFailure() << "the text runs on past the label's right edge";
    return ::testing::AssertionSuccess();
}

// The window made `width` wide, as a person's screen or their hand makes it,
// and the strip laid out again for it (it keeps its gap to the right edge).
void make_wide(person_at_window& s, int width)
{
    const problem_notice& notice = *s.window->notice;
    const auto gap = [&] { return s.window->width() - notice.mapTo(s.window, QPoint(notice.width(), 0)).x(); };
    const int right_gap = gap();
    s.window->resize(width, s.window->height());
    ASSERT_TRUE(wait_for([&] { return s.window->width() == width && gap() == right_gap; })) << width;
}

// The widths the window takes: its least, and the 1280 it takes on a screen
// of 1366 x 768 (1300 at most, less a margin of 20).
std::vector<int> window_widths(const MainWindow& w)
{
    return {w.minimumWidth(), 1280};
}

// A folder of the long kind photographers keep their shoots in.
QString long_folder(const person_at_window& s, const char* last)
{
    const QString folder = s.root.path() +
                           "/Kunden 2024/Hochzeit Sommer-Lüdenscheidt, Standesamt und Feier im Schlossgarten"
                           "/Studio B, grüner Hintergrund, Serie 03 mit Hintergrundwechsel/" +
                           last;
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

// A folder batch started by the companion, run to its end; `during` runs at
// the end of its first photo's save.
void run_folder_batch(person_at_window& s, const std::function<void()>& during = {})
{
    bool saved = false;
    QObject context;
    QObject::connect(&s.flow(), &photo_workflow::action_done, &context, [&](const QString& name) {
        if (name != "ImageSaved" || !s.flow().batch_running() || saved)
            return;
        saved = true;
        if (during)
            during();
    });
    s.send("DoAction", {{"Name", "ExportAllInFolder"}});
    ASSERT_TRUE(wait_for([&] { return saved && !s.flow().batch_running() && s.settled(); }, 300000));
    expect_through(s);
}

} // namespace

// A folder batch's long failure is up while a tall photo fills the view at
// fit: the view stays where it was, nothing of the strip lies over it, the
// strip is one line, and a brush click on the photo's top row paints there.
TEST(problem_notice, a_long_batch_failure_stays_one_line_and_leaves_every_pixel_of_the_photo_reachable)
{
    person_at_window s;
    const QString tall = tall_photo(s);
    s.call("LoadFiles", {{"Photo", tall}});
    ASSERT_TRUE(wait_for([&] { return s.flow().photo_path == tall && s.settled() && s.shown_anew(); }));
    s.x.click(*s.window->tool_group->button(0)); // the black brush
    expect_through(s);
    ASSERT_TRUE(s.window->tool_group->button(0)->isChecked());

    // The Navigator's Fit, as the person presses it.
    QPushButton* fit = nullptr;
    for (QPushButton* button : s.window->findChildren<QPushButton*>())
        if (button->text() == "Fit" && button->isVisible())
            fit = button;
    ASSERT_NE(fit, nullptr);
    s.x.click(*fit);
    expect_through(s);

    QWidget& viewport = *s.window->main_view->viewport();
    const QRect view_before = on_screen(viewport);
    const QRectF photo = s.window->main_item->boundingRect();
    const auto photo_top = [&] {
        return s.window->main_view->mapFromScene(QPointF(photo.center().x(), photo.top() + 0.5));
    };
    ASSERT_TRUE(wait_for([&] { return photo_top().y() >= 0 && photo_top().y() < 8; }))
        << "the photo does not fill the view from its top: " << photo_top().y();
    const QPoint top_row = photo_top();

    report_unattended(*s.window, "Error", failed_batch_text(80));
    problem_notice& notice = *s.window->notice;
    ASSERT_TRUE(wait_for([&] { return notice.isVisible(); }));
    kiv_test::spin(50); // the strip laid out and painted

    EXPECT_EQ(on_screen(viewport), view_before) << "the view moved when the strip came";
    EXPECT_EQ(photo_top(), top_row) << "the photo moved when the strip came";
    EXPECT_FALSE(on_screen(notice).intersects(on_screen(*s.window->main_view))) << "the strip lies over the view";
    EXPECT_LE(notice.height(), 30) << "the strip is not one line";
    EXPECT_EQ(notice.count(), 1);
    EXPECT_TRUE(notice.text().endsWith("the disk is full\n")) << "the notice's text is not the whole problem";
    EXPECT_FALSE(notice.more_label->isHidden()) << "nothing says where the rest of the text is";
    EXPECT_TRUE(notice.more_label->text().contains("Ctrl+Shift+L")) << notice.more_label->text().toStdString();

    // As a person sees it: the strip, its one line, and the photo's top row
    // just under it.
    const QImage seen = kiv_test::saved_screenshot(s.window->grab().toImage());
    EXPECT_TRUE(kiv_test::pixel_near(seen, notice.mapTo(s.window, QPoint(4, notice.height() / 2)), QColor(122, 74, 28)));
    EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.text_label));
    EXPECT_TRUE(kiv_test::pixel_near(seen, viewport.mapTo(s.window, QPoint(top_row.x(), std::max(top_row.y(), 1))),
                                     QColor(tall_colour), 24));

    // Everywhere on the view a press reaches the view.
    for (const QPoint at : {QPoint(1, 1), QPoint(viewport.width() / 2, 1), QPoint(viewport.width() - 2, 1),
                            QPoint(viewport.width() / 2, viewport.height() / 2)})
        EXPECT_EQ(QApplication::widgetAt(viewport.mapToGlobal(at)), &viewport) << at.x() << "," << at.y();

    s.x.click_at(viewport.mapToGlobal(top_row));
    expect_through(s);
    EXPECT_GT(painted_at_the_top(*s.window, 3), 0) << "the click on the photo's top row painted nothing";
    EXPECT_TRUE(notice.isVisible()) << "the click closed the strip";
}

// The strip keeps its place across the top strip of the window when the
// window is made wider or narrower, and the view keeps its height.
TEST(problem_notice, the_notice_keeps_its_width_when_the_window_is_resized)
{
    person_at_window s;
    report_unattended(*s.window, "Photo not loaded", "\"/shoot/IMG_2.jpg\" could not be read.");
    problem_notice& notice = *s.window->notice;
    ASSERT_TRUE(wait_for([&] { return notice.isVisible(); }));
    const int view_height = s.window->main_view->height();
    const QSize size = s.window->size();
    for (const int wider : {240, -100, 0}) {
        SCOPED_TRACE(wider);
        s.window->resize(size + QSize(wider, 0));
        ASSERT_TRUE(wait_for([&] { return s.window->width() == size.width() + wider; }));
        kiv_test::spin(50);
        const int right_gap = s.window->width() - notice.mapTo(s.window, QPoint(notice.width(), 0)).x();
        const int left = notice.mapTo(s.window, QPoint(0, 0)).x();
        // Between the settings and the about buttons, whatever the width.
        EXPECT_LT(left, 120);
        EXPECT_LT(right_gap, 120);
        EXPECT_GT(notice.width(), s.window->width() - 240);
        EXPECT_EQ(s.window->main_view->height(), view_height);
        EXPECT_FALSE(on_screen(notice).intersects(on_screen(*s.window->main_view)));
    }
}

// A word is said in the strip (a refused press), then a problem comes: the
// problem's Close closes the strip when the person clicks it; a word has no
// Close to press.
TEST(problem_notice, a_problem_notice_after_a_word_is_closed_with_the_mouse)
{
    person_at_window s;
    problem_notice& notice = *s.window->notice;
    s.window->problems.show_word("Photo being loaded", "wait");
    ASSERT_TRUE(wait_for([&] { return notice.isVisible(); }));
    EXPECT_FALSE(notice.close_button->isVisible()) << "a word shows a Close";
    report_unattended(*s.window, "Photo not loaded", "\"/shoot/IMG_2.jpg\" could not be read.");
    ASSERT_TRUE(notice.close_button->isVisible());
    kiv_test::spin(50);
    s.x.click(*notice.close_button);
    expect_through(s);
    EXPECT_TRUE(notice.isHidden()) << "Close did not close the strip";
    EXPECT_EQ(notice.count(), 0);
    s.window->problems.withdraw_word();
    EXPECT_TRUE(notice.isHidden());
}

// A problem comes while the folder batch saves (the batch is unattended):
// a click on its Close closes it, it is no refused press, and the batch
// saves on.
TEST(problem_notice, the_notice_is_closed_with_the_mouse_during_a_folder_batch)
{
    person_at_window s(false);
    s.gate.open();
    log_capture log;
    problem_notice& notice = *s.window->notice;
    report_unattended(*s.window, "Brush not saved", "The brush file could not be written.");
    ASSERT_TRUE(wait_for([&] { return notice.isVisible(); }));
    kiv_test::spin(50);
    bool clicked = false;
    QObject::connect(&s.flow(), &photo_workflow::action_done, &notice, [&](const QString& name) {
        if (name != "ImageSaved" || s.flow().batch_start_photo.isEmpty() || clicked)
            return;
        clicked = true;
        s.x.click(*notice.close_button);
    });
    s.send("DoAction", {{"Name", "ExportAllInFolder"}});
    ASSERT_TRUE(wait_for([&] { return clicked && !s.flow().batch_running() && s.settled(); }, 120000));
    expect_through(s);
    EXPECT_TRUE(log.matching("Folder being saved: ").isEmpty()) << "the click on Close was refused";
    EXPECT_TRUE(wait_for([&] { return notice.isHidden(); })) << "Close did not close the strip";
    EXPECT_EQ(notice.count(), 0);
    EXPECT_EQ(s.images_saved(), 4) << "the batch did not save the folder's four photos";
}

// A file the program refuses, opened by the person with the photo panel's
// button or sent by the companion: "Photo not loaded" with its file in the
// strip, no box, as a newcomer's is told, in the person's language; the
// view shows no photo.
TEST(problem_notice, a_refused_photo_opened_or_sent_is_told_in_the_notice)
{
    const char* const kinds[] = {"four_bit.bmp", "bilevel.pbm", "signed_16_bit_grey.tif", "bilevel.xbm"};
    struct way {
        const char* what;
        void (*load)(person_at_window&, const QString&);
    };
    const way ways[] = {
        {"the photo panel's button",
         [](person_at_window& s, const QString& path) {
             QAbstractButton* open = kiv_test::button_whose_tooltip_starts(
                 *s.window, QCoreApplication::translate("photo_panel", "Load a photo. This is the photo taken with a "
                                                                       "regular lighting setup."));
             ASSERT_NE(open, nullptr);
             kiv_test::script steps;
             steps.then([] { return true; }, [&] { s.x.click(*open); });
             steps.then([] { return kiv_test::modal_of_type<QFileDialog>() != nullptr; },
                        [&] {
                            auto* dialog = kiv_test::modal_of_type<QFileDialog>();
                            dialog->selectFile(path);
                            static_cast<QDialog*>(dialog)->accept();
                        });
             ASSERT_TRUE(wait_for([&] { return steps.done() && s.flow().photo_path == path && s.settled(); }));
         }},
        {"the companion's LoadFiles",
         [](person_at_window& s, const QString& path) {
             s.call("LoadFiles", {{"Photo", path}});
             ASSERT_TRUE(wait_for([&] { return s.flow().photo_path == path && s.settled(); }));
         }},
    };
    const struct {
        const char* code;
        const char* title;
    } languages[] = {{"en", "Photo not loaded"}, {"de", "Foto nicht geladen"}, {"fr", "Photo non chargée"}};
    for (const auto& language : languages) {
        std::unique_ptr<kiv_test::installed_translators> translated;
        if (QString(language.code) != "en") {
            translated = std::make_unique<kiv_test::installed_translators>(language.code);
            ASSERT_TRUE(translated->installed) << language.code;
        }
        for (const way& w : ways) {
            person_at_window s;
            s.gate.open();
            // All there before the first is opened: the folder of a photo
            // opened is watched, and a file arriving there is a newcomer.
            const QString folder = s.root.path() + "/refused";
            ASSERT_TRUE(QDir().mkpath(folder));
            for (const char* kind : kinds) {
                bool written = false;
                for (const kiv_test::odd_picture& p : kiv_test::odd_pictures())
                    if (QString::fromLatin1(p.file_name) == QLatin1String(kind))
                        written = p.write(folder + "/" + kind);
                ASSERT_TRUE(written) << kind;
            }
            for (const char* kind : kinds) {
                SCOPED_TRACE(std::string(language.code) + ", " + w.what + ", " + kind);
                const QString refused = folder + "/" + kind;
                const int before = s.window->notice->count();
                w.load(s, refused);
                expect_through(s);
                problem_notice& notice = *s.window->notice;
                EXPECT_TRUE(notice.isVisible()) << "no word of the refused photo";
                EXPECT_EQ(notice.title().toStdString(), language.title);
                EXPECT_TRUE(notice.text().contains(refused)) << notice.text().toStdString();
                EXPECT_EQ(notice.count(), before + 1);
                EXPECT_TRUE(s.boxes.boxes.empty()) << s.boxes.boxes.front().text.toStdString();
                EXPECT_FALSE(s.window->engine().working_photo()) << "a photo is shown for the refused file";
            }
            if (QString(language.code) == "en") {
                const QImage seen = kiv_test::saved_screenshot(s.window->grab().toImage());
                const problem_notice& notice = *s.window->notice;
                EXPECT_TRUE(kiv_test::pixel_near(seen, notice.mapTo(s.window, QPoint(4, notice.height() / 2)),
                                                 QColor(122, 74, 28)));
            }
        }
    }
}

// A failure list of 40 lines given to the strip shows one whole line at
// every width the window takes, as it is painted: never the list's lines
// cut through by the strip's edges.
TEST(problem_notice, a_forty_line_failure_list_shows_one_whole_line)
{
    person_at_window s;
    report_unattended(*s.window, "Error", failed_batch_text(40));
    problem_notice& notice = *s.window->notice;
    ASSERT_TRUE(wait_for([&] { return notice.isVisible(); }));
    for (const int width : window_widths(*s.window)) {
        SCOPED_TRACE(width);
        make_wide(s, width);
        const QImage seen = seen_as(*s.window, QString::number(width));
        EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.text_label));
        EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.title_label));
        EXPECT_EQ(shown(*notice.title_label), "Error");
        const QString line = QString::fromStdString(shown(*notice.text_label));
        EXPECT_TRUE(line.startsWith("Some files could not be saved: - /shoot/out/IMG_0001_mv")) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QChar(0x2026))) << "the line is not marked as cut: " << line.toStdString();
        EXPECT_TRUE(notice.more_label->isVisible());
    }
}

// A photo the program refuses, sent from a long folder, then one arriving
// there: the line names the file by its name, in the person's language,
// whole at every width the window takes; its folder is under the pointer
// and in the log.
TEST(problem_notice, a_refused_photo_in_a_long_folder_is_named_on_the_line)
{
    const struct {
        const char* code;
        const char* line; // what the strip's line says
        const char* newcomer_begins; // and of a newcomer, first
    } languages[] = {
        {"en", "\"IMG_0815.bmp\" could not be read.", "\"IMG_0816.bmp\" could not be read. It is tried again"},
        {"de", "„IMG_0815.bmp“ konnte nicht gelesen werden.", "„IMG_0816.bmp“ konnte nicht gelesen werden. Sobald"},
        {"fr", "Impossible de lire « IMG_0815.bmp ».", "Impossible de lire « IMG_0816.bmp ». Nouvel essai"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        std::unique_ptr<kiv_test::installed_translators> translated;
        if (QString(language.code) != "en") {
            translated = std::make_unique<kiv_test::installed_translators>(language.code);
            ASSERT_TRUE(translated->installed);
        }
        person_at_window s;
        s.gate.open();
        const QString folder = long_folder(s, "Aufnahmen");
        const auto write_refused = [](const QString& path) {
            for (const kiv_test::odd_picture& p : kiv_test::odd_pictures())
                if (QString::fromLatin1(p.file_name) == QLatin1String("four_bit.bmp"))
                    return p.write(path);
            return false;
        };
        const QString refused = folder + "/IMG_0815.bmp";
        ASSERT_TRUE(write_refused(refused));
        log_capture log;
        s.call("LoadFiles", {{"Photo", refused}});
        ASSERT_TRUE(wait_for([&] { return s.flow().photo_path == refused && s.settled(); }));
        expect_through(s);
        problem_notice& notice = *s.window->notice;
        ASSERT_TRUE(notice.isVisible()) << "no word of the refused photo";
        EXPECT_EQ(notice.count(), 1);
        for (const int width : window_widths(*s.window)) {
            SCOPED_TRACE(width);
            make_wide(s, width);
            EXPECT_EQ(shown(*notice.text_label), language.line);
            const QImage seen = seen_as(*s.window, QString("%1_%2").arg(language.code).arg(width));
            EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.text_label));
            EXPECT_TRUE(kiv_test::pixel_near(seen, notice.mapTo(s.window, QPoint(4, notice.height() / 2)),
                                             QColor(122, 74, 28)));
        }
        // The folder is at hand: under the pointer and in the log.
        EXPECT_TRUE(notice.text_label->toolTip().contains(refused)) << notice.text_label->toolTip().toStdString();
        EXPECT_FALSE(log.matching(notice.title() + ": ").filter(refused).isEmpty());

        // One that arrives in the folder, watched now, as camera software
        // delivers it: written beside it, then renamed into it.
        const QString arrived = folder + "/IMG_0816.bmp";
        ASSERT_TRUE(write_refused(s.staging() + "/IMG_0816.bmp"));
        ASSERT_TRUE(QFile::rename(s.staging() + "/IMG_0816.bmp", arrived));
        ASSERT_TRUE(wait_for([&] { return notice.count() == 2 && s.settled(); })) << "no word of the newcomer";
        EXPECT_EQ(shown(*notice.text_label).rfind(language.newcomer_begins, 0), 0u) << shown(*notice.text_label);
        EXPECT_TRUE(one_whole_line(seen_as(*s.window, QString("%1_newcomer").arg(language.code)), *s.window,
                                   *notice.text_label));
        EXPECT_TRUE(notice.text_label->toolTip().contains(arrived)) << notice.text_label->toolTip().toStdString();
    }
}

// A folder batch into a full disk, in a long folder: the line says how many
// files could not be saved and that the disk is full, then names the first
// file, in the person's language, at the width the window takes on a
// 1366 x 768 screen. The folder is under the pointer.
TEST(problem_notice, a_batch_into_a_full_disk_says_how_many_failed_and_why)
{
    const struct {
        const char* code;
        const char* title;
        const char* begins; // the line, up to the first file's name
    } languages[] = {
        {"en", "Error", "Could not save 4 files: the file could not be written: the disk is full (p1_mv"},
        {"de", "Fehler",
         "4 Dateien nicht gespeichert: die Datei konnte nicht geschrieben werden: der Datenträger ist voll (p1_mv"},
        {"fr", "Erreur",
         "4 fichiers non enregistrés\u00a0: le fichier n'a pas pu être écrit\u00a0: le disque est plein (p1_mv"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        std::unique_ptr<kiv_test::installed_translators> translated;
        if (QString(language.code) != "en") {
            translated = std::make_unique<kiv_test::installed_translators>(language.code);
            ASSERT_TRUE(translated->installed);
        }
        person_at_window s(false);
        s.gate.open();
        const QString out = long_folder(s, "Ausgabe freigestellt");
        const kiv_test::full_file_system full(out);
        if (!full.ok)
            GTEST_SKIP() << full.why;
        s.call("SetPath", {{"Name", "ExportLocation"}, {"Value", out}});
        run_folder_batch(s);
        problem_notice& notice = *s.window->notice;
        ASSERT_TRUE(notice.isVisible());
        make_wide(s, 1280);
        EXPECT_EQ(shown(*notice.title_label), language.title);
        const QString line = QString::fromStdString(shown(*notice.text_label));
        EXPECT_TRUE(line.startsWith(as_read(QString::fromUtf8(language.begins)))) << line.toStdString();
        const QImage seen = seen_as(*s.window, language.code);
        EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.text_label));
        EXPECT_TRUE(notice.text_label->toolTip().contains(out + "/p1_mv")) << notice.text_label->toolTip().toStdString();
        EXPECT_EQ(notice.text().count(out), 4) << notice.text().toStdString();
    }
}

// A folder batch whose tags the metadata tool fails to write: "Saved without
// tags" with how many files, why, and the first file's name on the line, in
// the person's language, at the width the window takes on a 1366 x 768
// screen. The folder is under the pointer.
TEST(problem_notice, a_batch_saved_without_tags_names_the_file_and_why)
{
    const struct {
        const char* code;
        const char* title;
        const char* begins; // %1 how many files the whole text lists
        const char* why;
    } languages[] = {
        {"en", "Saved without tags", "%1 files: ", "the metadata tool failed ("},
        {"de", "Ohne Metadaten gespeichert", "%1 Dateien: ", "das Metadaten-Werkzeug ist ausgefallen ("},
        {"fr", "Enregistré sans métadonnées", "%1 fichiers\u00a0: ", "l'outil de métadonnées a échoué ("},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        std::unique_ptr<kiv_test::installed_translators> translated;
        if (QString(language.code) != "en") {
            translated = std::make_unique<kiv_test::installed_translators>(language.code);
            ASSERT_TRUE(translated->installed);
        }
        person_at_window s(false);
        s.gate.open();
        const QString out = long_folder(s, "Ausgabe freigestellt");
        s.call("SetPath", {{"Name", "ExportLocation"}, {"Value", out}});
        // The photo was loaded with the installed tool; one that fails on
        // every write takes the batch.
        kiv_test::fake_metadata_tool fake(s.root.path(), kiv_test::fake_metadata_tool::on_write::crash);
        ASSERT_TRUE(fake.ok);
        run_folder_batch(s);
        problem_notice& notice = *s.window->notice;
        ASSERT_TRUE(notice.isVisible());
        make_wide(s, 1280);
        EXPECT_EQ(shown(*notice.title_label), language.title);
        const int listed = notice.text().count(QStringLiteral("\n- ")) + (notice.text().startsWith("- ") ? 1 : 0);
        EXPECT_GE(listed, 4) << notice.text().toStdString();
        // How many, why, and the first photo's file by its name (its
        // output or its brush file, whichever the list names first).
        const QString line = QString::fromStdString(shown(*notice.text_label));
        EXPECT_TRUE(line.startsWith(as_read(QString::fromUtf8(language.begins).arg(listed)))) << line.toStdString();
        EXPECT_TRUE(line.contains(as_read(QString::fromUtf8(language.why)) + "p1")) << line.toStdString();
        const QImage seen = seen_as(*s.window, language.code);
        EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.text_label));
        EXPECT_TRUE(notice.text_label->toolTip().contains(out + "/p1_mv")) << notice.text_label->toolTip().toStdString();
    }
}

namespace {

// A brush file of w x h for a photo, its record naming a background.
bool write_brush(const QString& path, int w, int h, const QString& background = QString())
{
    keying_members::image_w8 layer(w, h, false);
    std::memset(layer.data, 127, static_cast<size_t>(layer.size));
    brush_settings record;
    record.crop_right = w - 1;
    record.crop_bottom = h - 1;
    record.background_path = background;
    return write_brush_file(path, layer, hex_encode(make_brush_record(record).serialize(false))).ok;
}

// A metadata tool that ends as soon as it starts: no read succeeds.
struct failing_metadata_tool {
    explicit failing_metadata_tool(const QString& folder) : script(folder + "/failing_tool.pl")
    {
        QFile f(script);
        ok = f.open(QIODevice::WriteOnly) && f.write("exit 3;\n") > 0;
        f.close();
        kiv::exiftool::shutdown();
        QSettings().setValue("exiftool_script", script);
    }
    ~failing_metadata_tool()
    {
        kiv::exiftool::shutdown();
        QSettings().remove("exiftool_script");
    }
    QString script;
    bool ok = false;
};

} // namespace

// What goes wrong with a brush file or a background while the companion
// works, in a long folder: the strip's line names the file by its name first
// and holds the reason, in the person's language, read whole at the width the
// window takes on a 1366 x 768 screen; the folder is under the pointer. The
// brush files that cannot be written lie on a full disk.
TEST(problem_notice, a_brush_or_background_problem_names_its_file_on_the_line)
{
    enum { en, de, fr };
    const struct {
        const char* code;
        const char* quote; // what opens a quoted name
    } languages[] = {{"en", "\""}, {"de", "\u201e"}, {"fr", "\u00ab\u00a0"}};
    // In the order the companion meets them: its own brush last, as it stays
    // for every photo without one.
    enum { background, kept, settings, not_saved, not_applied };
    const struct {
        const char* what;
        const char* file; // named on the line
        const char* title[3];
        const char* reason[3];
    } rows[] = {
        {"a brush naming a background that is no picture",
         "Hintergrund Schlossgarten.png",
         {"Background", "Hintergrund", "Arrière-plan"},
         {"as a background", "als Hintergrund", "comme arrière-plan"}},
        {"corrections left on a full disk",
         "IMG_0817.brush",
         {"Corrections kept in memory", "Korrekturen im Speicher behalten", "Corrections gardées en mémoire"},
         {"the disk is full", "der Datenträger ist voll", "le disque est plein"}},
        {"a brush whose settings the metadata tool cannot read",
         "IMG_0818.png",
         {"Settings not read", "Einstellungen nicht gelesen", "Réglages non lus"},
         {"the metadata tool failed", "das Metadaten-Werkzeug ist ausgefallen", "l'outil de métadonnées a échoué"}},
        {"the companion's brush saved onto a full disk",
         "IMG_0815_kopie.brush",
         {"Brush not saved", "Pinsel nicht gespeichert", "Pinceau non enregistré"},
         {"the disk is full", "der Datenträger ist voll", "le disque est plein"}},
        {"the companion's brush of another size",
         "IMG_0815_klein.brush",
         {"Brush not applied", "Pinsel nicht angewendet", "Pinceau non appliqué"},
         {"10 × 10 pixels, the photo 40 × 30", "10 × 10 Pixel, das Foto 40 × 30", "10 × 10 pixels, la photo 40 × 30"}},
    };
    std::string no_full_disk;
    for (const int language : {en, de, fr}) {
        SCOPED_TRACE(languages[language].code);
        std::unique_ptr<kiv_test::installed_translators> translated;
        if (language != en) {
            translated = std::make_unique<kiv_test::installed_translators>(languages[language].code);
            ASSERT_TRUE(translated->installed);
        }
        person_at_window s(false);
        s.gate.open();
        const QString folder = long_folder(s, "Aufnahmen");
        const QString full_folder = long_folder(s, "Aufnahmen, Platte voll");
        kiv_test::full_file_system full(full_folder, 64 << 10);
        const auto picture = [](const QString& path) {
            kiv_test::write_picture(path, qRgb(90, 200, 60));
            return path;
        };
        // All there before the first photo of a folder is opened (a file
        // arriving in it is a newcomer).
        const QString with_background = picture(folder + "/IMG_0816.png");
        const QString no_picture = folder + "/" + rows[background].file;
        kiv_test::write_picture(no_picture, 0);
        ASSERT_TRUE(QFile(no_picture).resize(40));
        ASSERT_TRUE(write_brush(brush_file_path(with_background), 40, 30, no_picture));
        const QString with_settings = picture(folder + "/" + rows[settings].file);
        ASSERT_TRUE(write_brush(brush_file_path(with_settings), 40, 30));
        const QString last = picture(folder + "/IMG_0819.png");
        ASSERT_TRUE(write_brush(folder + "/" + rows[not_applied].file, 10, 10));
        QString on_full_disk;
        if (full.ok) {
            on_full_disk = picture(full_folder + "/IMG_0817.png");
            ASSERT_TRUE(full.fill_up());
        } else {
            no_full_disk = full.why;
        }

        problem_notice& notice = *s.window->notice;
        const auto check = [&](int row, const QString& its_folder) {
            const auto& r = rows[row];
            SCOPED_TRACE(r.what);
            ASSERT_TRUE(wait_for([&] { return notice.isVisible() && s.settled(); }));
            ASSERT_EQ(notice.title().toStdString(), r.title[language]) << notice.text().toStdString();
            make_wide(s, 1280);
            const QString line = QString::fromStdString(shown(*notice.text_label));
            EXPECT_TRUE(line.startsWith(as_read(QString::fromUtf8(languages[language].quote) + r.file)))
                << line.toStdString();
            EXPECT_TRUE(line.contains(as_read(QString::fromUtf8(r.reason[language])))) << line.toStdString();
            const QImage seen = seen_as(*s.window, QString("%1_%2").arg(languages[language].code, r.file));
            EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.text_label));
            EXPECT_TRUE(notice.text_label->toolTip().contains(its_folder + "/"))
                << notice.text_label->toolTip().toStdString();
            // Closed as the person closes it, for the next row.
            s.x.click(*notice.close_button);
            expect_through(s);
            ASSERT_TRUE(notice.isHidden());
        };

        s.call("LoadFiles", {{"Photo", with_background}});
        check(background, folder);

        if (full.ok) {
            // A stroke of the black brush on a photo whose folder takes no
            // more, then the companion's next photo.
            s.call("LoadFiles", {{"Photo", on_full_disk}});
            ASSERT_TRUE(
                wait_for([&] { return s.flow().photo_path == on_full_disk && s.settled() && s.shown_anew(); }));
            s.x.click(*s.window->tool_group->button(0));
            expect_through(s);
            const QPoint middle = s.window->main_view->mapFromScene(s.window->main_item->boundingRect().center());
            s.x.click_at(s.window->main_view->viewport()->mapToGlobal(middle));
            expect_through(s);
            s.x.click(*s.window->tool_group->button(0)); // the brush off again
            expect_through(s);
            s.call("LoadFiles", {{"Photo", last}});
            check(kept, full_folder);
        }

        {
            failing_metadata_tool tool(s.root.path());
            ASSERT_TRUE(tool.ok);
            s.call("LoadFiles", {{"Photo", with_settings}});
            check(settings, folder);
        }

        if (full.ok) {
            s.call("SaveBrush", {{"FileName", full_folder + "/" + rows[not_saved].file}});
            check(not_saved, full_folder);
        }

        s.call("LoadBrush", {{"Filename", folder + "/" + rows[not_applied].file}});
        check(not_applied, folder);
    }
    if (!no_full_disk.empty())
        GTEST_SKIP() << no_full_disk << ": the full disk's rows were left out";
}

namespace {

// The word on the strip is read whole at every width the window takes: its
// title and its text, as painted.
void expect_word_read_whole(person_at_window& s, const char* title, const QString& which)
{
    problem_notice& notice = *s.window->notice;
    ASSERT_TRUE(notice.isVisible()) << "no word";
    ASSERT_EQ(notice.title().toStdString(), title);
    for (const int width : window_widths(*s.window)) {
        SCOPED_TRACE(width);
        make_wide(s, width);
        EXPECT_EQ(shown(*notice.title_label), title);
        EXPECT_EQ(shown(*notice.text_label), as_read(notice.text()).toStdString());
        const QImage seen = seen_as(*s.window, QString("%1_%2").arg(which).arg(width));
        EXPECT_TRUE(one_whole_line(seen, *s.window, *notice.text_label));
    }
}

} // namespace

// Why a press is refused is read whole on the strip at the window's least
// width and at 1280, in the person's language: the word of a photo the
// companion sent being loaded, and of a folder batch, each for a Delete
// pressed meanwhile.
TEST(problem_notice, the_word_for_a_refused_press_is_read_whole_at_every_width)
{
    const struct {
        const char* code;
        const char* loading; // the words' titles
        const char* batch;
    } languages[] = {
        {"en", "Photo being loaded", "Folder being saved"},
        {"de", "Foto wird geladen", "Ordner wird gespeichert"},
        {"fr", "Photo en cours de chargement", "Dossier en cours d'enregistrement"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        std::unique_ptr<kiv_test::installed_translators> translated;
        if (QString(language.code) != "en") {
            translated = std::make_unique<kiv_test::installed_translators>(language.code);
            ASSERT_TRUE(translated->installed);
        }
        person_at_window s(false);
        // The word stays after the work, to be looked at.
        s.window->problems.word_hold_ms = 600000;

        // Delete pressed while the companion's photo waits for its decode.
        kiv_test::input_mark mark(s.x);
        kiv_test::script steps;
        steps.then([&] { return s.gate.started(); },
                   [&] {
                       s.x.click(*s.window->delete_button);
                       mark.send();
                   });
        steps.then([&] { return mark.through(); }, [&] { s.gate.open(); });
        s.send("LoadFiles", {{"Photo", s.sent}});
        const bool loaded = wait_for([&] { return steps.done() && s.flow().photo_path == s.sent && s.settled(); });
        s.gate.open();
        ASSERT_TRUE(loaded);
        expect_through(s);
        expect_word_read_whole(s, language.loading, QString("%1_loading").arg(language.code));

        // Delete pressed during a folder batch.
        run_folder_batch(s, [&] { s.x.click(*s.window->delete_button); });
        expect_word_read_whole(s, language.batch, QString("%1_batch").arg(language.code));
        EXPECT_FALSE(s.deletion_asked()) << "a refused Delete was carried out";
    }
}
