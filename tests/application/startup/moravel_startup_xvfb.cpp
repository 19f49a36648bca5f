// The built program on a real X server (run under xvfb-run): its window
// appears, with a photo named on the command line shown at once; a screenshot
// is kept for a person to look at, and closing the window the way a desktop
// does ends the program with exit code 0. Started in remote mode while another
// program holds its port, it says why and ends with a failure exit code.
#include "support/event_wait.h"

#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

QByteArray text_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QByteArray value;
    if (r)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return value;
}

// The first mapped top-level window whose title holds the text (the program's
// name by default).
xcb_window_t find_program_window(xcb_connection_t* c, xcb_window_t root, const char* title_part = "Moravel")
{
    const xcb_atom_t net_wm_name = atom(c, "_NET_WM_NAME");
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        const QByteArray title = text_property(c, children[i], net_wm_name) + text_property(c, children[i], XCB_ATOM_WM_NAME);
        if (title.contains(title_part))
            found = children[i];
    }
    free(tree);
    return found;
}

constexpr QRgb subject_red = qRgb(200, 60, 50);

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 && std::abs(qBlue(a) - qBlue(b)) <= 6;
}

// Pixels of the screen near the colour, counted on every other row and column.
int count_near(const QImage& shot, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            n += near(shot.pixel(x, y), colour);
    return n;
}

// The built program with its own settings folder, on the X server.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        ASSERT_TRUE(config.isValid());
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(60000);
        }
        xcb_disconnect(c);
    }

    // Starts the program and waits for its window (or the first one whose
    // title holds the text).
    void start(const QStringList& arguments, const char* title_part = "Moravel", const QString& remote_port = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", config.path());
        if (!remote_port.isEmpty())
            env.insert("MORAVEL_REMOTE_PORT", remote_port);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MORAVEL_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted(30000));
        const bool shown = kiv_test::wait_for(
            [&] {
                window = find_program_window(c, root, title_part);
                return window != XCB_WINDOW_NONE || program.state() == QProcess::NotRunning;
            },
            120000);
        ASSERT_TRUE(shown && window != XCB_WINDOW_NONE)
            << "running " << (program.state() == QProcess::Running) << ", exit code " << program.exitCode()
            << "\nerr: " << program.readAllStandardError().toStdString()
            << "\nout: " << program.readAllStandardOutput().toStdString();
    }

    static QImage grab_screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    static void keep(const QImage& shot, const char* name)
    {
        QDir().mkpath("screenshots");
        EXPECT_TRUE(shot.save(QString("screenshots/Startup.%1.png").arg(name)));
    }

    // Closes the window as a window manager does (WM_DELETE_WINDOW); the
    // program must end with exit code 0 after its window's destructor ran
    // (the open-file timer reports).
    void close_and_expect_a_clean_end()
    {
        close_window();
        ASSERT_TRUE(program.waitForFinished(120000));
        const QByteArray out = program.readAllStandardOutput();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains("timer time: ")) << out.toStdString();
    }

    void close_window()
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(c, "WM_PROTOCOLS");
        event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }

    // The window's rectangle on the screen.
    QRect window_geometry() const
    {
        QRect r;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
        if (g && t)
            r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        free(g);
        free(t);
        return r;
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    QTemporaryDir config; // the program keeps its settings in a folder of its own
    QProcess program;
};

// The window has painted itself on the server's black screen: the dark grey
// of its top strip and panels over a good part of the screen (more than a
// 300 x 100 area; a quarter of that on the sampled grid), and the logo's green.
TEST_F(Startup, MoravelShowsItsWindowAndClosesWithExitCodeZero)
{
    start({});
    QImage shot;
    int grey = 0, logo = 0;
    const bool painted = kiv_test::wait_for(
        [&] {
            shot = grab_screen();
            grey = count_near(shot, qRgb(47, 47, 47));
            logo = count_near(shot, qRgb(60, 170, 80));
            return grey > 300 * 100 / 4 && logo > 10 * 10 / 4;
        },
        120000);
    ASSERT_FALSE(shot.isNull());
    keep(shot, "MoravelShowsItsWindowAndClosesWithExitCodeZero");
    EXPECT_TRUE(painted) << "grey " << grey << ", logo green " << logo;
    close_and_expect_a_clean_end();
}

// A photo named on the command line shows at once, keyed: the red subject
// fills a good part of the screen (fitted into the main view) and its pure
// green backdrop is nowhere, because the composite view shows it transparent.
TEST_F(Startup, MoravelShowsAPhotoNamedOnItsCommandLine)
{
    QTemporaryDir photos;
    const QString photo = photos.path() + "/studio.png";
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(qRgb(0, 255, 0));
    for (int y = 100; y < 300; ++y)
        for (int x = 200; x < 400; ++x)
            picture.setPixel(x, y, subject_red);
    ASSERT_TRUE(picture.save(photo, "PNG"));

    start({photo});
    QImage shot;
    int red = 0, green = 0;
    // The main view alone shows the subject larger than 150 x 150 screen
    // pixels (a quarter of that on the sampled grid).
    const bool seen = kiv_test::wait_for(
        [&] {
            shot = grab_screen();
            red = count_near(shot, subject_red);
            green = count_near(shot, qRgb(0, 255, 0));
            return red > 150 * 150 / 4 && green == 0;
        },
        120000);
    keep(shot, "MoravelShowsAPhotoNamedOnItsCommandLine");
    EXPECT_TRUE(seen) << "red " << red << ", green " << green;
    close_and_expect_a_clean_end();
}

// Another program holds the port remote mode is given (a free one of the
// test's own, so a Moravel running beside the tests is left alone). Nothing has been asked of
// the program yet, so its failed start is told to the person who started it:
// the reason is on standard error before the "Startup failed" box shows (every
// time: the log window's copy of the stream must not hold it back), and once
// the box is closed the program ends with exit code 1.
TEST_F(Startup, RemoteModeWithItsPortTakenSaysWhyShowsTheBoxAndFails)
{
    // Held by the test itself for all three runs.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const QString port = QString::number(holder.serverPort());
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(start({"--enable-remote"}, "Startup failed", port));
        // Whatever the program wrote before it showed the box is in the pipe now.
        program.setReadChannel(QProcess::StandardError);
        program.waitForReadyRead(0);
        const QByteArray before_box = program.readAllStandardError();
        EXPECT_TRUE(before_box.contains("Failed to start IPC server: ")) << before_box.toStdString();

        // The dark box on the server's black screen, with its light text, once it is drawn.
        QImage shot;
        int dark = 0, light = 0, sampled = 0;
        const bool drawn = kiv_test::wait_for(
            [&] {
                shot = grab_screen();
                const QRect box = window_geometry().intersected(shot.rect());
                dark = light = sampled = 0;
                for (int y = box.top(); y <= box.bottom(); y += 2)
                    for (int x = box.left(); x <= box.right(); x += 2) {
                        const int v = qGray(shot.pixel(x, y));
                        dark += v > 20 && v < 90;
                        light += v > 150;
                        ++sampled;
                    }
                return sampled > 0 && dark > sampled / 2 && light > 20;
            },
            120000);
        if (run == 1)
            keep(shot, "RemoteModeWithItsPortTakenSaysWhyShowsTheBoxAndFails");
        EXPECT_TRUE(drawn) << "dark " << dark << ", light " << light << " of " << sampled;

        close_window();
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1) << program.readAllStandardError().toStdString();
        EXPECT_FALSE(program.readAllStandardOutput().contains("timer time: ")); // no window was ever complete
    }
}

} // namespace
