// The built program in remote mode, driven over its command port as the
// companion drives it, on the damaged settings and brush files of
// tests/fixtures/damaged: it starts, answers every command, keeps its memory
// small and writes back only sound values.
#include "support/event_wait.h"
#include "support/hostile_fixtures.h"
#include "support/remote_program.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include "engine/keying_members.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using kiv_test::remote_program;
using kiv_test::resident_limit_megabytes;
using kiv_test::resident_megabytes;
using kiv_test::wait_for;

// A 640 x 480 grey photo with the given brush file beside it.
QString photo_with_brush(const QTemporaryDir& folder, const QString& brush_fixture)
{
    QImage grey(640, 480, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const QString photo = folder.filePath("x.png");
    EXPECT_TRUE(grey.save(photo, "PNG"));
    EXPECT_TRUE(QFile::copy(kiv_test::damaged_fixture_path(brush_fixture), folder.filePath("x.brush")));
    QFile::setPermissions(folder.filePath("x.brush"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return photo;
}

} // namespace

TEST(damaged_inputs_remote, damaged_settings_start_a_program_that_answers_and_writes_back_sound_values)
{
    struct row {
        const char* fixture;
        const char* logged; // the refusal the log must hold, or nullptr
    };
    // A background reopened from /dev/zero is refused at start-up without a
    // box: the command queue must come up and stay answering.
    for (const row& r : {row{"settings_theme_background_dev_zero.conf", nullptr},
                         row{"settings_nan_black_huge_buffer.conf", nullptr},
                         row{"settings_last_background_dev_zero.conf", "/dev/zero. It is not a regular file"}}) {
        SCOPED_TRACE(r.fixture);
        remote_program program(kiv_test::damaged_fixture_path(r.fixture));
        EXPECT_EQ(program.call("Query", {{"Value", "Version"}}), QVariant("2.6.1"));
        EXPECT_EQ(program.call("Query", {{"Value", "IsBusy"}}), QVariant(false));
        const long megabytes = resident_megabytes(program.process.processId());
        std::printf("%s: %ld MB resident\n", r.fixture, megabytes);
        EXPECT_LT(megabytes, resident_limit_megabytes);
        const QByteArray errors = program.quit();
        EXPECT_FALSE(errors.contains("runtime error")) << errors.toStdString();
        if (r.logged) {
            EXPECT_TRUE(errors.contains(r.logged)) << errors.toStdString();
        }
        const QSettings stored(program.config.filePath("Norvath/Moravel.conf"), QSettings::IniFormat);
        bool ok = false;
        const double black = stored.value("value_black", 0).toDouble(&ok);
        EXPECT_TRUE(ok && std::isfinite(black)) << stored.value("value_black").toString().toStdString();
    }
}

TEST(damaged_inputs_remote, damaged_brush_files_named_by_the_companion_leave_the_program_answering)
{
    // A brush whose "Description" is 150 KB of end markers.
    QTemporaryDir markers_folder;
    const QString markers_photo = photo_with_brush(markers_folder, "brush_crop_overflow_nan_black.brush");
    QFile::remove(markers_folder.filePath("x.brush"));
    const QByteArray markers = kiv_test::damaged_fixture("brush_description_150KB_of_end_markers.txt");
    keying_members::image_w8 layer(640, 480, false);
    std::fill(layer.data, layer.data + layer.size, 127);
    ASSERT_TRUE(write_brush_file(markers_folder.filePath("x.brush"), layer, markers.toStdString()).ok);

    // A brush whose record names a look that is refused.
    QTemporaryDir look_folder;
    const QString look_photo = photo_with_brush(look_folder, "brush_crop_overflow_nan_black.brush");
    QFile::remove(look_folder.filePath("x.brush"));
    const QString look = look_folder.filePath("look.cube");
    ASSERT_TRUE(QFile::copy(kiv_test::damaged_fixture_path("lut_domain_overflow.cube"), look));
    brush_settings naming_look;
    naming_look.lut_path = look;
    ASSERT_TRUE(write_brush_file(look_folder.filePath("x.brush"), layer,
                                 hex_encode(make_brush_record(naming_look).serialize(false)))
                    .ok);

    // A record with an overflowing crop and a NaN black point; a 16 x 16
    // layer (against the 640 x 480 photo) whose record names /dev/zero as
    // the background. Each refusal goes to the log, never to a box that
    // would stop the command queue.
    QTemporaryDir crop_folder, dev_zero_folder;
    const QString crop_photo = photo_with_brush(crop_folder, "brush_crop_overflow_nan_black.brush");
    const QString dev_zero_photo = photo_with_brush(dev_zero_folder, "brush_background_dev_zero.brush");

    struct row {
        QString photo;
        const char* logged; // the refusal the log must hold, or nullptr
    };
    const row rows[] = {{markers_photo, nullptr},
                        {crop_photo, nullptr},
                        {look_photo, "DOMAIN_MIN and DOMAIN_MAX are too far apart."},
                        {dev_zero_photo, "/dev/zero. It is not a regular file"}};

    remote_program program{QString()};
    for (const row& r : rows) {
        SCOPED_TRACE(r.photo.toStdString());
        EXPECT_EQ(program.call("LoadFiles", {{"Photo", r.photo}}), QVariant());
        EXPECT_EQ(program.call("Query", {{"Value", "IsBusy"}}), QVariant(false));
        EXPECT_LT(resident_megabytes(program.process.processId()), resident_limit_megabytes);
    }
    const QByteArray errors = program.quit();
    EXPECT_FALSE(errors.contains("runtime error")) << errors.toStdString();
    for (const row& r : rows)
        if (r.logged) {
            EXPECT_TRUE(errors.contains(r.logged)) << r.logged << "\n" << errors.toStdString();
        }
}
