// The answer to a person's question acts on what the question named: a
// photo the companion sends while the question is up waits for the answer,
// and is loaded after it.
#include "support/message_box_recorder.h"
#include "tethered_session.h"
#include "window/header_bar_buttons.h"
#include <QDir>
#include <QFileInfo>

using kiv_test::tethered_session;
using kiv_test::wait_for;

namespace {

// Two shoots, each with a photo and its brush file; the companion loaded
// the first one's photo last.
struct two_shoots : tethered_session {
    QString p1, q1;
    two_shoots() : tethered_session(false)
    {
        QDir().mkpath(shoot2());
        p1 = photo("p1.png", qRgb(200, 40, 40));
        q1 = shoot2() + "/q1.png";
        kiv_test::write_picture(q1, qRgb(40, 40, 200));
        for (const QString& photo : {q1, p1}) {
            call("LoadFiles", {{"Photo", photo}});
            call("SaveBrush", {});
        }
        EXPECT_TRUE(QFileInfo::exists(shoot() + "/p1.brush"));
        EXPECT_TRUE(QFileInfo::exists(shoot2() + "/q1.brush"));
        EXPECT_EQ(window->workflow().photo_path, p1);
    }
    QString shoot2() const { return root.path() + "/shoot2"; }

    // While the box titled so is up, the companion sends the second
    // shoot's photo; the answer comes once it was either loaded or is
    // waiting.
    void send_during(const QString& title)
    {
        boxes.while_open = [this, title](const recorded_box& box) {
            if (box.title != title)
                return;
            send("LoadFiles", {{"Photo", q1}});
            EXPECT_TRUE(wait_for([this] { return calls_waiting() == 1 || window->workflow().photo_path == q1; }));
        };
    }
};

} // namespace

// Reset's "Delete all brush files?" names the open photo's folder: Yes
// removes that folder's brush files, not those of the folder of a photo the
// companion sent meanwhile, which is loaded after the answer.
TEST(question_targets, reset_s_answer_removes_the_brush_files_of_the_folder_it_named)
{
    two_shoots s;
    s.send_during("Delete all brush files?");
    s.window->reset_button->click();
    ASSERT_EQ(s.boxes.boxes.size(), 1u);
    EXPECT_TRUE(s.boxes.boxes[0].text.contains(s.shoot() + "/")) << s.boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(wait_for([&] { return s.settled() && s.window->workflow().photo_path == s.q1; }))
        << "the companion's photo was not loaded after the answer";
    EXPECT_FALSE(QFileInfo::exists(s.shoot() + "/p1.brush")) << "the named folder's brush file was kept";
    EXPECT_TRUE(QFileInfo::exists(s.shoot2() + "/q1.brush")) << "the other folder's brush file was removed";
}
