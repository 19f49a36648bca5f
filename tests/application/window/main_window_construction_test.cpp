// The window's construction: size from the screen, the frame of its columns,
// the log command and shortcuts, the information box, the panel frame and the
// deferred deletion while a save runs.
#include "kiv/base/global_storage.h"
#include "kiv/ui/application_information_box.h"
#include "kiv/ui/application_log.h"
#include "kiv/ui/scrollbars.h"
#include "support/fake_decoder.h"
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "support/message_box_recorder.h"
#include "support/std_stream_capture.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/startup_arguments.h"
#include "window/wrap_in_panel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Puts a screen of the given available size under every window made while it lives.
struct screen_of {
    // The current hook is saved in the initializer list, before the body replaces it. Because the
    // destructor puts it back, nested objects unwind to whatever was set before each of them.
    explicit screen_of(QRect available) : saved(available_screen_area)
    {
        // The rectangle is captured by value and the widget argument is ignored, so every window
        // asking through the hook gets the same answer, whichever real screen it is on.
        available_screen_area = [available](QWidget*) { return available; };
    }
    ~screen_of() { available_screen_area = saved; }
    std::function<QRect(QWidget*)> saved;
};

// Searches the widget's whole child tree and returns the first shortcut whose key sequence equals
// the given one. It returns null when there is none, so callers assert on the result before
// emitting its signal.
QShortcut* shortcut_for(QWidget* widget, const QKeySequence& keys)
{
    for (QShortcut* s : widget->findChildren<QShortcut*>())
        if (s->key() == keys)
            return s;
    return nullptr;
}

TEST(main_window_construction, window_size_follows_the_available_screen_area)
{
    struct cas {
        QRect available;
        QSize size;
        QPoint position; // (-1, -1): not moved
    };
    // The expected sizes fit the available area less 20 x 60, held to 1280 x 880 at most: 1280 x
    // 800 gives 1260 x 740, while 1920 x 1080 would give 1900 x 1020 and is cut to 1280 x 880. The
    // minimum width of 1130 is applied last, which is why 1004 becomes 1130.
    const cas cases[] = {
        // 1004 x 708 first, then the minimum size widens it; a narrow screen moves it.
        {QRect(0, 0, 1024, 768), QSize(1130, 708), QPoint(10, 10)},
        {QRect(0, 0, 1280, 800), QSize(1260, 740), QPoint(-1, -1)},
        {QRect(0, 0, 1920, 1080), QSize(1280, 880), QPoint(-1, -1)},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.available.width());
        // Must be declared before the window: the constructor reads the hook, and the window is
        // then also destroyed while the hook is still in place.
        screen_of screen(c.available);
        MainWindow window;
        EXPECT_EQ(window.size(), c.size);
        EXPECT_EQ(window.minimumSize(), QSize(1130, 400));
        // Without an expected position the test cannot name one, since the platform may place the
        // window. It only rules out (10, 10), the spot used for a narrow screen.
        if (c.position.x() >= 0)
            EXPECT_EQ(window.pos(), c.position);
        else
            EXPECT_NE(window.pos(), QPoint(10, 10));
    }
}

// The geometry is saved from a window on a large screen and restored on a small one. Built from
// the screen alone, the second window would be 1130 x 708, so 1400 x 900 can only come from the
// stored value.
TEST(main_window_construction, stored_geometry_wins_over_the_screen_size)
{
    QByteArray stored;
    {
        screen_of screen(QRect(0, 0, 1920, 1080));
        MainWindow window;
        window.resize(1400, 900);
        window.move(40, 30);
        stored = window.saveGeometry();
    }
    // Written after the first window is gone, so nothing that window does while being destroyed
    // can replace the value.
    QSettings().setValue("window_geometry", stored);
    {
        screen_of screen(QRect(0, 0, 1024, 768));
        MainWindow window;
        EXPECT_EQ(window.size(), QSize(1400, 900));
    }
    // The settings store outlives this test. A geometry left in it would decide the size of
    // windows made by later tests, such as those that expect a size taken from the screen.
    QSettings().remove("window_geometry");
}

