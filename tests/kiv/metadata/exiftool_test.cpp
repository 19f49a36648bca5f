#include "kiv/metadata/exif_tags.h"
#include "kiv/metadata/exiftool.h"
#include "support/busy_processor.h"
#include "support/fake_metadata_tool.h"
#include "kiv/metadata/tag_failure.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <QProcess>
#include <QThread>
#include <signal.h>

namespace {

using kiv::exif_tag_map;
using kiv::exiftool;

// Runs the bridge with the script at path (empty: the installed exiftool).
void use_tool(const QString& script)
{
    exiftool::shutdown();
    if (script.isEmpty())
        QSettings().remove(QStringLiteral("exiftool_script"));
    else
        QSettings().setValue(QStringLiteral("exiftool_script"), script);
}

class Exiftool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        use_tool({});
        exiftool::set_timeout(60000);
    }
    void TearDown() override
    {
        use_tool({});
        exiftool::set_timeout(60000);
    }

    QString make_image(const QString& name, const char* format)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(qRgb(20, 200, 40));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << qPrintable(path);
        return path;
    }

    // A stand-in for exiftool written in perl; body runs with $input_log,
    // $flag and $real (the installed script) defined.
    QString make_script(const QString& name, const QString& body)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("use strict; use warnings; $| = 1;\n"
                               "my $input_log = '%1'; my $flag = '%2'; my $real = '/usr/bin/exiftool';\n")
                    .arg(dir.filePath(name + ".input"), dir.filePath(name + ".flag"))
                    .toUtf8());
        f.write(body.toUtf8());
        return path;
    }

    QByteArray script_input(const QString& name)
    {
        QFile f(dir.filePath(name + ".input"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(Exiftool, WritesAndReadsBackRealFiles)
{
    struct row {
        const char* name;
        const char* format;
        bool relative;
    };
    const std::vector<row> rows = {
        {"plain.png", "PNG", false},
        {"plain.jpg", "JPEG", false},
        {"bild \xc3\xbc.jpg", "JPEG", false},
        {"-starts-with-dash.png", "PNG", true}, // must not be taken for an option
    };
    const QString saved_cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (const row& r : rows) {
        const QString name = QString::fromUtf8(r.name);
        const QString absolute = make_image(name, r.format);
        const QString path = r.relative ? name : absolute;
        const exif_tag_map tags = {{"Description", "k=v; x = y {ready7}"}, {"Orientation", "Rotate 90 CW"}};
        EXPECT_TRUE(exiftool::write_tags(path, tags)) << r.name;

        bool ok = false;
        const exif_tag_map read = exiftool::read_tags(path, false, false, &ok);
        EXPECT_TRUE(ok) << r.name;
        EXPECT_EQ(read.count("Description") ? read.at("Description") : "(missing)", tags.at("Description")) << r.name;
        EXPECT_EQ(read.count("Orientation") ? read.at("Orientation") : "(missing)", "Rotate 90 CW") << r.name;
        EXPECT_EQ(read.count("FileName") ? read.at("FileName") : "(missing)", name) << r.name;

        const exif_tag_map grouped = exiftool::read_tags(path, true, false, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(grouped.count("IFD0:Orientation") ? grouped.at("IFD0:Orientation") : "(missing)", "Rotate 90 CW")
            << r.name;
        EXPECT_EQ(grouped.count("Orientation"), 0u) << r.name;

        const exif_tag_map some = exiftool::read_specific_tags(path, {"Orientation", "FileName"}, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(some, (exif_tag_map{{"Orientation", "Rotate 90 CW"}, {"FileName", name}})) << r.name;

        // An empty value deletes the tag.
        EXPECT_TRUE(exiftool::write_tags(path, {{"Description", ""}}));
        EXPECT_EQ(exiftool::read_tags(path).count("Description"), 0u) << r.name;
    }
    QDir::setCurrent(saved_cwd);
}

// A write is done only on the tool's own word that the file holds the tags:
// "updated", or "unchanged" where it held them already. An answer without it
// (an error, "Nothing to do.", which the tool says on its error stream, or
// words that are not the tool's) is a write that failed, and said so.
TEST_F(Exiftool, AWriteIsDoneOnlyOnTheToolsWordThatTheFileHoldsTheTags)
{
    const QString png = make_image("answered.png", "PNG");
    const struct {
        const char* what;
        const char* answer; // null: the installed tool
        exif_tag_map tags;
        bool written;
    } rows[] = {
        {"updated", "    1 image files updated", {{"Description", "d"}}, true},
        {"updated, after a warning", "Warning: something minor\n    1 image files updated", {{"Description", "d"}}, true},
        {"unchanged", "    0 image files updated\n    1 image files unchanged", {{"Description", ""}}, true},
        {"errors", "    0 image files updated\n    1 files weren't updated due to errors", {{"Description", "d"}}, false},
        {"nothing", "", {{"Description", "d"}}, false},
        {"words that are not the tool's", "All is well, I suppose.", {{"Description", "d"}}, false},
        {"no file counted", "    0 image files updated", {{"Description", "d"}}, false},
        {"the installed tool, a tag", nullptr, {{"Description", "d"}}, true},
        {"the installed tool, a tag deleted that is not there", nullptr, {{"Comment", ""}}, true},
        {"the installed tool, a tag it does not know", nullptr, {{"NoSuchTagAnywhere", "1"}}, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.answer) {
            const QString name = QStringLiteral("answers%1.pl").arg(n++);
            use_tool(make_script(name, QStringLiteral("while (my $line = <STDIN>) {\n"
                                                      "    next unless $line =~ /^-execute(\\d+)$/;\n"
                                                      "    print \"%1\\n{ready$1}\\n\";\n"
                                                      "}\n")
                                           .arg(QString::fromLatin1(row.answer).replace("\n", "\\n"))));
        } else {
            use_tool({});
        }
        kiv::clear_tag_failure();
        EXPECT_EQ(exiftool::write_tags(png, row.tags), row.written);
        EXPECT_EQ(int(kiv::last_tag_failure()), int(row.written ? kiv::tag_failure::none : kiv::tag_failure::refused));
    }
}

TEST_F(Exiftool, WriteRequestTextIsExact)
{
    const QString path = make_image("request.png", "PNG");
    kiv::exiftool_worker_init();
    exiftool::verbose(true);
    log_capture log;
    EXPECT_TRUE(exiftool::write_tags(path, {{"Description", "d"}, {"Orientation", "Rotate 180"}}));
    exiftool::verbose(false);

    const QStringList writes = log.matching(QStringLiteral("to process."));
    ASSERT_EQ(writes.size(), 1) << qPrintable(log.messages().join('|'));
    const QRegularExpression shape(QStringLiteral("Writing '(.*)' to process\\.$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QString sent = shape.match(writes[0]).captured(1);
    const QRegularExpression expected(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(
                                                "\n" + path + "\n-overwrite_original_in_place\n-m\n-Description=d\n"
                                                              "-Orientation=Rotate 180\n\n-execute") +
                                            QStringLiteral("\\d+\\n")));
    EXPECT_TRUE(expected.match(sent).hasMatch()) << qPrintable(sent);
}

// The writer is prepared once, on a picture of its own in the temporary
// folder, with the given tags the tool may write (never a name or a value
// with a line break, never the file's name), and the picture goes again.
TEST_F(Exiftool, WriterIsPreparedOnceOnAPictureOfItsOwn)
{
    const QByteArray saved_tmpdir = qgetenv("TMPDIR");
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    kiv::exiftool_worker_init();
    exiftool::verbose(true);
    log_capture log;
    exiftool::prepare_writer({{"Make", "Norvath"}, {"FileName", "elsewhere.jpg"}, {"Artist", "two\nlines"}});
    exiftool::prepare_writer({{"Model", "second call"}});
    // Answers come in order: once this one is back, so is the writer's.
    bool ok = false;
    exiftool::read_tags(make_image("after.png", "PNG"), false, false, &ok);
    exiftool::verbose(false);
    if (saved_tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved_tmpdir);
    EXPECT_TRUE(ok);

    const QStringList writes = log.matching(QStringLiteral("-overwrite_original_in_place"));
    ASSERT_EQ(writes.size(), 1) << qPrintable(log.messages().join('|'));
    const QString& sent = writes[0];
    EXPECT_TRUE(sent.contains("\n" + temporary.path() + "/moravel-writer-")) << qPrintable(sent);
    for (const char* line : {"\n-Make=Norvath\n", "\n-Orientation#=1\n", "\n-ExifImageWidth=1\n", "\n-Description=-\n"})
        EXPECT_TRUE(sent.contains(QLatin1String(line))) << line << qPrintable(sent);
    for (const char* text : {"FileName", "elsewhere", "Artist", "Model"})
        EXPECT_FALSE(sent.contains(QLatin1String(text))) << text << qPrintable(sent);
    EXPECT_TRUE(QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << qPrintable(QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden).join(' '));
}

TEST_F(Exiftool, FailedWritesReturnFalse)
{
    const QString png = make_image("w.png", "PNG");
    const QString bmp = make_image("w.bmp", "BMP");
    struct row {
        const char* name;
        QString path;
    };
    const std::vector<row> rows = {
        {"file that does not exist", dir.filePath("missing.png")},
        {"not an image", [&] {
             QFile f(dir.filePath("text.jpg"));
             f.open(QIODevice::WriteOnly);
             f.write("plain text, not a JPEG");
             return f.fileName();
         }()},
        {"format the tool cannot write", bmp},
    };
    for (const row& r : rows) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(exiftool::write_tags(r.path, {{"Description", "x"}})) << r.name;
        EXPECT_LT(clock.elapsed(), 30000) << r.name;
    }
    EXPECT_TRUE(exiftool::write_tags(png, {{"Description", "x"}}));
}

TEST_F(Exiftool, ConcurrentAndNestedRequestsGetTheirOwnAnswers)
{
    std::vector<QString> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(make_image(QStringLiteral("c%1.png").arg(i), "PNG"));
        ASSERT_TRUE(exiftool::write_tags(paths.back(), {{"Description", QStringLiteral("file %1").arg(i)}}));
    }
    auto description = [](const QString& path) {
        const exif_tag_map tags = exiftool::read_tags(path);
        return tags.count("Description") ? tags.at("Description") : QStringLiteral("(missing)");
    };

    std::vector<QString> seen[3];
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 4; ++k)
                seen[t].push_back(description(paths[size_t((t + k) % 3)]));
        });
    // A request started from an event handled while another request waits.
    QString nested;
    QTimer::singleShot(0, [&] { nested = description(paths[3]); });
    const QString outer = description(paths[0]);
    for (auto& th : threads)
        th.join();
    QCoreApplication::processEvents();

    EXPECT_EQ(outer, "file 0");
    EXPECT_EQ(nested, "file 3");
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(seen[t][size_t(k)], QStringLiteral("file %1").arg((t + k) % 3)) << t << " " << k;
}

// A canned tool: records what it is sent, answers every request with the same
// lines, split over two writes, with a look-alike marker inside a value.
const char* const canned_tool = R"(
open(my $log, '>>', $input_log) or die;
my $previous = '';
while (my $line = <STDIN>) {
    exit 0 if $previous eq "-stay_open\n" && $line eq "0\n";
    $previous = $line;
    print $log $line; close($log); open($log, '>>', $input_log) or die;
    if ($line =~ /^-execute(\d+)$/) {
        my $n = $1;
        print "-Description=abc\n-Comment=a=b\n-Note=\nno equals sign\n-Dup=1\n-Dup=2\n";
        sleep 1;
        print "-Trap=x{ready$n}\n-  Spaced  =  v  \n{ready$n}\n";
    }
}
)";

