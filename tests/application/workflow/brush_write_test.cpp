// Every way the window writes a brush file, on the window the constructor
// builds, through its own controls or from a companion over a real socket:
// what stands in the brush file's place and is not a brush file this program
// wrote -- a text of the user's, a picture of the user's, a symbolic link --
// is left byte for byte as it was, the link is still the link, and the failure
// is reported the way that road reports its failures. A brush file of its own
// is replaced as ever.
#include "kiv/io/image_load.h"
#include "kiv/ipc/ipc_v2_server.h"
#include "kiv/metadata/exiftool.h"
#include "support/busy_processor.h"
#include "support/fake_metadata_tool.h"
#include "support/event_wait.h"
#include "support/ipc_peer.h"
#include "support/log_capture.h"
#include "support/message_box_recorder.h"
#include "support/modal_answer.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include "save_fixture.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using kiv_test::wait_for;

namespace {

using image_w8 = keying_members::image_w8;

constexpr int W = 40;
constexpr int H = 30;
constexpr unsigned char stroke_value = 255;
constexpr unsigned char old_value = 90;

image_w8 layer_of(unsigned char value)
{
    image_w8 layer(W, H, false);
    std::memset(layer.data, value, static_cast<size_t>(layer.size));
    return layer;
}

QByteArray bytes_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A brush file as this program writes one: an earlier layer and a record
// (its crop the whole photo, and no thumbnail yet).
void write_own_brush(const QString& path)
{
    brush_settings s;
    s.crop_right = W - 1;
    s.crop_bottom = H - 1;
    s.thumbnail_png.clear();
    ASSERT_TRUE(write_brush_file(path, layer_of(old_value), hex_encode(make_brush_record(s).serialize(false))).ok);
}

std::string description_of(const QString& path)
{
    const kiv::exif_tag_map tags = kiv::exiftool::read_tags(path, false, false);
    const auto d = tags.find("Description");
    return d == tags.end() ? std::string() : d->second.toStdString();
}

// What stands at a path: for a link the link's target and that target's bytes.
struct file_state {
    bool link = false;
    QString target;
    QByteArray bytes;
    bool operator==(const file_state& o) const { return link == o.link && target == o.target && bytes == o.bytes; }
};

file_state state_of(const QString& path)
{
    const QFileInfo info(path);
    file_state s;
    s.link = info.isSymLink();
    if (s.link)
        s.target = info.symLinkTarget();
    s.bytes = bytes_of(path);
    return s;
}

// What the user left in the brush file's place.
enum class occupant { own_brush, text, picture, link_to_text, link_to_own_brush };

const char* name_of(occupant o)
{
    switch (o) {
    case occupant::own_brush: return "a brush file of its own";
    case occupant::text: return "a text of the user's";
    case occupant::picture: return "a grey PNG of the user's without a record";
    case occupant::link_to_text: return "a link to a text of the user's";
    case occupant::link_to_own_brush: return "a link to a brush file of its own";
    }
    return "";
}

void place(occupant o, const QString& path, const QString& elsewhere)
{
    switch (o) {
    case occupant::own_brush:
        write_own_brush(path);
        break;
    case occupant::text:
        write_bytes(path, "my notes on this shoot, not a brush\n");
        break;
    case occupant::picture: {
        QImage grey(W, H, QImage::Format_Grayscale8);
        grey.fill(old_value);
        ASSERT_TRUE(grey.save(path, "PNG"));
        break;
    }
    case occupant::link_to_text:
        write_bytes(elsewhere + "/notes.txt", "notes kept elsewhere\n");
        ASSERT_TRUE(QFile::link(elsewhere + "/notes.txt", path));
        break;
    case occupant::link_to_own_brush:
        write_own_brush(elsewhere + "/kept.brush");
        ASSERT_TRUE(QFile::link(elsewhere + "/kept.brush", path));
        break;
    }
}

// The window with its own command server and a companion connected, a folder
// with the photos x.png and y.png and an output folder.
struct brush_window {
    message_box_recorder boxes{QMessageBox::Yes}; // the folder batch's question: current settings
    QTemporaryDir root;
    bool store_cleared = [] {
        QSettings().clear();
        return true;
    }();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    kiv_test::raw_peer peer;
    qint32 next_id = 1;

