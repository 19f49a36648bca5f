// Photos whose files were damaged, through the built program as the
// companion drives it, saving each photo once it is loaded: a PNG whose last
// quarter is zeros (as a copy into space taken beforehand leaves it) and
// JPEGs with one changed byte in their scan are refused as damaged and never
// saved; a JPEG with stray bytes between its segments before the scan is
// saved as its whole twin is.
#include "support/damaged_pictures.h"
#include "support/file_bytes.h"
#include "support/remote_program.h"
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv_test::remote_program;

struct photo_file {
    QString path;
    QString same_as; // empty: refused as damaged; else saved as this photo is
};

} // namespace

TEST(damaged_pictures_remote, damaged_photos_are_refused_and_never_saved)
{
    QTemporaryDir folder, config, output;
    std::vector<photo_file> photos;
    // same_as: the name of the photo it must be saved as; empty when it is refused.
    const auto write = [&](const QString& name, const QByteArray& bytes, const QString& same_as) {
        kiv_test::write_file(folder.filePath(name), bytes);
        photos.push_back({folder.filePath(name), same_as.isEmpty() ? QString() : folder.filePath(same_as)});
    };
    for (const QString name : {"plain", "interlaced"}) {
        const QByteArray png = kiv_test::plain_png(320, 240, name == "interlaced");
        write(name + ".png", png, name + ".png");
        write(name + "_zeros.png", kiv_test::last_quarter_zeroed(png), {});
    }
    const QByteArray jpeg = kiv_test::busy_jpeg();
    write("busy.jpg", jpeg, "busy.jpg");
    const int scan = kiv_test::jpeg_marker_at(jpeg, 0xda, 2);
    write("stray_before_scan.jpg", jpeg.left(scan) + QByteArray("\x12\x34\x56", 3) + jpeg.mid(scan), "busy.jpg");
    int n = 0;
    for (const kiv_test::damaged_file& f : kiv_test::busy_jpegs_with_a_scan_byte_changed())
        write(QStringLiteral("changed_%1.jpg").arg(++n), f.bytes, {});

    remote_program program{kiv_test::settings_saving_on_load(config, output.path())};
    EXPECT_EQ(program.call("DoAction", {{"Name", "EnableAutoMode"}}), QVariant());
    for (const photo_file& p : photos) {
        SCOPED_TRACE(p.path.toStdString());
        program.load(p.path);
    }
    const QByteArray errors = program.quit();
    EXPECT_EQ(program.process.exitCode(), 0);
    const QStringList outputs = QDir(output.path()).entryList(QDir::Files);
    const auto saved = [&](const QString& photo) {
        const QStringList found = kiv_test::outputs_of(photo, outputs);
        return found.size() == 1 ? QImage(output.filePath(found.front())) : QImage();
    };
    for (const photo_file& p : photos) {
        SCOPED_TRACE(p.path.toStdString());
        const QByteArray refusal = ("Can't load " + p.path + ". Its picture data is damaged.").toUtf8();
        if (p.same_as.isEmpty()) {
            EXPECT_TRUE(errors.contains(refusal)) << errors.toStdString();
            EXPECT_EQ(kiv_test::outputs_of(p.path, outputs).size(), 0) << outputs.join(' ').toStdString();
            continue;
        }
        EXPECT_FALSE(errors.contains(("Can't load " + p.path).toUtf8())) << errors.toStdString();
        const QImage out = saved(p.path);
        ASSERT_FALSE(out.isNull()) << outputs.join(' ').toStdString();
        EXPECT_EQ(out, saved(p.same_as));
    }
}