TEST(main_window_construction, columns_and_their_frames)
{
    MainWindow window;
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_TRUE(window.centralWidget()->styleSheet().contains("background-color:rgb(47,47,47)"));
    // The panel column: fixed 410 pixels beside the flexible view column.
    ASSERT_NE(window.body_layout, nullptr);
    ASSERT_EQ(window.body_layout->column_widths.size(), 2u);
    EXPECT_EQ(window.body_layout->column_widths[0], 0);
    EXPECT_EQ(window.body_layout->column_widths[1], 410);
    ASSERT_NE(window.panel_scroll_area, nullptr);
    EXPECT_EQ(window.panel_scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The policy above only hides the bar. Being disabled is a separate state of the widget, so it
    // is checked on its own.
    EXPECT_FALSE(window.panel_scroll_area->horizontalScrollBar()->isEnabled());
    // The panels' stretch closes the column.
    ASSERT_NE(window.panel_column, nullptr);
    // Guards the index count() - 1 in the next check: an empty column would ask for item -1.
    ASSERT_GE(window.panel_column->count(), 1);
    // spacerItem() is null for an item that holds a widget or a layout, so a non-null result shows
    // that the column ends in a stretch. A panel appended after it would break this check.
    EXPECT_NE(window.panel_column->itemAt(window.panel_column->count() - 1)->spacerItem(), nullptr);

    // The thumbnail strip: a framed, 100 pixel high scroll area below the views.
    ASSERT_NE(window.thumbnail_scroll_area, nullptr);
    EXPECT_EQ(window.thumbnail_scroll_area->height(), 100);
    EXPECT_EQ(window.thumbnail_scroll_area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_NE(window.thumbnail_layout, nullptr);
    EXPECT_EQ(window.thumbnail_layout->spacing(), 15);
    EXPECT_EQ(window.thumbnail_layout->contentsMargins(), QMargins(10, 5, 10, 5));
    ASSERT_NE(window.thumbnail_panel, nullptr);
    // The scroll area sits in the inner frame widget, found by its object name, and not directly
    // in thumbnail_panel. indexOf gives -1 for a widget the layout does not hold, so 0 proves both
    // that it is there and that it comes first.
    EXPECT_EQ(window.thumbnail_panel->findChild<QWidget*>("kiv--panel")->layout()->indexOf(
                  window.thumbnail_scroll_area),
              0);
    EXPECT_EQ(window.view_column->indexOf(window.thumbnail_panel), window.view_column->count() - 1);

    // Outside remote mode nothing listens and the window is complete.
    EXPECT_FALSE(window.remote_server->is_listening());
    EXPECT_TRUE(window.construction_complete);
    EXPECT_TRUE(window.multithreading_enabled);
    EXPECT_TRUE(window.app_nap.user_held());
    ASSERT_NE(window.half_second_timer, nullptr);
    EXPECT_TRUE(window.half_second_timer->isActive());
    EXPECT_EQ(window.half_second_timer->interval(), 500);
    // The first open-file event counts as new: the last one lies 100 s back.
    EXPECT_GE(kiv::profiling_timer::now() - window.file_open_timer.start, std::chrono::seconds(100));
}

TEST(main_window_construction, remote_mode_only_for_the_exact_first_argument)
{
    struct cas {
        QStringList arguments;
        bool remote;
    };
    // The flag counts only as the argument right after the program name, and is compared whole and
    // with case: a trailing blank or another capital makes it an ordinary argument. What follows
    // it does not matter.
    const cas cases[] = {
        {{"moravel", "--enable-remote"}, true},
        {{"moravel", "--enable-remote", "/photos/a.jpg"}, true},
        {{"moravel"}, false},
        {{"moravel", "/photos/a.jpg", "--enable-remote"}, false},
        {{"moravel", "--Enable-Remote"}, false},
        {{"moravel", "--ENABLE-REMOTE"}, false},
        {{"moravel", "--enable-remote "}, false},
    };
    for (const cas& c : cases)
        EXPECT_EQ(remote_mode_requested(c.arguments), c.remote) << c.arguments.join(' ').toStdString();
}

// Remote mode listens where the companion looks (2521, from the endpoint
// name) unless MORAVEL_REMOTE_PORT names a port; anything else there is an
// error, never a silent fall back onto the companion's port.
TEST(main_window_construction, remote_port_from_the_variable_or_the_endpoint_name)
{
    struct cas {
        QByteArray variable;
        quint16 port; // 0: refused
    };
    // An empty variable means the default port. Otherwise the whole text must be a number from 1
    // to 65535: "25 21" and "2521x" are refused though they begin with digits, and 65536 is
    // refused instead of wrapping round to 0 in the 16-bit port.
    const cas cases[] = {
        {"", 2521},   {"2522", 2522}, {"1", 1},      {"65535", 65535}, {"0", 0},
        {"65536", 0}, {"-5", 0},      {"port", 0},   {"25 21", 0},     {"2521x", 0},
    };
    for (const cas& c : cases) {
        const remote_port chosen = remote_listening_port(c.variable);
        EXPECT_EQ(chosen.port, c.port) << c.variable.toStdString();
        // Port and error exclude each other: a usable port comes with an empty error, and port 0
        // comes with a message. That is why 0 can stand for a refusal and cannot be asked for as a
        // port.
        EXPECT_EQ(chosen.error.isEmpty(), c.port != 0) << c.variable.toStdString();
        if (c.port == 0) {
            EXPECT_TRUE(chosen.error.contains("MORAVEL_REMOTE_PORT")) << chosen.error.toStdString();
        }
    }
}

TEST(main_window_construction, photo_named_on_the_command_line)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("photo_a.jpg");
    const QString b = dir.filePath("photo_b.jpg");
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is no picture, so the expected lists rest on which paths exist and not on
        // whether the files can be decoded.
        f.write("x");
    }
    const QString missing = dir.filePath("missing.jpg");
    struct cas {
        const char* what;
        QStringList arguments;
        QStringList expected;
    };
    // At most the first two arguments after the program name count, and they come back sorted: b,
    // a gives {a, b}. If one of those two is missing the result is empty, not the one that
    // remains, while a missing third changes nothing.
    const cas cases[] = {
        {"no argument", {"moravel"}, {}},
        {"one file", {"moravel", b}, {b}},
        {"one missing file", {"moravel", missing}, {}},
        {"two files: the one that sorts first is the photo", {"moravel", b, a}, {a, b}},
        {"two files in order", {"moravel", a, b}, {a, b}},
        {"one of two missing", {"moravel", a, missing}, {}},
        {"later arguments are ignored", {"moravel", b, a, missing}, {a, b}},
        {"remote mode alone", {"moravel", "--enable-remote"}, {}},
        {"remote mode with a photo", {"moravel", "--enable-remote", a}, {}},
    };
    for (const cas& c : cases)
        EXPECT_EQ(startup_files(c.arguments), c.expected) << c.what;
}