TEST_F(Exiftool, AnswerLinesAndMarkerFraming)
{
    use_tool(make_script("canned.pl", canned_tool));
    const exif_tag_map expected = {{"Description", "abc"}, {"Comment", "a=b"}, {"Note", ""},
                                   {"Dup", "2"},           {"Trap", "x{readyN}"}, {"Spaced", "v"}};
    // Twice: a look-alike marker in the first answer must not shift the second.
    for (int round = 0; round < 2; ++round) {
        bool ok = false;
        exif_tag_map tags = exiftool::read_tags(dir.filePath("any.png"), false, false, &ok);
        EXPECT_TRUE(ok);
        if (tags.count("Trap"))
            tags["Trap"].replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("N"));
        EXPECT_EQ(tags, expected) << "round " << round;
    }
}

TEST_F(Exiftool, RefusesLineBreaksAndMakesPathsAbsolute)
{
    use_tool(make_script("recorder.pl", canned_tool));
    const QString good = make_image("good.png", "PNG");
    struct row {
        const char* name;
        std::function<bool()> call; // true when refused
    };
    auto read_refused = [](const QString& path) {
        bool ok = true;
        const exif_tag_map tags = exiftool::read_tags(path, false, false, &ok);
        return !ok && tags.empty();
    };
    const std::vector<row> rows = {
        {"read: path with line feed", [&] { return read_refused(good + "\n-evil\n" + good); }},
        {"read: path with carriage return", [&] { return read_refused(good + "\r-evil"); }},
        {"read: empty path", [&] { return read_refused(QString()); }},
        {"read specific: tag with line feed",
         [&] {
             bool ok = true;
             return exiftool::read_specific_tags(good, {"Orientation\n-evil"}, &ok).empty() && !ok;
         }},
        {"write: path with line feed", [&] { return !exiftool::write_tags(good + "\n-evil", {{"A", "1"}}); }},
        {"write: value with line feed", [&] { return !exiftool::write_tags(good, {{"A", "1\n-evil"}}); }},
        {"write: value with carriage return", [&] { return !exiftool::write_tags(good, {{"A", "1\r-evil"}}); }},
        {"write: value with NUL",
         [&] { return !exiftool::write_tags(good, {{"A", QStringLiteral("1") + QChar(0) + "-evil"}}); }},
        {"write: tag with line feed", [&] { return !exiftool::write_tags(good, {{"A\n-evil", "1"}}); }},
        {"write: bmp is not writable", [&] { return !exiftool::write_tags(dir.filePath("x.bmp"), {{"A", "1"}}); }},
    };
    for (const row& r : rows)
        EXPECT_TRUE(r.call()) << r.name;
    EXPECT_EQ(script_input("recorder.pl"), QByteArray()) << "a refused request reached the tool";

    const QString saved_cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    bool ok = false;
    exiftool::read_tags(QStringLiteral("-x.png"), false, false, &ok);
    QDir::setCurrent(saved_cwd);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(script_input("recorder.pl").startsWith((dir.filePath("-x.png") + "\n\n-execute").toUtf8()))
        << script_input("recorder.pl").constData();
}

