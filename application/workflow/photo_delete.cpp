// Deleting the current photo with its brush file and its saved results, then
// showing the photo that followed it.
#include "workflow/photo_workflow.h"
#include "workflow/delete_list.h"
#include "workflow/photo_listing.h"
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <cerrno>
#include <cstdio>
#include <cstring>

void photo_workflow::slot_remove_single()
{
    if (refuse_during_batch() || put_off_during_stretch([this] { slot_remove_single(); }))
        return;
    // The question, the deletion and the load that follows are one stretch:
    // a photo loaded meanwhile would be the one deleted.
    const stretch_scope stretch(*this);
    if (!engine().photo || photo_path.isEmpty()) {
        host_.show_error(tr("Error"), tr("There is no image loaded which could be removed."));
        return;
    }
    if (host_.ask(tr("Delete image?"), tr("Do you really want to delete this photo, brush and saved results?"),
                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    const QString photo_file = photo_path;
    const workflow_options panels = host_.options();
    const QString background_name =
        panels.image_background ? background_base_name(panels.background_path) : QString();
    const QStringList doomed =
        deletion_list(photo_file, panels.has_output_field ? panels.output_field_text : QString(), background_name);

    const QString folder = QFileInfo(photo_file).absolutePath() + "/";
    const QString next = photo_after(list_photo_folder(folder), QFileInfo(photo_file).absoluteFilePath(), folder);

    QString failures;
    bool photo_removed = false;
    for (const QString& file : doomed) {
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink())
            continue;
        // Only files: a folder of that name, or a link among the results, is not ours.
        const bool is_photo = file == photo_file;
        if (info.isDir() || (!is_photo && info.isSymLink()))
            continue;
        if (std::remove(QFile::encodeName(file).constData()) == 0) {
            qInfo("%s: Removed '%s'.", "void MainWindow::slot_remove_single()", qUtf8Printable(file));
            if (is_photo)
                photo_removed = true;
        } else {
            const int number = errno;
            const QString reason = QString::fromLocal8Bit(std::strerror(number));
            qWarning("Failed to remove '%s': %s (%d).", qUtf8Printable(file), qUtf8Printable(reason), number);
            failures += "- " + file + ": " + reason + "\n";
        }
    }
    if (!failures.isEmpty())
        host_.show_error(tr("Error"), tr("Some files could not be removed:\n%1").arg(failures));

    const bool auto_save_was_on = host_.options().auto_save;
    host_.set_auto_save(false);
    brush_modified = false;
    brush_write_suppressed = true;
    load_photo(next, true, true, true);
    brush_write_suppressed = false;
    host_.set_auto_save(auto_save_was_on);

    if (photo_removed)
        notify_action_done(QStringLiteral("ImageRemoved"));
}