    brush_window()
    {
        QDir().mkpath(shoot());
        QDir().mkpath(out());
        QDir().mkpath(elsewhere());
        kiv_test::write_photo(photo("x"), W, H);
        kiv_test::write_photo(photo("y"), W, H);
        EXPECT_TRUE(wait_for([this] { return window->restore_finished; }));
        window->workflow().register_ipc_commands(*window->remote_server);
        const QString name = kiv_test::start_server(*window->remote_server, kiv_test::endpoint::brush_write);
        EXPECT_TRUE(kiv_test::connect_raw(peer, *window->remote_server, name));
        window->workflow().save_folder = out() + "/";
    }
    QString shoot() const { return root.path() + "/shoot"; }
    QString out() const { return root.path() + "/out"; }
    QString elsewhere() const { return root.path() + "/elsewhere"; }
    QString photo(const QString& stem) const { return shoot() + "/" + stem + ".png"; }

    QVariant call(const QString& command, const QVariantMap& arguments = {})
    {
        return kiv_test::call_and_wait(peer, next_id++, command, arguments);
    }
    // A stroke of the white brush over the top left corner.
    void stroke()
    {
        image_w8& layer = window->engine().brush_layer;
        layer = layer_of(127);
        for (int y = 0; y < 4; ++y)
            std::memset(layer.data + y * W, stroke_value, 4);
        window->workflow().brush_modified = true;
    }
    void show_active()
    {
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 120000));
    }
    bool box_titled(const QString& title, const QString& part) const
    {
        for (const recorded_box& b : boxes.boxes)
            if (b.title == title && b.text.contains(part))
                return true;
        return false;
    }
    // The program ends; the notice strip it showed last is kept.
    void close()
    {
        if (!window->notice->isHidden())
            notice = window->notice->title() + ": " + window->notice->text();
        window.reset();
    }
    QString notice;
    bool notice_shows(const QString& title, const QString& part) const
    {
        return notice.startsWith(title + ": ") && notice.contains(part);
    }
    bool batch_over() const
    {
        const photo_workflow& flow = window->workflow();
        return flow.batch_posted_steps == 0 && flow.batch_start_photo.isEmpty() && !flow.is_busy_saving;
    }
};

// One way of writing a brush file: where the file lies, what a person or the
// companion does, and how that road reports a brush it could not write (the
// log is read after the window is gone, which writes the brush once more).
struct road {
    const char* what;
    QString (*file)(const brush_window&);
    std::function<void(brush_window&)> drive;
    std::function<bool(const brush_window&, const log_capture&)> reported;
    // Without an edit only the record is written, into a file whose layer
    // was read: a text in its place gives no layer, so nothing is written.
    bool edits = true;
};

const occupant intruders[] = {occupant::text, occupant::picture, occupant::link_to_text, occupant::link_to_own_brush};

QString beside_x(const brush_window& c) { return c.shoot() + "/x.brush"; }
QString beside_output(const brush_window& c) { return c.out() + "/result.brush"; }

bool logged(const log_capture& log, const QString& text, const QString& file)
{
    for (const QString& line : log.matching(text))
        if (line.contains(file))
            return true;
    return false;
}