TEST(main_window_construction, log_command_switches_multithreading_and_the_log_shortcuts_open_the_log)
{
    kiv::application_log::init(qApp);
    kiv::application_log* log = kiv::application_log::instance();
    ASSERT_NE(log, nullptr);
    MainWindow window;
    // The storage is shared by the whole process. Erasing the key makes the values read below the
    // work of the commands run here.
    kiv::global_storage<std::string, int>::erase("custom_core_count");

    // Enters a line as a user would, through the filter field and its returnPressed signal, and
    // returns what was printed meanwhile. The output is taken as soon as emit returns, so the
    // command has to print before its handler ends.
    const auto run = [log](const QString& line) {
        std_stream_capture capture;
        log->filter->setText(line);
        emit log->filter->returnPressed();
        return capture.take().out;
    };
    EXPECT_TRUE(run("help").contains("multithreading"));

    EXPECT_EQ(run("multithreading"), QByteArray("Multithreading mode has been disabled.\n"));
    EXPECT_FALSE(window.multithreading_enabled);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // template brackets. Switching multithreading off is stored as a core count of 1.
    EXPECT_EQ((kiv::global_storage<std::string, int>::get("custom_core_count", -1)), 1);

    // Twice: the hardware thread count again.
    EXPECT_EQ(run("MultiThreading"), QByteArray("Multithreading mode has been enabled.\n"));
    // The command is a toggle and is matched without regard to case, so the same word in other
    // capitals undoes the first run.
    EXPECT_TRUE(window.multithreading_enabled);
    EXPECT_EQ((kiv::global_storage<std::string, int>::get("custom_core_count", -1)), -1);

    for (const QKeySequence& keys : {QKeySequence("Ctrl+Shift+L"), QKeySequence("Ctrl+Shift+R")}) {
        // The window may still be open from the previous key sequence; hidden first, it can only
        // be visible again because of this shortcut.
        log->window->hide();
        QShortcut* shortcut = shortcut_for(&window, keys);
        ASSERT_NE(shortcut, nullptr) << keys.toString().toStdString();
        EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
        // Emitting the signal runs the connected handler directly, so the test does not depend on
        // keyboard focus or on the window being active.
        emit shortcut->activated();
        EXPECT_TRUE(log->window->isVisible());
        // A second time only raises the window that is already open.
        emit shortcut->activated();
        EXPECT_TRUE(log->window->isVisible());
    }
    log->window->hide();
}

