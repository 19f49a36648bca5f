// A picked colour goes to the companion as "SetMetadata", and its answer
// becomes a warning unless it is 0. The companion is a real client on 127.0.0.1.
#include "kiv/base/global_storage.h"
#include "kiv/widgets/colorpicker.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/message_box_recorder.h"
#include "window/main_window.h"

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

} // namespace
