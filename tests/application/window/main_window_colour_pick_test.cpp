// A picked colour goes to the companion as "SetMetadata", and its answer
// becomes a warning unless it is 0. The companion is a real client on 127.0.0.1.
#include "kiv/base/global_storage.h"
#include "kiv/widgets/colorpicker.h"
#include "kiv/widgets/colorpicker_details.h"
#include "kiv/widgets/colorpicking_overlay.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/message_box_recorder.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

struct remote_flag {
    explicit remote_flag(bool on)
    {
        kiv::global_storage<std::string, bool>::erase("in_remote_mode");
        if (on)
            kiv::global_storage<std::string, bool>::set("in_remote_mode", true);
    }
    ~remote_flag() { kiv::global_storage<std::string, bool>::erase("in_remote_mode"); }
};

struct fixture {
    fixture()
    {
        const QString name = kiv_test::start_server(*window.remote_server, kiv_test::endpoint::colour_pick);
        EXPECT_TRUE(kiv_test::connect_raw(peer, *window.remote_server, name));
    }
    MainWindow window;
    kiv_test::raw_peer peer;
};

QList<kiv_test::received_frame> calls(const kiv_test::raw_peer& peer)
{
    QList<kiv_test::received_frame> out;
    for (const auto& f : peer.frames)
        if (f.tag == ">")
            out.append(f);
    return out;
}

TEST(main_window_colour_pick, sent_only_in_remote_mode_with_picking_on_and_a_variable)
{
    struct cas {
        const char* what;
        bool remote;
        QVariant pick; // invalid: not stored
        QVariant code;
    };
    const cas not_sent[] = {
        {"not in remote mode", false, true, "TN_BACKDROP"},
        {"picking off", true, false, "TN_BACKDROP"},
        {"picking never chosen", true, QVariant(), "TN_BACKDROP"},
        {"no variable chosen", true, true, ""},
        {"variable never chosen", true, true, QVariant()},
    };
    fixture f;
    message_box_recorder boxes;
    const auto configure = [&](const QVariant& pick, const QVariant& code) {
        f.window.settings.remove("pick_tn_color_metadata");
        f.window.settings.remove("tn_color_metadata");
        if (pick.isValid())
            f.window.settings.setValue("pick_tn_color_metadata", pick);
        if (code.isValid())
            f.window.settings.setValue("tn_color_metadata", code);
    };
    for (const cas& c : not_sent) {
        remote_flag flag(c.remote);
        configure(c.pick, c.code);
        emit f.window.colour_picker->picked(QColor(10, 200, 30));
    }
    // One that is sent: it must be the first and only call the companion sees.
    remote_flag flag(true);
    configure(true, "TN_BACKDROP");
    f.peer.auto_reply = 0;
    emit f.window.colour_picker->picked(QColor(12, 34, 56));
    ASSERT_TRUE(kiv_test::wait_for([&] { return !calls(f.peer).isEmpty(); }));
    kiv_test::spin(100);
    const auto received = calls(f.peer);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].command, "SetMetadata");
    const QVariantMap arguments = received[0].value.toMap();
    EXPECT_EQ(arguments.value("Code").toString(), "TN_BACKDROP");
    EXPECT_EQ(arguments.value("Value").value<QColor>(), QColor(12, 34, 56));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(main_window_colour_pick, replies_become_messages)
{
    struct cas {
        QVariant reply;
        const char* message; // null: no box
    };
    const cas cases[] = {
        {0, nullptr},
        {-1, "IPC command failed."},
        {1, "Metadata variable not found."},
        {2, "Metadata variable not compatible."},
        {3, "Unknown error (3)."},
        {-7, "Unknown error (-7)."},
    };
    remote_flag flag(true);
    fixture f;
    f.window.settings.setValue("pick_tn_color_metadata", true);
    f.window.settings.setValue("tn_color_metadata", "TN_BACKDROP");
    for (const cas& c : cases) {
        SCOPED_TRACE(c.reply.toInt());
        message_box_recorder boxes;
        const int before = calls(f.peer).size();
        f.peer.auto_reply = c.reply;
        emit f.window.colour_picker->picked(Qt::green);
        ASSERT_TRUE(kiv_test::wait_for([&] { return calls(f.peer).size() > before; }));
        // The answer comes back and is handled (deleted response, or a box).
        ASSERT_TRUE(kiv_test::wait_for([&] {
            return !boxes.boxes.empty() || f.window.remote_server->findChildren<kiv::ipc_v2_response*>().isEmpty();
        }));
        kiv_test::spin(50);
        if (!c.message) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.boxes[0].title, "Can't set metadata");
        EXPECT_EQ(boxes.boxes[0].text, QString("Can't set metadata variable:\n%1\n\nPlease make sure you have selected "
                                               "a valid color variable in the settings dialog.")
                                           .arg(c.message));
        EXPECT_EQ(boxes.boxes[0].buttons.size(), 1u);
        EXPECT_TRUE(kiv_test::wait_for(
            [&] { return f.window.remote_server->findChildren<kiv::ipc_v2_response*>().isEmpty(); }));
    }
}

