// One way to report a problem: always to the log; to a box while someone
// works at the window, to the notice strip while the window works unattended.
#include "kiv/base/critical_box.h"
#include "support/event_wait.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// How long a word stays at least, for a person to read it.
constexpr qint64 readable_ms = 3000;

struct window_fixture {
    message_box_recorder boxes{QMessageBox::Ok};
    MainWindow window;
    window_fixture() { EXPECT_TRUE(kiv_test::wait_for([this] { return window.restore_finished; })); }
};

} // namespace

TEST(problems, a_box_when_attended_and_the_notice_strip_when_unattended_both_logged)
{
    struct case_t {
        const char* what;
        bool unattended;
        QMessageBox::Icon icon;
    };
    const std::vector<case_t> cases{
        {"attended critical", false, QMessageBox::Critical},
        {"attended warning", false, QMessageBox::Warning},
        {"unattended critical", true, QMessageBox::Critical},
        {"unattended warning", true, QMessageBox::Warning},
    };
    for (const case_t& c : cases) {
        window_fixture f;
        log_capture log;
        {
            std::unique_ptr<MainWindow::unattended_scope> scope;
            if (c.unattended)
                scope = std::make_unique<MainWindow::unattended_scope>(f.window);
            EXPECT_EQ(f.window.works_unattended(), c.unattended) << c.what;
            f.window.report_problem(c.icon, "Disk", "The share went away.");
        }
        EXPECT_FALSE(f.window.works_unattended()) << c.what;
        EXPECT_EQ(log.matching("Disk: The share went away.").size(), 1) << c.what;
        if (c.unattended) {
            EXPECT_TRUE(f.boxes.boxes.empty()) << c.what;
            EXPECT_FALSE(f.window.notice->isHidden()) << c.what;
            EXPECT_EQ(f.window.notice->title(), "Disk") << c.what;
            EXPECT_EQ(f.window.notice->text(), "The share went away.") << c.what;
        } else {
            ASSERT_EQ(f.boxes.boxes.size(), 1u) << c.what;
            EXPECT_EQ(f.boxes.boxes[0].icon, c.icon) << c.what;
            EXPECT_EQ(f.boxes.boxes[0].title, "Disk") << c.what;
            EXPECT_EQ(f.boxes.boxes[0].text, "The share went away.") << c.what;
            EXPECT_TRUE(f.window.notice->isHidden()) << c.what;
        }
    }
}

TEST(problems, the_notice_counts_what_came_before_and_closing_starts_afresh)
{
    window_fixture f;
    MainWindow::unattended_scope scope(f.window);
    problem_notice& notice = *f.window.notice;
    f.window.report_problem(QMessageBox::Warning, "First", "one");
    EXPECT_TRUE(notice.more_label->isHidden());
    f.window.report_problem(QMessageBox::Critical, "Second", "two");
    f.window.report_problem(QMessageBox::Critical, "Third", "<b>three</b>");
    EXPECT_EQ(notice.count(), 3);
    EXPECT_EQ(notice.title(), "Third");
    EXPECT_EQ(notice.text_label->textFormat(), Qt::PlainText); // a file name is never markup
    EXPECT_FALSE(notice.more_label->isHidden());
    EXPECT_TRUE(notice.more_label->text().startsWith("2 earlier problems")) << notice.more_label->text().toStdString();

    notice.close_button->click();
    EXPECT_TRUE(notice.isHidden());
    f.window.report_problem(QMessageBox::Warning, "Fourth", "four");
    EXPECT_EQ(notice.count(), 1);
    EXPECT_TRUE(notice.more_label->isHidden());
}

// Why a press was refused is a word, not a problem: no box even when
// attended, not counted, and when it is withdrawn the strip shows again what
// it showed before, or nothing; withdrawn right after the press, it stays
// for its hold first, so that it can be read.
TEST(problems, a_refused_press_s_word_is_no_problem_and_goes_when_withdrawn)
{
    window_fixture f;
    problem_notice& notice = *f.window.notice;
    QElapsedTimer since_press;
    since_press.start();
    f.window.problems.show_word("Busy", "wait");
    EXPECT_FALSE(notice.isHidden());
    EXPECT_EQ(notice.title(), "Busy");
    EXPECT_EQ(notice.count(), 0);
    EXPECT_TRUE(f.boxes.boxes.empty());
    f.window.problems.show_word("Busy", "wait");
    EXPECT_TRUE(notice.more_label->isHidden()) << "a second word counted as an earlier problem";
    f.window.problems.withdraw_word();
    EXPECT_FALSE(notice.isHidden()) << "the word went before it could be read";
    ASSERT_TRUE(kiv_test::wait_for([&] { return notice.isHidden(); }));
    EXPECT_GE(since_press.elapsed(), readable_ms) << "the word went before it could be read";

    // From here on the word goes the moment it is withdrawn.
    f.window.problems.word_hold_ms = 0;

    {
        MainWindow::unattended_scope scope(f.window);
        f.window.report_problem(QMessageBox::Warning, "First", "one");
        f.window.report_problem(QMessageBox::Warning, "Second", "two");
    }
    f.window.problems.show_word("Busy", "wait");
    EXPECT_EQ(notice.title(), "Busy");
    EXPECT_TRUE(notice.more_label->isHidden());
    f.window.problems.withdraw_word();
    EXPECT_FALSE(notice.isHidden());
    EXPECT_EQ(notice.title(), "Second");
    EXPECT_EQ(notice.count(), 2);
    EXPECT_TRUE(notice.more_label->text().startsWith("1 earlier problem")) << notice.more_label->text().toStdString();
    // A problem that comes while the word is up replaces it and stays.
    f.window.problems.show_word("Busy", "wait");
    {
        MainWindow::unattended_scope scope(f.window);
        f.window.report_problem(QMessageBox::Warning, "Third", "three");
    }
    f.window.problems.withdraw_word();
    EXPECT_EQ(notice.title(), "Third");
    EXPECT_EQ(notice.count(), 3);
}

