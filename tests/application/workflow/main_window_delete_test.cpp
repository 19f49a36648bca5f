/*
 * Checks what deleting the open photo removes, what it leaves, and what the window shows and
 * reports next. The first three tests build a window on a folder of lookalike files, record its
 * message boxes with a preset answer, and call slot_remove_single, then compare folder contents,
 * boxes, the new photo path and the notices a connected peer received. The recorder has to exist
 * before that call, because the deletion asks its question inside it. The last two tests call the
 * listing and matching functions directly on temporary folders, without a window.
 */
#include "support/folder_lock.h"
#include "save_fixture.h"
#include "support/ipc_peer.h"
#include "support/message_box_recorder.h"
#include "workflow/delete_list.h"
#include "workflow/photo_listing.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

using kiv_test::names_in;
using kiv_test::save_fixture;

namespace {

void touch(const QString& path)
{
    QFile f(path);
    // A failed assertion returns from this helper only; the calling test is marked failed but runs
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// The photo IMG_1.png with its brush file, its results and decoys around it.
void shoot_with_results(save_fixture& f)
{
    kiv_test::write_photo(f.shoot() + "/IMG_10.png");
    kiv_test::write_photo(f.shoot() + "/IMG_2.png");
    touch(f.shoot() + "/IMG_1.brush");
    touch(f.shoot() + "/IMG_10.brush");
    // The first three are results to be deleted, the third showing that case is ignored. The rest
    // must survive: IMG_10 merely begins with the same characters, and .txt and .bak are not image
    // endings.
    for (const char* name : {"IMG_1_mv.png", "IMG_1_mv_white_background.tif", "img_1_mv.jpg", "IMG_10_mv.png",
                             "IMG_1_mv_notes.txt", "IMG_1_mv.png.bak"})
        touch(f.out() + "/" + name);
    touch(f.root.path() + "/elsewhere.png");
    // Named like a result, but a symbolic link, so the deletion must leave both it and its target
    // alone.
    QFile::link(f.root.path() + "/elsewhere.png", f.out() + "/IMG_1_mv_black_background.png");
}

// A peer connected to the window's own server, counting the removal notices it receives.
struct companion {
    kiv_test::raw_peer peer;
    explicit companion(MainWindow& w)
    {
        const QString name = kiv_test::start_server(*w.remote_server, kiv_test::endpoint::remove);
        EXPECT_TRUE(kiv_test::connect_raw(peer, *w.remote_server, name));
    }
    int removed() const
    {
        int n = 0;
        for (const auto& f : peer.frames)
            n += f.command == "ActionDone" && f.value.toMap().value("Name") == "ImageRemoved";
        return n;
    }
};

} // namespace

TEST(deleting, photo_brush_and_exactly_its_results)
{
    save_fixture f;
    shoot_with_results(f);
    companion peer(*f.window);
    message_box_recorder boxes(QMessageBox::Yes);
    f.window->workflow().slot_remove_single();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title.toStdString(), "Delete image?");
    EXPECT_EQ(boxes.boxes[0].text.toStdString(), "Do you really want to delete this photo, brush and saved results?");
    EXPECT_EQ(names_in(f.shoot()).toStdString(), "IMG_10.brush IMG_10.png IMG_2.png");
    EXPECT_EQ(names_in(f.out()).toStdString(),
              "IMG_10_mv.png IMG_1_mv.png.bak IMG_1_mv_black_background.png IMG_1_mv_notes.txt");
    EXPECT_TRUE(QFileInfo(f.out() + "/IMG_1_mv_black_background.png").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(f.root.path() + "/elsewhere.png"));
    // The next photo of the folder is shown.
    EXPECT_EQ(f.window->workflow().photo_path.toStdString(), (f.shoot() + "/IMG_10.png").toStdString());
    // The notice travels over a socket and may arrive after the slot has returned.
    EXPECT_TRUE(kiv_test::wait_for([&] { return peer.removed() == 1; }));
}

