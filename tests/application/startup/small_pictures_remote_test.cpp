// Pictures of a side of 1 or 2 pixels, loaded after a larger photo through
// the built program as the companion drives it, saving on load: each is
// saved at its own size with its own pixels, never at the size of the photo
// before it (cropped, or padded with transparency).
#include "support/remote_program.h"
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv_test::remote_program;

// A photo of one opaque subject colour, nothing of the green backdrop.
QString write_photo(const QTemporaryDir& folder, const QString& name, int width, int height)
{
    QImage photo(width, height, QImage::Format_RGB32);
    photo.fill(qRgb(200, 60, 40));
    const QString path = folder.filePath(name);
    EXPECT_TRUE(photo.save(path, "PNG"));
    return path;
}

// The one picture saved of a photo; null when none.
QImage output_of(const QString& photo, const QTemporaryDir& output)
{
    const QStringList saved = kiv_test::outputs_of(photo, QDir(output.path()).entryList(QDir::Files));
    EXPECT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
    return saved.isEmpty() ? QImage() : QImage(output.filePath(saved.front()));
}

} // namespace

TEST(small_pictures_remote, a_picture_of_a_side_of_1_or_2_after_a_larger_photo_is_saved_at_its_own_size)
{
    const struct {
        int width, height;
        int before_width, before_height; // the photo loaded before it
    } rows[] = {{16, 2, 48, 32}, {2, 16, 48, 32}, {40, 1, 48, 32}, {1, 1, 48, 32},
                {2, 2, 48, 32},  {2, 2, 3, 3},    {1, 40, 3, 3},   {3, 3, 48, 32}};
    QTemporaryDir folder, config, output;
    remote_program program{kiv_test::settings_saving_on_load(config, output.path())};
    EXPECT_EQ(program.call("DoAction", {{"Name", "EnableAutoMode"}}), QVariant());
    int n = 0;
    for (const auto& r : rows) {
        const QString size = QStringLiteral("%1x%2").arg(r.width).arg(r.height);
        SCOPED_TRACE(size.toStdString() + " after " + std::to_string(r.before_width) + "x" +
                     std::to_string(r.before_height));
        const QString tag = QString::number(++n);
        const QString before = write_photo(folder, "before" + tag + ".png", r.before_width, r.before_height);
        const QString small = write_photo(folder, "small" + tag + "_" + size + ".png", r.width, r.height);
        program.load(before);
        program.load(small);
        ASSERT_EQ(program.process.state(), QProcess::Running);
        const QImage before_saved = output_of(before, output);
        EXPECT_EQ(before_saved.width(), r.before_width);
        EXPECT_EQ(before_saved.height(), r.before_height);
        const QImage saved = output_of(small, output);
        EXPECT_EQ(saved.width(), r.width);
        EXPECT_EQ(saved.height(), r.height);
        if (saved.size() != QSize(r.width, r.height))
            continue;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const QRgb p = saved.pixel(x, y);
                EXPECT_EQ(qAlpha(p), 255) << x << ", " << y;
                EXPECT_NEAR(qRed(p), 200, 2) << x << ", " << y;
                EXPECT_NEAR(qGreen(p), 60, 2) << x << ", " << y;
                EXPECT_NEAR(qBlue(p), 40, 2) << x << ", " << y;
            }
    }
    program.quit();
    EXPECT_EQ(program.process.exitCode(), 0);
}