TEST_F(Exiftool, DeadOrHungToolFailsAndIsRestarted)
{
    struct row {
        const char* name;
        const char* first_run; // what the tool does the first time it is started
        int timeout_ms;
        bool write;          // the failing request is a write, else a read
        const char* told;    // why the tool was ended, when it was
    };
    const std::vector<row> rows = {
        {"dies on its first request: read", "my $l = <STDIN>; exit 3;", 60000, false, "ended while a request"},
        {"dies on its first request: write", "my $l = <STDIN>; exit 3;", 60000, true, "ended while a request"},
        {"never answers: read", "while (<STDIN>) {} sleep 1000;", 1500, false, "did nothing for"},
        {"never answers: write", "while (<STDIN>) {} sleep 1000;", 1500, true, "did nothing for"},
        {"computes for ever: read", "my $l = <STDIN>; 1 while 1;", 1500, false, "computed for"},
        {"computes for ever: write", "my $l = <STDIN>; 1 while 1;", 1500, true, "computed for"},
    };
    const QString image = make_image("r.png", "PNG");
    ASSERT_TRUE(exiftool::write_tags(image, {{"Description", "alive"}}));
    for (const row& r : rows) {
        QFile::remove(dir.filePath(QStringLiteral("tool.pl.flag")));
        use_tool(make_script("tool.pl", QStringLiteral("if (!-e $flag) { open(my $f, '>', $flag); close($f); %1 }\n"
                                                       "exec('perl', $real, @ARGV);\n")
                                            .arg(QString::fromLatin1(r.first_run))));
        exiftool::set_timeout(r.timeout_ms);

        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        {
            log_capture log;
            if (r.write) {
                EXPECT_FALSE(exiftool::write_tags(image, {{"Description", "lost"}})) << r.name;
            } else {
                EXPECT_TRUE(exiftool::read_tags(image, false, false, &ok).empty()) << r.name;
                EXPECT_FALSE(ok) << r.name;
            }
            // Ended for what it did, not at the far limit on the clock.
            EXPECT_EQ(log.matching(QString::fromLatin1(r.told)).size(), 1)
                << r.name << "\n" << log.messages().join('\n').toStdString();
        }
        EXPECT_LT(clock.elapsed(), 30000) << r.name;

        // A tool that died is started again by the next request; one found
        // stuck is given up on until it is given its chance again.
        exiftool::set_timeout(60000);
        const bool stuck = QByteArray(r.told) != "ended while a request";
        EXPECT_EQ(exiftool::given_up(), stuck) << r.name;
        if (stuck) {
            EXPECT_TRUE(exiftool::read_tags(image, false, false, &ok).empty()) << r.name;
            EXPECT_FALSE(ok) << r.name;
            exiftool::give_another_chance();
        }
        const exif_tag_map tags = exiftool::read_tags(image, false, false, &ok);
        EXPECT_TRUE(ok) << r.name;
        EXPECT_EQ(tags.count("Description") ? tags.at("Description") : "(missing)", "alive") << r.name;
        // A file without tags is not a failure.
        exiftool::read_tags(dir.filePath("missing.png"), false, false, &ok);
        EXPECT_TRUE(ok) << r.name;
    }
}