// The toolkit's own critical box (an image that finds no memory) follows the
// same rule while the window works unattended.
TEST(problems, the_toolkits_critical_box_becomes_a_notice_when_unattended)
{
    window_fixture f;
    MainWindow::unattended_scope scope(f.window);
    log_capture log;
    kiv::show_out_of_memory_box(60000, 40000);
    EXPECT_TRUE(f.boxes.boxes.empty());
    EXPECT_EQ(f.window.notice->title(), "Out Of Memory while creating an image.");
    EXPECT_EQ(log.matching("Out Of Memory while creating an image.: ").size(), 1);
}

// Each window puts its handler in front of the toolkit's and takes it out
// when it goes, in whatever order the windows go: the survivor still gets its
// boxes, and once all are gone the earlier handler gets them again.
TEST(problems, windows_going_in_any_order_give_the_toolkits_critical_box_back)
{
    message_box_recorder boxes{QMessageBox::Ok};
    for (const bool first_goes_first : {true, false}) {
        const auto toolkit = kiv::critical_box_shower;
        std::vector<QString> earlier;
        kiv::critical_box_shower = [&earlier](const QString& title, const QString&) {
            earlier.push_back(title);
            return true;
        };
        auto first = std::make_unique<MainWindow>();
        auto second = std::make_unique<MainWindow>();
        std::unique_ptr<MainWindow>& going = first_goes_first ? first : second;
        std::unique_ptr<MainWindow>& staying = first_goes_first ? second : first;
        going.reset();
        {
            MainWindow::unattended_scope scope(*staying);
            kiv::critical_box("Unattended", "to the notice");
        }
        EXPECT_EQ(staying->notice->title(), "Unattended") << first_goes_first;
        kiv::critical_box("Attended", "to the earlier handler");
        staying.reset();
        kiv::critical_box("No window", "to the earlier handler");
        EXPECT_EQ(earlier, (std::vector<QString>{"Attended", "No window"})) << first_goes_first;
        kiv::critical_box_shower = toolkit;
    }
}

TEST(problems, screenshot_of_the_notice_in_the_window)
{
    window_fixture f;
    f.window.resize(1280, 880);
    f.window.show();
    {
        MainWindow::unattended_scope scope(f.window);
        f.window.report_problem(QMessageBox::Critical, "Error",
                                "Some files could not be saved:\n- /shoot/out/IMG_1_mv_transparent_background.png: "
                                "the folder does not exist");
        f.window.report_problem(QMessageBox::Warning, "Photo not loaded",
                                "\"/shoot/IMG_2.jpg\" could not be read. It is tried again when the file changes.");
    }
    ASSERT_TRUE(kiv_test::wait_for([&] { return f.window.notice->isVisible(); }));
    const QImage shot = f.window.grab().toImage();
    QDir().mkpath("screenshots");
    EXPECT_TRUE(shot.save("screenshots/problems.notice_in_the_window.png"));
    // The strip's amber ground at its left edge, inside its border.
    const QPoint corner = f.window.notice->mapTo(&f.window, QPoint(4, f.window.notice->height() / 2));
    EXPECT_EQ(shot.pixelColor(corner), QColor(122, 74, 28));
    // Its text stands within the window, above the views and off them.
    EXPECT_LT(f.window.notice->geometry().height(), 200);
    EXPECT_TRUE(f.window.rect().contains(f.window.notice->mapTo(&f.window, f.window.notice->rect().bottomRight())));
    const QRect strip(f.window.notice->mapTo(&f.window, QPoint(0, 0)), f.window.notice->size());
    const QRect view(f.window.main_view->mapTo(&f.window, QPoint(0, 0)), f.window.main_view->size());
    EXPECT_FALSE(strip.intersects(view));
}