TEST(deleting, no_keeps_everything_and_sends_nothing)
{
    save_fixture f;
    shoot_with_results(f);
    companion peer(*f.window);
    message_box_recorder boxes(QMessageBox::No);
    const QString before = names_in(f.shoot()) + "|" + names_in(f.out());
    f.window->workflow().slot_remove_single();
    EXPECT_EQ((names_in(f.shoot()) + "|" + names_in(f.out())).toStdString(), before.toStdString());
    EXPECT_EQ(f.window->workflow().photo_path.toStdString(), (f.shoot() + "/IMG_1.png").toStdString());
    // Gives a wrongly sent notice time to arrive; without the pause a count of 0 would prove
    // nothing.
    kiv_test::spin(200);
    EXPECT_EQ(peer.removed(), 0);

    // Without a photo there is nothing to confirm, so the only box is the message, whatever the
    // preset answer.
    save_fixture empty(false);
    message_box_recorder more(QMessageBox::Yes);
    empty.window->workflow().slot_remove_single();
    ASSERT_EQ(more.boxes.size(), 1u);
    EXPECT_EQ(more.boxes[0].text.toStdString(), "There is no image loaded which could be removed.");
}

TEST(deleting, failures_are_listed_and_the_photo_still_changes)
{
    save_fixture f;
    shoot_with_results(f);
    companion peer(*f.window);
    message_box_recorder boxes(QMessageBox::Yes);
    {
        // Held only around the deletion, so the folder is writable again before the fixture cleans
        // up. The photo's folder stays unlocked, which is why photo and brush still go.
        kiv_test::folder_lock lock(f.out());
        if (!lock.ok)
            GTEST_SKIP() << "the folder cannot be made read-only here";
        f.window->workflow().slot_remove_single();
    }
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title.toStdString(), "Error");
    const QString text = boxes.boxes[1].text;
    EXPECT_TRUE(text.startsWith("Some files could not be removed:\n- ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("\n- " + QRegularExpression::escape(f.out()) + "/IMG_1_mv.png: (Permission denied|Operation not permitted)\n"))) << text.toStdString();
    // One entry for each result that could not go: IMG_1_mv.png, the .tif and img_1_mv.jpg. The
    // link and the decoys are never tried.
    EXPECT_EQ(text.count("\n- "), 3);
    EXPECT_EQ(names_in(f.shoot()).toStdString(), "IMG_10.brush IMG_10.png IMG_2.png");
    EXPECT_EQ(f.window->workflow().photo_path.toStdString(), (f.shoot() + "/IMG_10.png").toStdString());
    EXPECT_TRUE(kiv_test::wait_for([&] { return peer.removed() == 1; }));
}

TEST(deleting, photo_shown_afterwards)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", ".hidden.jpg", "notes.txt", "z.brush"})
        touch(d + name);
    // A link, a folder with a photo's ending, a hidden file and other file types must all stay out
    // of the listing.
    QFile::link(d + "a.jpg", d + "link.jpg");
    QDir().mkpath(d + "folder.jpg");
    const QStringList listing = list_photo_folder(d);
    EXPECT_EQ(listing.join(' ').toStdString(), (d + "a.jpg " + d + "b.jpg " + d + "c.jpg").toStdString());
    struct {
        QString current;
        // The photo after b is c, the last one wraps round to a, and one missing from the listing
        // gives the first.
        QString expected;
    } cases[] = {{d + "b.jpg", d + "c.jpg"}, {d + "c.jpg", d + "a.jpg"}, {d + "gone.jpg", d + "a.jpg"}};
    for (const auto& c : cases)
        EXPECT_EQ(photo_after(listing, c.current, d).toStdString(), c.expected.toStdString());
    // With no photos left the folder itself comes back, while a sole photo is followed by itself.
    EXPECT_EQ(photo_after({}, d + "a.jpg", d).toStdString(), d.toStdString());
    EXPECT_EQ(photo_after({d + "a.jpg"}, d + "a.jpg", d).toStdString(), (d + "a.jpg").toStdString());
}

TEST(deleting, results_of_a_stem)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    for (const char* name : {"IMG_1.png", "IMG_1_beach.day.jpg", "IMG_1_other.png", "IMG_10.png", "IMG_1.PNG.txt"})
        touch(d + name);
    // Sorted here so that the checks do not depend on the order in which matches are found.
    auto names = [&](const QString& background) {
        QStringList list;
        for (const QString& p : results_of_stem(d + "IMG_1", background))
            list << QFileInfo(p).fileName();
        list.sort();
        return list.join(' ').toStdString();
    };
    EXPECT_EQ(names(""), "IMG_1.png");
    // The background's own dot belongs to its name: only the last ending, .jpg, is taken as the
    // file type. IMG_1_other.png names a different background and is not matched.
    EXPECT_EQ(names("beach.day"), "IMG_1.png IMG_1_beach.day.jpg");
    EXPECT_EQ(results_of_stem(d, "").size(), 0); // no photo: the bare folder names nothing
}