TEST(main_window_construction, information_box_lists_system_compiler_versions_and_entries_in_order)
{
    QCoreApplication::setApplicationVersion("2.6.1");
    // The entries are passed with Zeta before Alpha but expected with Alpha first, which shows
    // that the text orders them by name.
    const QString text = kiv::application_information_box::text({{"Zeta", "last"}, {"Alpha", "first"}});
    const QStringList order = {
        "OS: " + QSysInfo::prettyProductName() + "\n",
        "ABI: " + QSysInfo::buildAbi() + "\n",
#if defined(__clang__)
        "clang Version: \"",
#else
        "GCC Version: \"" __VERSION__ "\"\n",
#endif
        "\nApplication: Moravel\nVersion: 2.6.1\n",
        "Build: ",
        "\nComponent: application\tVersion: ",
        "\nAlpha:\t\tfirst\nZeta:\t\tlast\n",
    };
    int at = 0;
    // Each search starts where the previous part ended, so the parts must follow one another
    // without overlapping. A part that occurs only earlier gives -1, which is below at and fails
    // with the part's name.
    for (const QString& part : order) {
        const int found = text.indexOf(part, at);
        ASSERT_GE(found, at) << "missing or out of order: " << part.toStdString() << "\nin:\n" << text.toStdString();
        at = found + part.size();
    }
    EXPECT_TRUE(text.endsWith("Zeta:\t\tlast\n"));
    // The toolkit's build date and time, as the compiler writes them; not this
    // test's own, which differs when the build runs past midnight.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\nBuild: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} "
                                                                "[0-9]{2}:[0-9]{2}:[0-9]{2}\n"))))
        << text.toStdString();
    // Without entries the text ends with the component versions.
    EXPECT_FALSE(kiv::application_information_box::text({}).contains(":\t\t"));

    // The window's box: application-wide Ctrl+Shift+G, title and single Ok.
    MainWindow window;
    QShortcut* shortcut = shortcut_for(&window, QKeySequence("Ctrl+Shift+G"));
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
    // Has to exist before the shortcut fires, so that the box the handler opens is recorded in its
    // list.
    message_box_recorder boxes;
    emit shortcut->activated();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.boxes[0].title, "Application Information");
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("OS: "));
    EXPECT_EQ(boxes.boxes[0].buttons.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].buttons.count(QMessageBox::Ok), 1u);
}

