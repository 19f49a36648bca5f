// Every way a photo arrives, on the window the constructor builds and through
// its own controls: the command line, the last photo reopened at start, the
// photo panel's open button, a thumbnail click, stepping, "LoadFiles" from a
// companion over TCP, a newcomer in the watched folder and a desktop open-file
// event. Each time the main view's own pixels must show the new photo in the
// view that way prescribes, with that view's header button checked.
#include "kiv/ipc/ipc_v2_server.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/thumbnail_strip.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QColorSpace>
#include <QColorTransform>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using kiv_test::wait_for;

namespace {

constexpr int photo_w = 120, photo_h = 80;
const QRect subject(40, 20, 40, 40);
constexpr int composite_view = 3, photo_view = 0;

// Subject colours, one per photo, so that a view showing the previous photo
// cannot pass for the new one. None is near the green key.
constexpr QRgb red = qRgb(200, 60, 50);
constexpr QRgb blue = qRgb(50, 70, 210);
constexpr QRgb orange = qRgb(190, 120, 60);

// A green-screen photo: the subject on a pure green backdrop. With
// adobe_rgb, the same numbers with an embedded Adobe RGB (1998) profile.
QString write_photo(const QString& path, QRgb colour, bool adobe_rgb = false)
{
    QImage photo(photo_w, photo_h, QImage::Format_RGB32);
    photo.fill(qRgb(0, 255, 0));
    for (int y = subject.top(); y <= subject.bottom(); ++y)
        for (int x = subject.left(); x <= subject.right(); ++x)
            photo.setPixel(x, y, colour);
    if (adobe_rgb)
        photo.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_TRUE(photo.save(path, "PNG")) << path.toStdString();
    return path;
}

// What an sRGB display shows for the colour of an Adobe RGB photo.
QRgb adobe_rgb_on_srgb(QRgb colour)
{
    return QColorSpace(QColorSpace::AdobeRgb).transformationToColorSpace(QColorSpace::SRgb).map(colour);
}

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

std::string describe(QRgb c)
{
    std::ostringstream s;
    s << "(" << qRed(c) << "," << qGreen(c) << "," << qBlue(c) << ")";
    return s.str();
}

// What is wrong with the main view, or "" when it shows the whole photo in
// the view mode, its header button checked, the subject in `shown`, the
// backdrop green in the photo view and transparent (the checkerboard's greys)
// in the composite view.
std::string view_problem(MainWindow& w, int mode, QRgb shown)
{
    if (w.engine().view_mode != mode || w.view_mode_buttons->checkedId() != mode)
        return "view mode " + std::to_string(w.engine().view_mode) + ", checked button " +
               std::to_string(w.view_mode_buttons->checkedId());
    const QImage shot = w.main_view->viewport()->grab().toImage();
    const QPoint top_left = w.main_view->mapFromScene(QPointF(0, 0));
    const QPoint bottom_right = w.main_view->mapFromScene(QPointF(photo_w, photo_h));
    if (!shot.rect().contains(top_left) || !shot.rect().contains(bottom_right - QPoint(1, 1)) ||
        bottom_right.x() - top_left.x() < photo_w)
        return "the photo does not fill the view: zoom " + std::to_string(w.main_view->transform().m11());
    const QRgb middle = shot.pixel(w.main_view->mapFromScene(QRectF(subject).center()));
    if (distance(middle, shown) > 4)
        return "subject " + describe(middle) + ", expected " + describe(shown);
    const QRgb backdrop = shot.pixel(w.main_view->mapFromScene(QPointF(10.5, 10.5)));
    const bool green = qGreen(backdrop) > 200 && qRed(backdrop) < 60 && qBlue(backdrop) < 60;
    const bool grey = distance(backdrop, qRgb(qGreen(backdrop), qGreen(backdrop), qGreen(backdrop))) < 12 &&
                      qGreen(backdrop) > 100;
    if (mode == photo_view ? !green : !grey)
        return "backdrop " + describe(backdrop);
    return "";
}

// Waits until the view shows the photo as view_problem wants it; the last
// problem seen is the failure message.
::testing::AssertionResult shows(MainWindow& w, int mode, QRgb colour, const char* screenshot)
{
    std::string problem;
    const bool ok = wait_for([&] { return (problem = view_problem(w, mode, colour)).empty(); }, 60000);
    QDir().mkpath("screenshots");
    w.main_view->viewport()->grab().save(QString("screenshots/load_paths.%1.png").arg(screenshot));
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem;
}

QAbstractButton* button_with_tooltip(QWidget& window, const QString& start)
{
    for (auto* button : window.findChildren<QAbstractButton*>())
        if (button->toolTip().startsWith(start))
            return button;
    return nullptr;
}

widget_thumbnail* thumbnail_of(MainWindow& w, const QString& path)
{
    for (auto* thumbnail : w.findChildren<widget_thumbnail*>())
        if (thumbnail->photo_path == path)
            return thumbnail;
    return nullptr;
}

class load_paths : public ::testing::Test {
protected:
    message_box_recorder boxes{QMessageBox::Ok};
    QTemporaryDir root;
    QString shoot = root.path() + "/shoot";
    QString a, b;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(shoot));
        a = write_photo(shoot + "/a.png", red);
        b = write_photo(shoot + "/b.png", blue);
    }

    MainWindow& open_window()
    {
        window = std::make_unique<MainWindow>();
        window->resize(1200, 800);
        window->show();
        return *window;
    }

    // The first photo, as a person opens it with the photo panel's button.
    void open_with_the_button(const QString& path)
    {
        QAbstractButton* open = button_with_tooltip(*window, "Load a photo.");
        ASSERT_NE(open, nullptr);
        kiv_test::answer_modal<QFileDialog>([path](QFileDialog* d) {
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
        open->click();
    }
};

} // namespace

