#include "workflow/newcomer_tracker.h"
#include "workflow/photo_workflow.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes, bool append = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(append ? QIODevice::Append : QIODevice::WriteOnly));
    file.write(bytes);
}

const qint64 settle = newcomer_tracker::settle_ms;

} // namespace

// Times of the polls (ms) and whether the file changes just before each one;
// the file is ready only at the last poll of each row when `ready` says so.
TEST(newcomer_tracker, a_newcomer_is_ready_once_it_stayed_the_same_over_several_polls_and_enough_time)
{
    struct step {
        qint64 time;
        bool grow; // the file gets more bytes just before this poll
    };
    struct case_t {
        const char* what;
        std::vector<step> polls;
        bool ready;
    };
    const std::vector<case_t> cases{
        {"three polls over the settle time", {{0, false}, {settle / 2, false}, {settle, false}}, true},
        {"three polls too close together", {{0, false}, {10, false}, {20, false}}, false},
        {"long enough but only two polls", {{0, false}, {settle * 3, false}}, false},
        {"grew at the last poll", {{0, false}, {settle / 2, false}, {settle, true}}, false},
        {"grew, then settled again", {{0, false}, {settle, true}, {settle * 3 / 2, false}, {settle * 2, false}}, true},
        {"grew at the middle poll", {{0, false}, {settle / 2, true}, {settle, false}}, false},
    };
    for (const case_t& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.path() + "/a.jpg";
        write(path, "first bytes");
        newcomer_tracker tracker;
        std::vector<QString> ready;
        for (const step& s : c.polls) {
            if (s.grow)
                write(path, "more", true);
            ready = tracker.poll({path}, s.time);
        }
        EXPECT_EQ(!ready.empty(), c.ready) << c.what;
        EXPECT_TRUE(tracker.waiting()) << c.what;
    }
}

TEST(newcomer_tracker, ready_files_come_in_path_order_and_empty_or_vanished_files_never)
{
    QTemporaryDir dir;
    const QString b = dir.path() + "/b.jpg", a = dir.path() + "/a.jpg", empty = dir.path() + "/c.jpg";
    const QString gone = dir.path() + "/0.jpg";
    write(b, "b");
    write(a, "a");
    write(empty, "");
    newcomer_tracker tracker;
    const std::set<QString> unknown{a, b, empty, gone};
    std::vector<QString> ready;
    for (qint64 t : {qint64(0), settle / 2, settle, settle * 10})
        ready = tracker.poll(unknown, t);
    EXPECT_EQ(ready, (std::vector<QString>{a, b}));
    // The empty file is still waiting: a writer that opened it fills it
    // soon. Left empty for longer, it was given up and is no newcomer.
    EXPECT_TRUE(tracker.waiting());
    QFile::remove(a);
    QFile::remove(b);
    const qint64 patience = newcomer_tracker::empty_patience_ms;
    tracker.poll(unknown, patience - 1);
    EXPECT_TRUE(tracker.settling());
    EXPECT_EQ(tracker.unhandled(), std::vector<QString>{empty});
    tracker.poll(unknown, patience);
    EXPECT_FALSE(tracker.settling());
    EXPECT_TRUE(tracker.unhandled().empty());
    EXPECT_TRUE(tracker.waiting()) << "looked at again once it changes";

    // A file that is known now (no longer among the unknown ones) is forgotten.
    tracker.poll({}, patience + 1);
    EXPECT_FALSE(tracker.waiting());
}

// Files that have finished go in path order: a ready file waits while one
// before it in path order still grows, but not behind an empty one.
TEST(newcomer_tracker, a_settled_file_waits_for_one_before_it_that_is_still_written)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/a.jpg", b = dir.path() + "/b.jpg", empty = dir.path() + "/0.jpg";
    write(b, "b, complete");
    write(empty, "");
    newcomer_tracker tracker;
    const std::set<QString> unknown{a, b, empty};
    tracker.poll(unknown, 0);
    tracker.poll(unknown, settle / 2);
    write(a, "a, first half"); // arrives while b settles
    EXPECT_TRUE(tracker.poll(unknown, settle).empty());
    write(a, " and the rest", true);
    EXPECT_TRUE(tracker.poll(unknown, settle * 3 / 2).empty()); // b has settled, a still grows
    EXPECT_TRUE(tracker.poll(unknown, settle * 2).empty());
    EXPECT_EQ(tracker.poll(unknown, settle * 5 / 2), (std::vector<QString>{a, b}));
}

// A newcomer that could not be read is passed over until the copy goes on,
// then settles and is handed out again; it is reported only the first time.
TEST(newcomer_tracker, a_refused_file_comes_back_when_it_changes_and_is_reported_once)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/a.jpg";
    write(a, "first half");
    newcomer_tracker tracker;
    const std::set<QString> unknown{a};
    std::vector<QString> ready;
    for (qint64 t : {qint64(0), settle / 2, settle})
        ready = tracker.poll(unknown, t);
    ASSERT_EQ(ready, std::vector<QString>{a});
    tracker.start_loading(a);
    EXPECT_TRUE(tracker.refuse(a));
    for (qint64 t : {settle * 2, settle * 3, settle * 4})
        EXPECT_TRUE(tracker.poll(unknown, t).empty());
    EXPECT_FALSE(tracker.waiting());
    EXPECT_FALSE(tracker.settling());
    EXPECT_FALSE(tracker.refused_changed());
    EXPECT_TRUE(tracker.unhandled().empty()) << "reported when refused, not carried over";

    write(a, " second half", true);
    EXPECT_TRUE(tracker.refused_changed()); // the folder itself tells nothing
    tracker.poll(unknown, settle * 5);
    EXPECT_FALSE(tracker.refused_changed());
    EXPECT_TRUE(tracker.settling());
    tracker.poll(unknown, settle * 5 + settle / 2);
    EXPECT_EQ(tracker.poll(unknown, settle * 6), std::vector<QString>{a});
    tracker.start_loading(a);
    EXPECT_FALSE(tracker.refuse(a)) << "reported once";

    // Once gone, the name is new again: a later refusal is reported anew.
    tracker.poll({}, settle * 7);
    tracker.start_loading(a);
    EXPECT_TRUE(tracker.refuse(a));
}

// A file a camera link has just created and not yet written is still being
// written for all of the companion's Quit's wait: given up sooner, the Quit
// would close without the shot and without naming it for the next session.
TEST(newcomer_tracker, an_empty_file_is_still_being_written_for_all_of_the_quit_s_wait)
{
    QTemporaryDir dir;
    const QString empty = dir.path() + "/0.jpg";
    write(empty, "");
    newcomer_tracker tracker;
    tracker.poll({empty}, 0);
    tracker.poll({empty}, photo_workflow::default_quit_newcomer_wait_ms);
    EXPECT_TRUE(tracker.settling());
    EXPECT_EQ(tracker.unhandled(), std::vector<QString>{empty});
}
