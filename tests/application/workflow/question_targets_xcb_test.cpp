// The answer to a person's question acts on what the question named, on a
// real X server with the boxes put up for a person and answered through the
// server: a photo the companion sends while the question is up waits for
// the answer, and is loaded after it.
#include "kiv/ui/message_box.h"
#include "support/modal_answer.h"
#include "support/x_server_input.h"
#include "tethered_session.h"
#include "window/header_bar_buttons.h"
#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

using kiv_test::box_titled;
using kiv_test::modal_of_type;
using kiv_test::tethered_session;
using kiv_test::wait_for;

namespace {

// Two shoots, each with a photo and its brush file; the companion loaded
// the first one's photo last. The boxes are the real ones.
struct two_shoots : tethered_session {
    kiv_test::x_server_input x;
    QString p1, q1;
    two_shoots() : tethered_session(false)
    {
        EXPECT_TRUE(x.ok()) << "no X server: run under xvfb-run";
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
        kiv::message_box::set_test_hook({});
        window->activateWindow();
        EXPECT_TRUE(wait_for([this] { return window->isActiveWindow(); }));
    }
    QString shoot2() const { return root.path() + "/shoot2"; }
};

} // namespace

// Reset's "Delete all brush files?" names the open photo's folder: Yes
// removes that folder's brush files, not those of the folder of a photo the
// companion sent meanwhile, which is loaded after the answer.
TEST(question_targets, reset_s_answer_removes_the_brush_files_of_the_folder_it_named)
{
    two_shoots s;
    QString named;
    kiv_test::script steps;
    steps.then([&] { return box_titled("Delete all brush files?") && modal_of_type<QMessageBox>()->isActiveWindow(); },
               [&] {
                   named = modal_of_type<QMessageBox>()->text();
                   s.send("LoadFiles", {{"Photo", s.q1}});
               });
    // The call waits behind the question, or (were it not held) has loaded.
    steps.then([&] { return s.calls_waiting() == 1 || (s.window->workflow().photo_path == s.q1 && s.settled()); },
               [&] { s.x.click(*modal_of_type<QMessageBox>()->button(QMessageBox::Yes)); });
    s.x.click(*s.window->reset_button);
    ASSERT_TRUE(wait_for([&] { return steps.done() && !modal_of_type<QMessageBox>(); })) << "no question came";
    EXPECT_TRUE(named.contains(s.shoot() + "/")) << named.toStdString();
    EXPECT_TRUE(wait_for([&] { return s.settled() && s.window->workflow().photo_path == s.q1; }))
        << "the companion's photo was not loaded after the answer";
    EXPECT_FALSE(QFileInfo::exists(s.shoot() + "/p1.brush")) << "the named folder's brush file was kept";
    EXPECT_TRUE(QFileInfo::exists(s.shoot2() + "/q1.brush")) << "the other folder's brush file was removed";
}