TEST(main_window_colour_pick, no_companion_connected_says_the_command_failed)
{
    remote_flag flag(true);
    MainWindow window;
    ASSERT_FALSE(kiv_test::start_server(*window.remote_server, kiv_test::endpoint::colour_pick).isEmpty());
    window.settings.setValue("pick_tn_color_metadata", true);
    window.settings.setValue("tn_color_metadata", "TN_BACKDROP");
    message_box_recorder boxes;
    emit window.colour_picker->picked(Qt::blue);
    ASSERT_TRUE(kiv_test::wait_for([&] { return !boxes.boxes.empty(); }));
    EXPECT_TRUE(boxes.boxes[0].text.contains("\nIPC command failed.\n"));
}

// The pipette, shown in remote mode, starts a pick of 5 x 5 pixels with the
// magnifier. The mouse and the keys go through the window system, as a
// person's would: while the window holds the mouse, a release over the main
// view sends the mean colour of the 5 x 5 pixels around the pointer, and
// Escape ends the pick without sending anything.
TEST(main_window_colour_pick, the_pipette_sends_the_colour_under_the_pointer)
{
    const QColor left(200, 60, 140);
    const QColor right(30, 90, 210);
    QTemporaryDir dir;
    QImage picture(240, 160, QImage::Format_RGB32);
    picture.fill(left);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixelColor(x, y, right);
    const QString photo = dir.filePath("halves.png");
    ASSERT_TRUE(picture.save(photo));

    remote_flag flag(true); // before the window: the pipette is made for remote mode only
    fixture f;
    f.window.settings.setValue("pick_tn_color_metadata", true);
    f.window.settings.setValue("tn_color_metadata", "TN_BACKDROP");
    f.peer.auto_reply = 0;
    message_box_recorder boxes;
    f.window.move(0, 0);
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window, 120000));
    f.window.workflow().load_photo(photo, true, true, true);
    ASSERT_NE(f.window.view_mode_button[0], nullptr);
    f.window.view_mode_button[0]->click();

    // The window as shown: along the viewport's middle row, the first pixel of
    // the right half. A square of 5 centred there holds 2 columns of the left
    // colour and 3 of the right one.
    QWidget* viewport = f.window.main_view->viewport();
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    };
    QImage shot;
    QPoint border;
    // Taken once the view has settled (the load's own fit and view switch
    // come on later turns of the event loop).
    ASSERT_TRUE(kiv_test::wait_for([&] {
        const QImage before = f.window.grab().toImage();
        kiv_test::spin(100);
        shot = f.window.grab().toImage();
        if (shot != before)
            return false;
        const int y = viewport->mapTo(&f.window, QPoint(0, viewport->height() / 2)).y();
        const int x0 = viewport->mapTo(&f.window, QPoint(0, 0)).x();
        for (int x = x0 + 3; x < x0 + viewport->width() - 3; ++x)
            if (near(shot.pixelColor(x - 1, y), left) && near(shot.pixelColor(x, y), right) &&
                near(shot.pixelColor(x - 2, y), left) && near(shot.pixelColor(x + 2, y), right)) {
                border = QPoint(x, y);
                return true;
            }
        return false;
    })) << "the photo's two halves never showed in the main view";
    int sum[3] = {0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = shot.pixelColor(border + QPoint(dx, dy));
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
        }
    const QColor expected(sum[0] / 25, sum[1] / 25, sum[2] / 25);

    QAbstractButton* pipette = f.window.pipette_button;
    ASSERT_NE(pipette, nullptr);
    ASSERT_TRUE(pipette->isVisible());
    QTest::mouseClick(pipette, Qt::LeftButton);
    ASSERT_TRUE(f.window.colour_picker->is_picking());

    QWindow* handle = f.window.windowHandle();
    QTest::mouseMove(handle, border - QPoint(30, 20));
    QTest::mouseMove(handle, border);
    // The magnifier follows the pointer.
    kiv::colorpicking_overlay* overlay = f.window.colour_picker->details->overlay;
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, border);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, border);
    EXPECT_FALSE(f.window.colour_picker->is_picking());
    ASSERT_TRUE(kiv_test::wait_for([&] { return !calls(f.peer).isEmpty(); }));
    const auto received = calls(f.peer);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].command, "SetMetadata");
    const QVariantMap arguments = received[0].value.toMap();
    EXPECT_EQ(arguments.value("Code").toString(), "TN_BACKDROP");
    EXPECT_EQ(arguments.value("Value").value<QColor>(), expected);
    EXPECT_TRUE(near(expected, QColor((2 * left.red() + 3 * right.red()) / 5,
                                      (2 * left.green() + 3 * right.green()) / 5,
                                      (2 * left.blue() + 3 * right.blue()) / 5)));

    // Escape ends the next pick: nothing is sent, the mouse is free again.
    QTest::mouseClick(pipette, Qt::LeftButton);
    ASSERT_TRUE(f.window.colour_picker->is_picking());
    QTest::mouseMove(handle, border - QPoint(40, 0));
    QTest::keyClick(handle, Qt::Key_Escape);
    EXPECT_FALSE(f.window.colour_picker->is_picking());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    kiv_test::spin(300);
    EXPECT_EQ(calls(f.peer).size(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