TEST_F(load_paths, the_last_photo_reopened_at_start)
{
    QSettings().setValue("settings_file_last_photo", a);
    MainWindow& w = open_window();
    EXPECT_TRUE(shows(w, composite_view, red, "reopened_at_start"));
    EXPECT_TRUE(wait_for([&] { return w.restore_finished; }));
    EXPECT_TRUE(shows(w, composite_view, red, "reopened_at_start"));
}

TEST_F(load_paths, the_photo_panels_open_button)
{
    MainWindow& w = open_window();
    ASSERT_TRUE(wait_for([&] { return w.restore_finished; }));
    open_with_the_button(a);
    EXPECT_TRUE(shows(w, composite_view, red, "open_button"));
    open_with_the_button(b);
    EXPECT_TRUE(shows(w, composite_view, blue, "open_button_second"));
}

TEST_F(load_paths, a_thumbnail_click)
{
    MainWindow& w = open_window();
    open_with_the_button(a);
    ASSERT_TRUE(shows(w, composite_view, red, "before_thumbnail"));
    // From the photo view, so that the switch back is seen.
    w.view_mode_buttons->button(photo_view)->click();
    widget_thumbnail* thumbnail = nullptr;
    ASSERT_TRUE(wait_for([&] { return (thumbnail = thumbnail_of(w, b)) != nullptr; }));
    thumbnail->click();
    EXPECT_TRUE(shows(w, composite_view, blue, "thumbnail_click"));
}

// Stepping loads with its own steps and keeps the view it finds.
TEST_F(load_paths, stepping_keeps_the_view)
{
    MainWindow& w = open_window();
    open_with_the_button(a);
    ASSERT_TRUE(shows(w, composite_view, red, "before_stepping"));
    w.next_photo_button->click();
    EXPECT_TRUE(shows(w, composite_view, blue, "step_next_composite"));
    w.view_mode_buttons->button(photo_view)->click();
    w.previous_photo_button->click();
    EXPECT_TRUE(shows(w, photo_view, red, "step_previous_photo_view"));
}

// The companion loads into a window that showed nothing yet.
TEST_F(load_paths, load_files_from_a_companion_over_tcp)
{
    MainWindow& w = open_window();
    ASSERT_TRUE(wait_for([&] { return w.restore_finished; }));
    kiv::ipc_v2_server server;
    w.workflow().register_ipc_commands(server);
    const QString name = kiv_test::start_server(server, kiv_test::endpoint::load_paths);
    ASSERT_FALSE(name.isEmpty());
    kiv_test::raw_peer peer;
    ASSERT_TRUE(kiv_test::connect_raw(peer, server, name));
    int id = 1;
    for (const auto& [path, colour, shot] : {std::make_tuple(a, red, "load_files"),
                                              std::make_tuple(b, blue, "load_files_second")}) {
        peer.send(kiv_test::call_frame(id++, "LoadFiles", QVariantMap{{"Photo", path}}));
        EXPECT_TRUE(shows(w, composite_view, colour, shot)) << shot;
    }
}