// On a processor other programs keep busy, the tool gets a small share of it:
// its start and its answers take many times longer on the clock than it
// computes. Such a tool is waited for, from its start on; only one that does
// nothing or computes for ever is ended (above).
TEST_F(Exiftool, AnswersOnAProcessorSharedWithBusyPrograms)
{
    const QString image = make_image("busy.png", "PNG");
    // Far more than the tool computes for a request, far less than the
    // start and the first write take on the clock here.
    constexpr int limit_ms = 3000;
    exiftool::set_timeout(limit_ms);
    exif_tag_map tags;
    bool ok = false, written = false;
    qint64 spent = 0;
    {
        const kiv_test::busy_processor busy(24);
        ASSERT_TRUE(busy.ok);
        // Started anew here, so that the tool and the thread that talks to it
        // share the busy processor.
        use_tool({});
        QElapsedTimer clock;
        clock.start();
        written = exiftool::write_tags(image, {{"Description", "written while busy"}});
        tags = exiftool::read_tags(image, false, false, &ok);
        spent = clock.elapsed();
    }
    EXPECT_GT(spent, limit_ms) << "the tool took no longer on the clock than its limit";
    EXPECT_TRUE(written);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tags.count("Description") ? tags.at("Description") : "(missing)", "written while busy");
}