const std::vector<road>& roads()
{
    static const std::vector<road> list{
        {"the companion: \"LoadFiles\", then \"SaveBrush\" without a name, twice", beside_x,
         [](brush_window& c) {
             c.call("LoadFiles", {{"Photo", c.photo("x")}});
             c.stroke();
             c.call("SaveBrush", {{"FileName", ""}});
             c.call("SaveBrush", {{"FileName", ""}});
         },
         [](const brush_window& c, const log_capture& log) {
             return c.boxes.boxes.empty() && c.notice_shows("Brush not saved", beside_x(c)) &&
                    log.matching("Brush not saved: ").size() >= 2;
         }},
        {"the companion: \"LoadFiles\", then \"SaveBrush\" without an edit: the record alone", beside_x,
         [](brush_window& c) {
             c.call("LoadFiles", {{"Photo", c.photo("x")}});
             c.call("SaveBrush", {{"FileName", ""}});
         },
         [](const brush_window& c, const log_capture&) {
             return c.boxes.boxes.empty() && c.notice_shows("Brush not saved", beside_x(c));
         },
         false},
        {"the companion: \"SaveBrush\" naming the file", beside_x,
         [](brush_window& c) {
             c.call("LoadFiles", {{"Photo", c.photo("x")}});
             c.stroke();
             c.call("SaveBrush", {{"FileName", beside_x(c)}});
         },
         [](const brush_window& c, const log_capture& log) {
             return c.boxes.boxes.empty() && logged(log, "is not a brush file written by this program", beside_x(c));
         }},
        {"stepping on with the photo panel's next button, the corrections left behind", beside_x,
         [](brush_window& c) {
             c.call("LoadFiles", {{"Photo", c.photo("x")}});
             c.stroke();
             c.boxes.answer = QMessageBox::No; // "Leave and discard"
             c.window->next_photo_button->click();
             EXPECT_TRUE(wait_for([&] { return c.window->workflow().photo_path == c.photo("y"); }));
         },
         [](const brush_window& c, const log_capture&) { return c.box_titled("Corrections not saved", beside_x(c)); }},
        {"the folder batch from the header's button", beside_x,
         [](brush_window& c) {
             c.call("LoadFiles", {{"Photo", c.photo("x")}});
             c.stroke();
             c.window->process_folder_button->click();
             EXPECT_TRUE(wait_for([&] { return c.batch_over(); }, 60000));
         },
         [](const brush_window& c, const log_capture& log) {
             // Only the question before the batch is a box.
             for (const recorded_box& b : c.boxes.boxes)
                 if (b.title != "Use current settings or settings from brush files?")
                     return false;
             return logged(log, "Brush not saved", beside_x(c)) && c.notice_shows("Brush not saved", beside_x(c));
         }},
        {"saving under a chosen name (Ctrl+Shift+S): the brush beside it", beside_output,
         [](brush_window& c) {
             c.call("LoadFiles", {{"Photo", c.photo("x")}});
             c.stroke();
             c.show_active();
             const QString chosen = c.out() + "/result.png";
             kiv_test::answer_modal<QFileDialog>([chosen](QFileDialog* d) {
                 d->selectFile(chosen);
                 static_cast<QDialog*>(d)->accept();
             });
             QSignalSpy done(&c.window->workflow(), &photo_workflow::action_done);
             QTest::keySequence(c.window.get(), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
             EXPECT_TRUE(wait_for([&] { return done.count() == 1 && !c.window->workflow().is_busy_saving; }, 60000));
         },
         [](const brush_window& c, const log_capture&) { return c.box_titled("Error", beside_output(c)); }},
        {"closing the window", beside_x,
         [](brush_window& c) {
             c.call("LoadFiles", {{"Photo", c.photo("x")}});
             c.stroke();
         },
         [](const brush_window&, const log_capture& log) {
             return log.matching("could not be written").size() == 1;
         }},
    };
    return list;
}

} // namespace

// On a processor other programs keep busy the metadata tool gets a small
// share of it: it starts and answers many times slower on the clock than it
// computes. The brush file still gets its settings.
TEST(brush_write, the_settings_reach_the_brush_file_on_a_busy_processor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.brush");
    brush_settings s;
    s.crop_right = W - 1;
    s.crop_bottom = H - 1;
    s.thumbnail_png.clear();
    const std::string record = hex_encode(make_brush_record(s).serialize(false));
    // Far more than the tool computes for the write, far less than its start
    // and the write take on the clock here.
    constexpr int limit_ms = 3000;
    kiv::exiftool::set_timeout(limit_ms);
    brush_write_result result;
    qint64 spent = 0;
    {
        const kiv_test::busy_processor busy(24);
        ASSERT_TRUE(busy.ok);
        // Started anew here, so that the tool and the thread that talks to it
        // share the busy processor.
        kiv::exiftool::shutdown();
        QElapsedTimer clock;
        clock.start();
        result = write_brush_file(path, layer_of(stroke_value), record);
        spent = clock.elapsed();
    }
    kiv::exiftool::set_timeout(60000);
    EXPECT_GT(spent, limit_ms) << "the write took no longer on the clock than the limit";
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(description_of(path), record);
    EXPECT_TRUE(is_written_brush_file(path));
}

