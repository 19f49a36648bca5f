// A brush file the program kept without its settings (the metadata tool
// failed on them) is still its own after the program is started again: the
// next run, with a working tool, writes the photo's settings into it rather
// than refusing it as a file this program did not write. Two runs of the
// built program, driven as the companion drives it.
#include "kiv/metadata/exiftool.h"
#include "support/fake_metadata_tool.h"
#include "support/remote_program.h"
#include "workflow/brush_record.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kiv_test::remote_program;

QString settings_with(const QTemporaryDir& config, const QString& tool_script)
{
    const QString settings = config.filePath("Moravel.conf");
    QSettings store(settings, QSettings::IniFormat);
    store.setValue("settings_keep_brush", false); // as it is unset: the file is never empty
    if (!tool_script.isEmpty())
        store.setValue("exiftool_script", tool_script);
    return settings;
}

// The brush file's settings record as the installed tool reads it.
bool holds_settings(const QString& brush)
{
    bool ok = false;
    const kiv::exif_tag_map tags = kiv::exiftool::read_tags(brush, false, false, &ok);
    EXPECT_TRUE(ok);
    const auto description = tags.find(QStringLiteral("Description"));
    return description != tags.end() && extract_brush_record(description->second.toStdString()).has_value();
}

} // namespace

TEST(brush_settings_restart_remote, a_brush_file_kept_without_its_settings_takes_them_in_the_next_run)
{
    QTemporaryDir folder, tool_folder, first_config, second_config;
    QImage photo(48, 32, QImage::Format_RGB32);
    photo.fill(qRgb(200, 60, 40));
    const QString path = folder.filePath("IMG_1.png");
    ASSERT_TRUE(photo.save(path, "PNG"));
    const QString brush = folder.filePath("IMG_1.brush");

    // The first run's tool ends at every write: the strokes are kept, the
    // settings are not.
    {
        kiv_test::fake_metadata_tool failing(tool_folder.path(), kiv_test::fake_metadata_tool::on_write::crash);
        ASSERT_TRUE(failing.ok);
        remote_program program{settings_with(first_config, failing.script())};
        program.load(path);
        EXPECT_EQ(program.call("SaveBrush", {}), QVariant());
        EXPECT_GE(failing.writes(), 1);
        program.quit();
    }
    ASSERT_TRUE(QFileInfo(brush).isFile());
    EXPECT_EQ(QImage(brush).size(), QSize(48, 32));
    ASSERT_FALSE(holds_settings(brush));

    // The next run, with the installed tool.
    remote_program program{settings_with(second_config, QString())};
    program.load(path);
    EXPECT_EQ(program.call("SaveBrush", {}), QVariant());
    const QByteArray log = program.quit();
    EXPECT_TRUE(holds_settings(brush)) << log.toStdString();
    EXPECT_FALSE(log.contains("not a brush file written by this program")) << log.toStdString();
    EXPECT_EQ(QImage(brush).size(), QSize(48, 32));
}