TEST_F(Exiftool, ShutdownEndsStubbornTool)
{
    struct row {
        const char* name;
        QString script;
        int terminations;
        int kills;
        const char* summary;
    };
    const std::vector<row> rows = {
        {"well-behaved", make_script("polite.pl", canned_tool), 0, 0, "Did 0 iterations, state: 0"},
        {"ignores the close command and termination",
         make_script("stubborn.pl", "$SIG{TERM} = 'IGNORE'; open(my $up, '>', $flag) or die; close $up;\n"
                                   "while (1) { my $l = <STDIN>; sleep 1 unless defined $l; }"),
         24, 1, "Did 25 iterations, state: 0"},
    };
    for (const row& r : rows) {
        use_tool(r.script);
        kiv::exiftool_worker_init();
        // The polite tool answers one request first, so it is surely up and
        // reading its input when the close command comes.
        if (r.terminations == 0)
            exiftool::read_tags(dir.filePath("warm.png"));
        // The stubborn tool says when it ignores termination: a loaded machine
        // could otherwise end it before it got that far.
        else {
            // (A timer never started counts as long expired: it must be started.)
            QElapsedTimer up;
            up.start();
            while (!QFileInfo::exists(dir.filePath("stubborn.pl.flag")) && !up.hasExpired(60000))
                QThread::msleep(20);
            ASSERT_TRUE(QFileInfo::exists(dir.filePath("stubborn.pl.flag"))) << "the stubborn tool never came up";
        }
        log_capture log;
        exiftool::shutdown();
        const int terminations = log.matching(QStringLiteral("Sending termination signal")).size();
        if (r.kills == 0) {
            // A loaded machine may give the polite tool more than one 200 ms
            // pass to exit after the close command; it still ends without a kill.
            EXPECT_LE(terminations, 2) << r.name;
            EXPECT_EQ(log.matching(QStringLiteral("Did ")).value(0).section(QStringLiteral(": "), 1),
                      QStringLiteral("Did %1 iterations, state: 0").arg(terminations))
                << r.name;
        } else {
            EXPECT_EQ(terminations, r.terminations) << r.name;
            EXPECT_EQ(log.matching(QStringLiteral("Did ")).value(0).section(QStringLiteral(": "), 1),
                      QString::fromLatin1(r.summary))
                << r.name;
        }
        EXPECT_EQ(log.matching(QStringLiteral("Sending kill signal")).size(), r.kills) << r.name;
        EXPECT_EQ(log.matching(QStringLiteral("Worker shutdown: Ok")).size(), 1) << r.name;
    }
}