TEST(brush_write, every_road_leaves_what_is_not_its_own_brush_file_as_it_was)
{
    for (const road& r : roads()) {
        for (const occupant o : intruders) {
            if (!r.edits && (o == occupant::text || o == occupant::link_to_text))
                continue;
            SCOPED_TRACE(std::string(r.what) + " / " + name_of(o));
            brush_window c;
            const QString file = r.file(c);
            place(o, file, c.elsewhere());
            const file_state before = state_of(file);
            const QByteArray target_before = before.link ? bytes_of(before.target) : QByteArray();
            {
                log_capture log;
                r.drive(c);
                c.close(); // leaving the program writes the brush once more
                EXPECT_TRUE(r.reported(c, log)) << log.messages().join("\n").toStdString();
            }
            EXPECT_TRUE(state_of(file) == before) << "what stands there changed";
            if (before.link) {
                EXPECT_EQ(bytes_of(before.target), target_before);
            }
            // No half-written file is left beside it.
            QStringList hidden = QDir(QFileInfo(file).path()).entryList(QDir::Hidden | QDir::Files | QDir::System);
            EXPECT_TRUE(hidden.filter(QRegularExpression("^\\.")).isEmpty()) << hidden.join(' ').toStdString();
        }
    }
}

TEST(brush_write, every_road_replaces_its_own_brush_file)
{
    for (const road& r : roads()) {
        SCOPED_TRACE(r.what);
        brush_window c;
        const QString file = r.file(c);
        place(occupant::own_brush, file, c.elsewhere());
        const std::string before = description_of(file);
        {
            log_capture log;
            r.drive(c);
            c.close();
            EXPECT_FALSE(r.reported(c, log)) << log.messages().join("\n").toStdString();
            EXPECT_TRUE(log.matching("Brush not saved").isEmpty());
            EXPECT_TRUE(log.matching("could not be written").isEmpty());
        }
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_NE(description_of(file), before) << "the record is the window's now";
        EXPECT_TRUE(is_written_brush_file(file));
        image_w8 stored;
        stored.load(file, true, false, true);
        ASSERT_EQ(stored.width, W);
        ASSERT_EQ(stored.height, H);
        EXPECT_EQ(stored.data[0], r.edits ? stroke_value : old_value) << "the stroke is in the file";
        EXPECT_EQ(stored.data[W * H - 1], r.edits ? 127 : old_value);
    }
}

namespace {

// Swaps what two names stand for in one step, so that neither is ever empty.
bool exchange(const QString& a, const QString& b)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

// Runs `work` while another thread keeps swapping `place` and `aside` (a named
// pipe). True when the work was held: it had not ended well after it should
// have, and a reader waiting on the pipe had to be let go by opening it for
// writing.
bool held_by_the_pipe(const QString& place, const QString& aside, const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done)
            exchange(place, aside);
    });
    std::mutex m;
    std::condition_variable ended;
    bool held = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (ended.wait_for(lock, std::chrono::seconds(30), [&] { return done.load(); }))
            return;
        held = true;
        lock.unlock();
        while (!done) {
            for (const QString& p : {place, aside}) {
                const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    work();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    swapper.join();
    return held;
}

} // namespace

// Between the writer's look at the brush file's place and its open, another
// program can put a named pipe there; an open that waits for the pipe's
// writer (the writer's own, or the metadata tool's) holds the window. The
// writer never waits: it opens without blocking and without following a link,
// judges what it opened, and refuses anything but a regular file.
TEST(brush_write, a_place_turning_into_a_pipe_never_holds_the_writer)
{
    QTemporaryDir dir;
    const QString place = dir.filePath("x.brush"), aside = dir.filePath("aside");
    ASSERT_EQ(::mkfifo(QFile::encodeName(aside).constData(), 0600), 0);
    write_bytes(place, "my notes on this shoot, not a brush\n");
    EXPECT_FALSE(held_by_the_pipe(place, aside, [&] {
        for (int i = 0; i < 20000; ++i) {
            EXPECT_FALSE(is_written_brush_file(place));
            EXPECT_FALSE(write_brush_file(place, layer_of(stroke_value), "").ok);
            EXPECT_FALSE(write_brush_description(place, "").ok);
        }
    }));
    // Nothing was written over, nothing left beside it.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    EXPECT_EQ(left, QStringList({"aside", "x.brush"})) << left.join(' ').toStdString();
    for (const QString& name : left) {
        if (QFileInfo(dir.filePath(name)).isFile()) {
            EXPECT_EQ(bytes_of(dir.filePath(name)), "my notes on this shoot, not a brush\n");
        }
    }
}