TEST(main_window_construction, panel_frame_plain_and_topless)
{
    struct cas {
        bool topless;
        const char* name;
        const char* image;
        int top_margin;
    };
    const cas cases[] = {
        {false, "kiv--panel", ":/gui/panel/border.png", 3},
        {true, "kiv--panel_topless", ":/gui/panel/border_topless.png", 0},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.name);
        // A QImage made from a path that cannot be loaded is null, so this catches a border
        // picture missing from the resources, which the style sheet checks below would not notice.
        EXPECT_FALSE(QImage(c.image).isNull());
        kiv::panel panel;
        // Created without a parent: wrap_in_panel has to put it under the inner frame, and the
        // panel on the stack then deletes it with its other children.
        auto* content = new QWidget;
        wrap_in_panel(&panel, content, c.topless);
        auto* inner = panel.findChild<QWidget*>(c.name);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(content->parentWidget(), inner);
        EXPECT_TRUE(panel.styleSheet().contains(QString("#%1 {").arg(c.name)));
        EXPECT_TRUE(panel.styleSheet().contains(QString("url(%1) 3 stretch").arg(c.image)));
        // The margins leave room for the 3 pixel border. The topless frame has none along its
        // upper edge, so its content starts at 0 there.
        EXPECT_EQ(inner->layout()->contentsMargins(), QMargins(3, c.top_margin, 3, 3));
        EXPECT_EQ(inner->layout()->spacing(), 0);
        EXPECT_EQ(panel.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_EQ(panel.layout()->spacing(), 0);
    }
}

TEST(main_window_construction, scroll_bars_styled_for_every_kind_of_area)
{
    // An ASSERT returns only from the function it stands in, here the lambda, so a failure for the
    // first area still lets the second be checked.
    const auto check = [](QAbstractScrollArea* area) {
        // Fusion under the bars' style sheets, owned by the area.
        const auto styles = area->findChildren<QStyle*>(QString(), Qt::FindDirectChildrenOnly);
        // Only direct children count: the search leaves out styles that belong to deeper widgets
        // and shows that the area itself is the parent, so the style is deleted along with it.
        ASSERT_EQ(styles.size(), 1);
        EXPECT_STREQ(styles[0]->metaObject()->className(), "QFusionStyle");
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            EXPECT_TRUE(bar->styleSheet().contains("background:rgb(47,47,47)"));
        EXPECT_TRUE(area->verticalScrollBar()->styleSheet().contains("width:11px"));
        EXPECT_TRUE(area->horizontalScrollBar()->styleSheet().contains("height:11px"));
    };
    QScrollArea scroll;
    kiv::style_scrollbars(&scroll);
    check(&scroll);
    QTextEdit text;
    kiv::style_scrollbars(&text);
    check(&text);
}

TEST(main_window_construction, deletion_waits_for_a_running_save)
{
    // QPointer turns null by itself when the window is destroyed, which lets the test watch for
    // the deletion without touching freed memory.
    QPointer<MainWindow> window = new MainWindow;
    // Setting the flag stands for a running save, so the test decides exactly when the save ends.
    window->workflow().is_busy_saving = true;
    window->deleteLater();
    kiv_test::spin(200);
    ASSERT_FALSE(window.isNull()) << "deleted in the middle of a save";
    // deleteLater is not called again: the earlier request must have been kept and carried out
    // once the flag is cleared.
    window->workflow().is_busy_saving = false;
    EXPECT_TRUE(kiv_test::wait_for([&] { return window.isNull(); }));
}