// Process numbers of this program's children, and whether a process still runs
// (a zombie waiting for its new parent counts as ended).
QList<qint64> child_processes()
{
    QList<qint64> children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList after_name = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (after_name.size() > 1 && after_name[1] == self)
            children.append(entry.toLongLong());
    }
    return children;
}

bool process_runs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromLatin1(stat.readAll());
    return !text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).startsWith(QLatin1Char('Z'));
}

// The second half of ToolEndsWithItsProgram, run in a copy of this program:
// starts the tool, names its process and kills itself without any clean-up.
TEST(ExiftoolLifetime, StartsToolAndIsKilled)
{
    if (qEnvironmentVariableIsEmpty("KIV_TEST_KILLED_WITH_TOOL"))
        GTEST_SKIP() << "only run by ToolEndsWithItsProgram";
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("a.png")));
    bool ok = false;
    exiftool::read_tags(dir.filePath("a.png"), false, false, &ok);
    ASSERT_TRUE(ok);
    for (const qint64 pid : child_processes())
        std::printf("tool process %lld\n", pid);
    std::fflush(stdout);
    std::raise(SIGKILL);
}

TEST(ExiftoolLifetime, ToolEndsWithItsProgram)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KIV_TEST_KILLED_WITH_TOOL"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ExiftoolLifetime.StartsToolAndIsKilled")});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    QList<qint64> tools;
    const QRegularExpression line(QStringLiteral("^tool process (\\d+)$"), QRegularExpression::MultilineOption);
    auto match = line.globalMatch(QString::fromLatin1(program.readAllStandardOutput()));
    while (match.hasNext())
        tools.append(match.next().captured(1).toLongLong());
    ASSERT_FALSE(tools.isEmpty()) << "the killed program started no tool";
    QElapsedTimer clock;
    clock.start();
    for (const qint64 pid : tools) {
        while (process_runs(pid) && clock.elapsed() < 20000)
            QThread::msleep(20);
        EXPECT_FALSE(process_runs(pid)) << "tool process " << pid << " outlived its program";
        if (process_runs(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

TEST(ExiftoolFilter, RemovesWhatMustNotBeWrittenBack)
{
    const exif_tag_map input = {{"FileSize", "1 kB"},       {"Orientation", "Rotate 90 CW"},
                                {"FileName", "a.jpg"},      {"LookName", "Vivid"},
                                {"Directory", "/x"},        {"SamplesPerPixel", "3"},
                                {"FileModifyDate", "2024"}, {"FileCreateDate", "2023"},
                                {"IFD0:FileSize", "1 kB"},  {"ExifImageWidth", "8"},
                                {"Description", "d"},       {"Megapixels", "0.1"},
                                // The source's picture layout.
                                {"ImageWidth", "16"},       {"PhotometricInterpretation", "RGB"},
                                {"SubfileType", "Reduced-resolution image"}};
    const exif_tag_map always = {{"Orientation", "Rotate 90 CW"}, {"FileModifyDate", "2024"},
                                 {"FileCreateDate", "2023"},      {"IFD0:FileSize", "1 kB"},
                                 {"ExifImageWidth", "8"},         {"Description", "d"}};
    exif_tag_map with_names = always;
    with_names["FileName"] = "a.jpg";
    with_names["Directory"] = "/x";
    EXPECT_EQ(exiftool::remove_nonwriteable_tags(input, false), always);
    EXPECT_EQ(exiftool::remove_nonwriteable_tags(input, true), with_names);

    const exif_tag_map four = {{"FileSize", "1"}, {"Orientation", "2"}, {"FileName", "3"}, {"LookName", "4"}};
    EXPECT_EQ(exiftool::remove_nonwriteable_tags(four, false), (exif_tag_map{{"Orientation", "2"}}));
    EXPECT_EQ(exiftool::remove_nonwriteable_tags(four, true), (exif_tag_map{{"Orientation", "2"}, {"FileName", "3"}}));

    const auto& forbidden = kiv::exiftool_data::forbidden_tags;
    EXPECT_TRUE(std::is_sorted(forbidden.begin(), forbidden.end()));
    const auto& writable = kiv::exiftool_data::writable_file_extensions;
    EXPECT_EQ(writable.size(), 104u);
    EXPECT_EQ(writable.count("bmp"), 0u);
}

TEST(ExiftoolInfo, ApplicationInfoTags)
{
    exif_tag_map tags = {{"Software", "old"}, {"Artist", "me"}};
    exiftool::set_application_info(tags);
    EXPECT_EQ(tags, (exif_tag_map{{"Software", "Norvath - Moravel"}, {"CreatorTool", "Norvath - Moravel"},
                                  {"Artist", "me"}}));
}

} // namespace

// A request queued behind one the tool got stuck on does not wait for the
// last resort: when the stuck tool is ended it fails at once, and so does
// every request after it, none sent to a tool, until the tool is given its
// chance again; then a request starts it anew. A bridge shut down and made
// again starts with a tool of its own (each row's first write reaches its
// tool).
TEST_F(Exiftool, RequestsBehindAStuckToolFailAtOnceUntilItIsGivenItsChanceAgain)
{
    using tool = kiv_test::fake_metadata_tool;
    struct row {
        const char* name;
        tool::on_write behaviour;
    };
    const std::vector<row> rows = {
        {"hangs", tool::on_write::hang},
        {"stops itself", tool::on_write::stop},
    };
    const QString image = make_image("queued.png", "PNG");
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir folder;
        tool fake(folder.path(), r.behaviour);
        ASSERT_TRUE(fake.ok);
        exiftool::set_timeout(1000);
        kiv::exiftool_worker_init();
        // Queued together: the write the tool gets stuck on, then a read.
        std::unique_ptr<kiv::exif_response> stuck(exiftool::start_task(
            ("\n" + image + "\n-overwrite_original_in_place\n-m\n-Description=lost\n").toUtf8()));
        std::unique_ptr<kiv::exif_response> queued(exiftool::start_task((image + "\n").toUtf8()));
        const int ceiling = int(exiftool::clock_limit_ms() + 10000);
        EXPECT_FALSE(stuck->await(ceiling));
        EXPECT_EQ(int(stuck->failure()), int(kiv::exif_error::timed_out));
        exiftool::release_task(stuck.get());
        EXPECT_FALSE(queued->await(ceiling));
        EXPECT_EQ(int(queued->failure()), int(kiv::exif_error::given_up));
        exiftool::release_task(queued.get());
        EXPECT_TRUE(exiftool::given_up());
        // Later requests, reads as writes, are not sent to a tool at all.
        kiv::clear_tag_failure();
        EXPECT_FALSE(exiftool::write_tags(image, {{"Description", "later"}}));
        EXPECT_EQ(int(kiv::last_tag_failure()), int(kiv::tag_failure::tool_stuck));
        bool ok = true;
        exiftool::read_tags(image, false, false, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(fake.starts(), 1);
        EXPECT_EQ(fake.writes(), 1);
        // Given its chance again, a request starts the tool anew.
        exiftool::give_another_chance();
        EXPECT_FALSE(exiftool::given_up());
        exiftool::read_tags(image, false, false, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(fake.starts(), 2);
        EXPECT_EQ(fake.writes(), 1);
    }
}
