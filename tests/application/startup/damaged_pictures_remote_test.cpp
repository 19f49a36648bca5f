// Photos whose files were damaged, through the built program as the
// companion drives it, saving each photo once it is loaded: a PNG whose last
// quarter is zeros (as a copy into space taken beforehand leaves it) and
// JPEGs with one changed byte in their scan are refused as damaged and never
// saved; a JPEG with stray bytes between its segments before the scan is
// saved with its whole twin's pixels. What is saved is judged against the
// photo as Qt's own readers decode it (libpng, and libjpeg through Qt's
// plugin), not against another output of the program.
#include "support/damaged_pictures.h"
#include "support/file_bytes.h"
#include "support/remote_program.h"
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv_test::remote_program;

struct photo_file {
    QString path;
    QString same_as; // empty: refused as damaged; else the whole photo whose pixels it is saved with
};

// The saved picture against the photo as Qt's reader decodes it. The key
// only makes the output's alpha: every pixel it keeps at all carries the
// photo's colour unchanged. The backdrop may be keyed out entirely, the
// subject not: at least a quarter of the pixels are kept and compared, so
// an output keyed away whole says nothing and fails.
void expect_photo_pixels(const QImage& saved, const QString& photo)
{
    QImageReader reader(photo);
    const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(decoded.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(saved.size(), decoded.size());
    const QImage out = saved.convertToFormat(QImage::Format_ARGB32);
    int kept = 0, differing = 0;
    QString first;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb o = out.pixel(x, y);
            if (qAlpha(o) == 0)
                continue;
            ++kept;
            const QRgb d = decoded.pixel(x, y);
            if (qRgb(qRed(o), qGreen(o), qBlue(o)) != (d | 0xff000000u) && differing++ == 0)
                first = QStringLiteral("%1, %2: saved %3, decoded %4")
                            .arg(x)
                            .arg(y)
                            .arg(o & 0xffffffu, 6, 16, QChar('0'))
                            .arg(d & 0xffffffu, 6, 16, QChar('0'));
        }
    EXPECT_GE(kept, out.width() * out.height() / 4) << "the output is keyed away";
    EXPECT_EQ(differing, 0) << "of " << kept << " pixels kept; first at " << first.toStdString();
}

} // namespace

TEST(damaged_pictures_remote, damaged_photos_are_refused_and_never_saved)
{
    QTemporaryDir folder, config, output;
    std::vector<photo_file> photos;
    // same_as: the whole photo whose pixels it must be saved with; empty when it is refused.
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
    for (const photo_file& p : photos) {
        SCOPED_TRACE(p.path.toStdString());
        const QByteArray refusal = ("Can't load " + p.path + ". Its picture data is damaged.").toUtf8();
        if (p.same_as.isEmpty()) {
            EXPECT_TRUE(errors.contains(refusal)) << errors.toStdString();
            EXPECT_EQ(kiv_test::outputs_of(p.path, outputs).size(), 0) << outputs.join(' ').toStdString();
            continue;
        }
        EXPECT_FALSE(errors.contains(("Can't load " + p.path).toUtf8())) << errors.toStdString();
        const QStringList found = kiv_test::outputs_of(p.path, outputs);
        ASSERT_EQ(found.size(), 1) << outputs.join(' ').toStdString();
        const QImage out(output.filePath(found.front()));
        ASSERT_FALSE(out.isNull()) << found.front().toStdString();
        expect_photo_pixels(out, p.same_as);
    }
}
