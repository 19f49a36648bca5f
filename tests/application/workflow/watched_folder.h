#pragma once
// A watched photo folder with "Detect Newcomer" on, and photos arriving in it
// the way camera software delivers them, for the newcomer tests.
#include "support/log_capture.h"
#include "window/main_window.h"
#include <QBuffer>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace newcomer_test {

inline QByteArray png_bytes(int seed)
{
    QImage image(9, 7, QImage::Format_ARGB32);
    image.fill(QColor(seed % 256, 200, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A window whose photo folder is watched with "Detect Newcomer" on. Photos
// arrive the way camera software delivers them: written beside the folder,
// then renamed into it.
struct watched_window {
    QTemporaryDir root;
    QString folder;  // the watched photo folder
    QString staging; // beside it, on the same file system
    MainWindow window;
    log_capture log;

    watched_window()
    {
        folder = root.path() + "/shoot";
        staging = root.path() + "/staging";
        QDir().mkpath(folder);
        QDir().mkpath(staging);
        window.toggle_detect_newcomer->setChecked(true);
        // As after opening a photo of this folder: loading a newcomer from it
        // then keeps the known files.
        window.workflow().photo_folder = folder + "/";
        window.workflow().watched_photo_folder = folder + "/";
        window.workflow().add_newcomer_path_with_retry(folder, 10);
        window.workflow().refresh_detect_newcomer_list();
    }

    QString path(const QString& name) const { return folder + "/" + name; }

    // Each newcomer saved into output_folder as soon as it is loaded.
    void save_each_newcomer_to(const QString& output_folder)
    {
        window.workflow().save_folder = output_folder + "/";
        window.settings.setValue("auto_save_only_when_loading", true);
        window.toggle_auto_save->setChecked(true);
    }

    void arrive(const QString& name, int seed = 1)
    {
        const QString temporary = staging + "/" + name;
        write_file(temporary, png_bytes(seed));
        ASSERT_TRUE(QFile::rename(temporary, path(name)));
    }

    // The newcomers loaded so far, in order.
    QStringList loaded() const
    {
        static const QRegularExpression line("^Loading newcomer '(.*)'\\.$");
        QStringList paths;
        for (const QString& message : log.messages()) {
            const auto match = line.match(message);
            if (match.hasMatch())
                paths << match.captured(1);
        }
        return paths;
    }

    bool settled_with(int count) const { return loaded().size() >= count && !window.workflow().is_busy_newcomer_queue; }
};

} // namespace newcomer_test
