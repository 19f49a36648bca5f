// Ordinary 1- and 4-bit pictures and signed 16-bit TIFFs ended the program
// (an abort on the conversion of a picture it should have counted as
// empty): a person's corrections, a folder batch or a tethered session went
// with it. The built program, named each by the companion or on its command
// line, refuses it saying why and goes on answering; a folder batch over
// them saves every other photo.
#include "support/odd_pictures.h"
#include "support/remote_program.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv_test::odd_picture;
using kiv_test::remote_program;
using kiv_test::wait_for;

QStringList written_odd_pictures(const QTemporaryDir& folder)
{
    QStringList paths;
    for (const odd_picture& p : kiv_test::odd_pictures()) {
        const QString path = folder.filePath(QString::fromLatin1(p.file_name));
        EXPECT_TRUE(p.write(path)) << p.file_name;
        paths << path;
    }
    return paths;
}

// The line that refuses a file, whatever the reason.
bool refused(const QByteArray& errors, const QString& path)
{
    return errors.contains(("Can't load " + path + ". ").toUtf8());
}

} // namespace

TEST(odd_pictures_remote, each_named_by_the_companion_is_refused_and_the_program_goes_on)
{
    QTemporaryDir folder;
    const QStringList odd = written_odd_pictures(folder);
    remote_program program{QString()};
    for (const QString& path : odd) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(program.call("LoadFiles", {{"Photo", path}}), QVariant());
        ASSERT_EQ(program.process.state(), QProcess::Running) << program.process.readAllStandardError().toStdString();
        EXPECT_EQ(program.call("Query", {{"Value", "IsBusy"}}), QVariant(false));
    }
    const QByteArray errors = program.quit();
    EXPECT_EQ(program.process.exitCode(), 0);
    for (const QString& path : odd)
        EXPECT_TRUE(refused(errors, path)) << path.toStdString() << "\n" << errors.toStdString();
}

// Named on the command line (no remote mode: the window opens it while it
// is made), each is refused and the window goes on past the load.
TEST(odd_pictures_remote, each_opened_on_the_command_line_is_refused_and_the_program_goes_on)
{
    QTemporaryDir folder, config;
    for (const QString& path : written_odd_pictures(folder)) {
        SCOPED_TRACE(path.toStdString());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MORAVEL_PROGRAM), {path});
        ASSERT_TRUE(program.waitForStarted(30000));
        // The load's timer reports when the load is over.
        QByteArray out;
        EXPECT_TRUE(wait_for(
            [&] {
                out += program.readAllStandardOutput();
                return out.contains("<- void MainWindow::load_photo(") || program.state() != QProcess::Running;
            },
            120000));
        EXPECT_EQ(program.state(), QProcess::Running) << "the program ended: exit code " << program.exitCode();
        EXPECT_TRUE(out.contains(("'" + path + "' cannot be decoded.").toUtf8())) << out.toStdString();
        program.kill();
        program.waitForFinished(30000);
        EXPECT_TRUE(refused(program.readAllStandardError(), path));
    }
}

TEST(odd_pictures_remote, a_folder_batch_over_them_saves_every_other_photo)
{
    QTemporaryDir folder;
    written_odd_pictures(folder);
    // Photos that sort before, between and after the refused pictures.
    QImage photo(24, 16, QImage::Format_RGB32);
    photo.fill(qRgb(30, 200, 40));
    const QStringList photos = {"a_first.png", "g_middle.png", "z_last.png"};
    for (const QString& name : photos)
        ASSERT_TRUE(photo.save(folder.filePath(name)));
    // Outputs beside the photos (in their folder's "output/").
    QTemporaryDir config;
    const QString settings = config.filePath("Moravel.conf");
    {
        QSettings store(settings, QSettings::IniFormat);
        store.setValue("path_save", folder.path() + "/");
    }
    remote_program program{settings};
    EXPECT_EQ(program.call("LoadFiles", {{"Photo", folder.filePath(photos.front())}}), QVariant());
    EXPECT_EQ(program.call("DoAction", {{"Name", "ExportAllInFolder"}}), QVariant());
    // Busy from the batch's acceptance to its end.
    EXPECT_TRUE(wait_for([&] { return program.call("Query", {{"Value", "IsBusy"}}) == QVariant(false); }, 120000))
        << "the batch did not end";
    ASSERT_EQ(program.process.state(), QProcess::Running) << program.process.readAllStandardError().toStdString();
    const QStringList outputs = QDir(folder.filePath("output")).entryList(QDir::Files, QDir::Name);
    for (const QString& name : photos) {
        const QString stem = QFileInfo(name).completeBaseName() + "_mv";
        EXPECT_EQ(outputs.filter(QRegularExpression("^" + stem)).size(), 1) << stem.toStdString() << " in "
                                                                             << outputs.join(' ').toStdString();
    }
    EXPECT_EQ(outputs.size(), photos.size()) << outputs.join(' ').toStdString();
    program.quit();
    EXPECT_EQ(program.process.exitCode(), 0);
}