TEST_F(load_paths, a_newcomer_in_the_watched_folder)
{
    MainWindow& w = open_window();
    open_with_the_button(a);
    ASSERT_TRUE(shows(w, composite_view, red, "before_newcomer"));
    w.view_mode_buttons->button(photo_view)->click();
    w.toggle_detect_newcomer->setChecked(true);
    // Written beside the folder and renamed into it, as camera software does.
    const QString staged = write_photo(root.path() + "/c.png", orange);
    ASSERT_TRUE(QFile::rename(staged, shoot + "/c.png"));
    EXPECT_TRUE(shows(w, composite_view, orange, "newcomer"));
    EXPECT_EQ(w.workflow().photo_path, shoot + "/c.png");
}

TEST_F(load_paths, a_desktop_open_file_event)
{
    MainWindow& w = open_window();
    ASSERT_TRUE(wait_for([&] { return w.restore_finished; }));
    QCoreApplication::postEvent(&w, new QFileOpenEvent(a));
    EXPECT_TRUE(shows(w, composite_view, red, "desktop_open"));
}

// A photo with its own profile after one without, and back: the photo view
// shows each photo's colours as the display shows them. The load refreshes
// the view it finds before it switches to the composite view (which shows the
// keyed colours as they are), so the photo view is looked at both right after
// the load, when that refresh is on screen, and again once the view switch ran.
TEST_F(load_paths, a_photo_with_a_profile_after_one_without_shows_its_own_colours)
{
    const QString plain = write_photo(shoot + "/plain.png", orange);
    const QString tagged = write_photo(shoot + "/tagged.png", orange, true);
    const QRgb tagged_shown = adobe_rgb_on_srgb(orange);
    ASSERT_GT(distance(tagged_shown, orange), 12) << "the profile must make a visible difference";

    MainWindow& w = open_window();
    ASSERT_TRUE(wait_for([&] { return w.restore_finished; }));
    QCoreApplication::postEvent(&w, new QFileOpenEvent(plain));
    ASSERT_TRUE(shows(w, composite_view, orange, "untagged_composite"));
    w.view_mode_buttons->button(photo_view)->click();
    ASSERT_TRUE(shows(w, photo_view, orange, "untagged"));

    struct step {
        const char* what;
        std::function<void()> load;
        QRgb shown;
    };
    const step steps[] = {
        {"adobe_rgb_after_untagged",
         [&] {
             widget_thumbnail* thumbnail = thumbnail_of(w, tagged);
             ASSERT_NE(thumbnail, nullptr);
             thumbnail->click();
         },
         tagged_shown},
        {"untagged_after_adobe_rgb", [&] { open_with_the_button(plain); }, orange},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        s.load();
        // The load's own refresh, before the posted view switch.
        ASSERT_EQ(w.engine().view_mode, photo_view);
        EXPECT_EQ(view_problem(w, photo_view, s.shown), "");
        ASSERT_TRUE(wait_for([&] { return w.engine().view_mode == composite_view; }));
        w.view_mode_buttons->button(photo_view)->click();
        EXPECT_TRUE(shows(w, photo_view, s.shown, s.what));
    }
}

// The command line is read by the window's constructor: this program runs
// itself once more with the photo as its one argument (the test framework
// takes its own options out first), and the child checks its window.
TEST_F(load_paths, the_command_line)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=load_paths_child.DISABLED_command_line_photo", a});
    ASSERT_TRUE(child.waitForStarted(60000));
    ASSERT_TRUE(child.waitForFinished(300000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// Run only by the test above, in a process of its own.
TEST(load_paths_child, DISABLED_command_line_photo)
{
    message_box_recorder boxes{QMessageBox::Ok};
    const QStringList arguments = QCoreApplication::arguments();
    ASSERT_EQ(arguments.size(), 2) << arguments.join(' ').toStdString();
    MainWindow w;
    w.resize(1200, 800);
    w.show();
    EXPECT_EQ(w.workflow().photo_path, arguments[1]);
    EXPECT_TRUE(shows(w, composite_view, red, "command_line"));
    EXPECT_TRUE(wait_for([&] { return w.restore_finished; }));
    EXPECT_TRUE(shows(w, composite_view, red, "command_line"));
}
