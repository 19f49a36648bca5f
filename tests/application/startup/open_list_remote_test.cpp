// One picture of each kind the open dialog offers, whole and cut short (as a
// copy that stopped half way leaves it), through the built program as the
// companion drives it: each whole one is loaded and saved, each cut one is
// refused saying that its file ends early, and no cut one is ever saved. A
// folder batch over them all saves the whole ones and no other.
#include "support/open_list_pictures.h"
#include "support/remote_program.h"
#include "support/file_bytes.h"
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv_test::remote_program;
using kiv_test::wait_for;
using namespace kiv_test::pictures;

struct kind_files {
    QString whole, cut;
};

// The first picture of each file kind (by its suffix) that loads whole.
std::vector<kind_files> write_each_kind(const QTemporaryDir& folder)
{
    std::vector<kind_files> written;
    QSet<QString> suffixes;
    for (const format_row& row : open_list_rows()) {
        const QString suffix = QFileInfo(QString::fromLatin1(row.file)).suffix();
        if (row.expected.refusal || suffixes.contains(suffix))
            continue;
        suffixes.insert(suffix);
        const QByteArray bytes = row.write();
        const QString name = QString::fromLatin1(row.name);
        kind_files files{folder.filePath(name + "." + suffix), folder.filePath(name + "_cut." + suffix)};
        kiv_test::write_file(files.whole, bytes);
        kiv_test::write_file(files.cut, bytes.left(bytes.size() / 2));
        written.push_back(files);
    }
    return written;
}

bool refused_as_cut_short(const QByteArray& errors, const QString& path)
{
    const QByteArray line = ("Can't load " + path + ". The file ends before its ").toUtf8();
    return errors.contains(line + "picture does.") || errors.contains(line + "header does.");
}

} // namespace

TEST(open_list_remote, each_kind_loads_whole_and_is_refused_cut_short)
{
    QTemporaryDir folder, config, output;
    const std::vector<kind_files> kinds = write_each_kind(folder);
    ASSERT_GE(kinds.size(), 25u);
    remote_program program{kiv_test::settings_saving_on_load(config, output.path())};
    EXPECT_EQ(program.call("DoAction", {{"Name", "EnableAutoMode"}}), QVariant());
    for (const kind_files& k : kinds)
        for (const QString& path : {k.whole, k.cut}) {
            SCOPED_TRACE(path.toStdString());
            program.load(path);
            ASSERT_EQ(program.process.state(), QProcess::Running);
        }
    const QByteArray errors = program.quit();
    EXPECT_EQ(program.process.exitCode(), 0);
    const QStringList outputs = QDir(output.path()).entryList(QDir::Files, QDir::Name);
    for (const kind_files& k : kinds) {
        EXPECT_EQ(kiv_test::outputs_of(k.whole, outputs).size(), 1)
            << k.whole.toStdString() << "\n" << errors.toStdString();
        EXPECT_FALSE(errors.contains(("Can't load " + k.whole).toUtf8())) << errors.toStdString();
        EXPECT_EQ(kiv_test::outputs_of(k.cut, outputs).size(), 0) << k.cut.toStdString();
        EXPECT_TRUE(refused_as_cut_short(errors, k.cut)) << k.cut.toStdString() << "\n" << errors.toStdString();
    }
}

TEST(open_list_remote, a_folder_batch_saves_every_whole_picture_and_no_cut_one)
{
    QTemporaryDir folder, config;
    const std::vector<kind_files> kinds = write_each_kind(folder);
    // Outputs beside the photos (in their folder's "output/"), no saving on load.
    const QString settings = config.filePath("Moravel.conf");
    {
        QSettings store(settings, QSettings::IniFormat);
        store.setValue("path_save", folder.path() + "/");
    }
    remote_program program{settings};
    EXPECT_EQ(program.call("LoadFiles", {{"Photo", kinds.front().whole}}), QVariant());
    EXPECT_EQ(program.call("DoAction", {{"Name", "ExportAllInFolder"}}), QVariant());
    EXPECT_TRUE(wait_for([&] { return program.call("Query", {{"Value", "IsBusy"}}) == QVariant(false); }, 300000))
        << "the batch did not end";
    ASSERT_EQ(program.process.state(), QProcess::Running);
    const QByteArray errors = program.quit();
    EXPECT_EQ(program.process.exitCode(), 0);
    const QStringList outputs = QDir(folder.filePath("output")).entryList(QDir::Files, QDir::Name);
    for (const kind_files& k : kinds) {
        EXPECT_EQ(kiv_test::outputs_of(k.whole, outputs).size(), 1)
            << k.whole.toStdString() << " in " << outputs.join(' ').toStdString();
        EXPECT_EQ(kiv_test::outputs_of(k.cut, outputs).size(), 0) << k.cut.toStdString();
    }
    EXPECT_EQ(outputs.size(), int(kinds.size())) << outputs.join(' ').toStdString();
}