// The metadata tool fails on the brush file's tags (it ends, hangs, answers
// words that are not its own, or writes garbage into what it is handed): the
// strokes are in the file all the same, every pixel of them, and the result
// says that its settings are not. A settings write alone leaves the file as
// it was.
TEST(brush_write, a_tool_that_fails_on_the_settings_keeps_the_strokes_and_says_so)
{
    using tool = kiv_test::fake_metadata_tool;
    const struct {
        tool::on_write behaviour;
        const char* told;
    } rows[] = {
        {tool::on_write::crash, "its strokes were saved, but not its settings: the metadata tool failed"},
        {tool::on_write::hang, "its strokes were saved, but not its settings: the metadata tool stopped answering"},
        {tool::on_write::nonsense, "its strokes were saved, but not its settings: the metadata tool could not write them"},
        {tool::on_write::garbage, "its strokes were saved, but not its settings: the metadata tool failed"},
    };
    image_w8 strokes(W, H, false);
    for (int i = 0; i < W * H; ++i)
        strokes.data[i] = static_cast<unsigned char>((i * 37) & 255);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.told);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.brush");
        tool fake(dir.path(), row.behaviour);
        ASSERT_TRUE(fake.ok);
        kiv::exiftool::set_timeout(1000);
        const brush_write_result result = write_brush_file(path, strokes, "record");
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.settings_missing.toStdString(), row.told);
        EXPECT_EQ(fake.writes(), 1);
        image_w8 back;
        ASSERT_TRUE(back.load(path, true, false, true)) << path.toStdString();
        ASSERT_EQ(back.width, W);
        ASSERT_EQ(back.height, H);
        EXPECT_EQ(std::memcmp(back.data, strokes.data, W * H), 0) << "the strokes are whole";
        const QByteArray kept = bytes_of(path);
        const brush_write_result settings = write_brush_description(path, "record");
        EXPECT_FALSE(settings.ok);
        EXPECT_EQ(bytes_of(path), kept);
        const QImage first(path, "PNG");
        ASSERT_EQ(first.size(), QSize(W, H)) << "any reader reads it";
        EXPECT_EQ(QDir(dir.path()).entryList({"*.brush*", ".x.brush*"}, QDir::Files | QDir::Hidden).join(' ').toStdString(),
                  "x.brush");
        // Without its settings its tags cannot tell that it is ours, but it
        // is still the file this program wrote: the next write replaces it.
        const brush_write_result again = write_brush_file(path, layer_of(127), "record");
        EXPECT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_EQ(again.settings_missing.toStdString(), row.told);
        EXPECT_EQ(qGray(QImage(path, "PNG").pixel(0, 0)), 127);
    }
}

// The second half of the row below, run in a copy of this program: writes a
// brush file while the metadata tool hangs on its settings, and is killed
// during the wait.
TEST(brush_write, writes_with_a_hanging_tool_until_killed)
{
    const QString folder = qEnvironmentVariable("KIV_TEST_KILLED_DURING_BRUSH_WRITE");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run by the_program_ended_while_the_tool_hangs_on_a_brush_leaves_nothing_beside_it";
    kiv_test::fake_metadata_tool fake(folder + "/tool", kiv_test::fake_metadata_tool::on_write::hang);
    ASSERT_TRUE(fake.ok);
    write_brush_file(folder + "/brushes/x.brush", layer_of(stroke_value), "record");
    ADD_FAILURE() << "the write ended: the program was to be killed in it";
}

// The program ended while the metadata tool hangs on the settings of a brush
// file it writes leaves nothing beside the brush file (a hidden file of the
// write would stay in the person's folder).
TEST(brush_write, the_program_ended_while_the_tool_hangs_on_a_brush_leaves_nothing_beside_it)
{
    QTemporaryDir dir;
    for (const char* folder : {"/tool", "/brushes", "/tmp"})
        ASSERT_TRUE(QDir().mkpath(dir.path() + folder));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KIV_TEST_KILLED_DURING_BRUSH_WRITE", dir.path());
    environment.insert("TMPDIR", dir.path() + "/tmp");
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=brush_write.writes_with_a_hanging_tool_until_killed"});
    ASSERT_TRUE(program.waitForStarted(60000));
    // The tool has the write, and hangs on it.
    QFile writes(dir.path() + "/tool/fake_tool.writes");
    ASSERT_TRUE(wait_for([&] { return writes.exists() || program.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
    program.kill();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(QDir(dir.path() + "/brushes")
                  .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .join(' ')
                  .toStdString(),
              "");
}