TEST(main_window_construction, a_close_during_a_load_deletes_the_window_after_it)
{
    // A load lets events through while its file decodes; a close that
    // reaches the window meanwhile waits for the load's end: the window is
    // deleted only once the load has returned.
    QTemporaryDir dir;
    const QString stuck = dir.filePath("stuck.pict");
    const kiv_test::stuck_decoder never_finishes;
    ASSERT_TRUE(QFile::copy(kiv_test::hostile_fixture_path("endless_loop.pict"), stuck));
    QPointer<MainWindow> window = new MainWindow;
    // With this attribute an accepted close also asks for the window's deletion, which is the
    // request that has to wait for the load.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // load_photo below does not return until the load ends, so the close has to come from a timer
    // that fires among the events the load lets through. It polls every 10 ms until in_stretch()
    // says the load is under way.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (window && window->workflow().in_stretch()) {
            // Stopped before closing, so that events handled during close() cannot fire the timer
            // again and close the window a second time.
            closer.stop();
            window->close();
        }
    });
    closer.start(10);
    bool alive_after_stretch = false;
    QTimer::singleShot(0, [&] {
        photo_workflow& flow = window->workflow();
        flow.load_photo(stuck, true, true, true);
        // Recorded as soon as load_photo returns. The window is tested first because flow is a
        // reference obtained from it: if the window were gone, the short circuit keeps
        // in_stretch() from being called on it.
        alive_after_stretch = !window.isNull() && !flow.in_stretch();
    });
    // The wait also ends when the window has vanished, so a deletion that comes too early fails at
    // the next check at once instead of using up the time limit.
    ASSERT_TRUE(kiv_test::wait_for([&] { return alive_after_stretch || window.isNull(); }, 60000));
    EXPECT_TRUE(alive_after_stretch) << "deleted in the middle of a load";
    EXPECT_TRUE(kiv_test::wait_for([&] { return window.isNull(); }));
}

TEST(main_window_construction, destruction_ends_the_open_file_timer_and_clears_the_instance)
{
    // Declared outside the inner block so that it is still capturing while the window's destructor
    // runs at the end of that block, which is when the timer line is printed.
    std_stream_capture capture;
    {
        MainWindow window;
        EXPECT_EQ(MainWindow::instance, &window);
    }
    const QByteArray out = capture.take().out;
    EXPECT_TRUE(out.contains("timer time: ")) << out.toStdString();
    EXPECT_EQ(MainWindow::instance, nullptr);
}

} // namespace

// The first window of a fresh settings store, as a new user sees it: nothing
// loaded, the photo view's button checked, the zoom field empty (not the
// 10000 % fit of nothing, which read "0000%"), and the brush smoothness label
// grey (its too-small-pen warning means nothing without a photo).
TEST(main_window_construction, the_first_window_is_empty_and_looks_whole)
{
    // Empties the whole store, not just the keys this test reads, so nothing saved by earlier
    // tests can shape the window.
    QSettings().clear();
    MainWindow w;
    w.resize(1280, 880);
    w.show();
    // Restoring goes on in the event loop after the constructor has returned, so the state is
    // looked at only once the flag is set.
    ASSERT_TRUE(kiv_test::wait_for([&] { return w.restore_finished; }));
    const QImage shot = w.grab().toImage(); // paints the main view, which runs the pen check
    // QImage::save does not create directories, so the folder has to be there first. The path is
    // relative to the working directory.
    QDir().mkpath("screenshots");
    EXPECT_TRUE(shot.save("screenshots/main_window_construction.the_first_window_is_empty_and_looks_whole.png"));

    // checkedId() is -1 when no button is checked, so 0 also shows that one is.
    EXPECT_EQ(w.view_mode_buttons->checkedId(), 0);
    EXPECT_EQ(w.zoom_list->lineEdit()->text(), "");
    EXPECT_FALSE(w.brush_smoothness_label->styleSheet().contains("255,64,64"));
    // The label's own pixels: no red text.
    const QImage label = w.brush_smoothness_label->grab().toImage();
    bool red = false;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x) {
            const QRgb p = label.pixel(x, y);
            // The warning colour 255, 64, 64 passes both limits. A grey has equal channels and
            // cannot: at 200, 200, 200 the red is high enough, but the green is not below 120.
            red = red || (qRed(p) > 180 && qGreen(p) < 120);
        }
    EXPECT_FALSE(red);
    // The main view shows nothing: black all over.
    const QImage view = w.main_view->viewport()->grab().toImage();
    // pixel() returns the alpha along with the colour and qRgb sets it to 255, so this expects
    // opaque black.
    EXPECT_EQ(view.pixel(view.width() / 2, view.height() / 2), qRgb(0, 0, 0));
}
