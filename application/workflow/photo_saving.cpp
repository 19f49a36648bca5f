// Saving the current photo's result: the writer every save ends in, the
// user's single save and the automatic save.
#include "kiv/base/event_turns.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/metadata/exiftool.h"
#include "kiv/io/image_save.h"
#include "workflow/photo_workflow.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include "workflow/identity_icc_scope.h"
#include "workflow/output_naming.h"
#include "workflow/problem_lines.h"
#include "workflow/save_formats.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>
#include <algorithm>
#include <future>
#include <utility>
#include <vector>

namespace {

// One "- line" a file, as the boxes and the notice list them.
QString listed(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += "- " + line + "\n";
    return text;
}

const char* const border_too_big_text =
    QT_TRANSLATE_NOOP("photo_workflow", "The border is too big for the image size.\nThe image width and height values "
                                        "have to be at least twice as high as the border size value.");

QString pictures_folder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

QString folder_of(const QString& file) { return QFileInfo(file).absolutePath() + "/"; }

// The same folder, also when reached through another spelling or a link.
bool same_folder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The photo's file name without its extension.
QString base_name_of(const QString& photo)
{
    const QString name = QFileInfo(photo).fileName();
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace

const char* const photo_workflow::no_photo_text =
    QT_TRANSLATE_NOOP("photo_workflow", "There's no output image which could be saved.\nYou need to load a photo first.");

void photo_workflow::notify_action_done(const QString& name, const QStringList& failed)
{
    emit action_done(name, failed);
}

QStringList photo_workflow::planned_output_files(const QString& stem) const
{
    QStringList files;
    for (const output_format& format : enabled_output_formats(settings))
        files << output_file_name(stem, format.extension.mid(1));
    return files;
}

void photo_workflow::refuse_save(const QString& reason)
{
    host_.saving().close();
    host_.report_problem(QMessageBox::Critical, tr("Error"), reason);
    // A peer waiting for the save's end learns that nothing was written.
    notify_action_done(QStringLiteral("ImageSaved"), planned_output_files(output_stem_text()));
}

void photo_workflow::tell_if_tags_given_up()
{
    // Once the tool is found stuck the rest of this work goes without it
    // at once: the saving window says why no tags come.
    if (kiv::exiftool::given_up() && host_.saving().shown())
        host_.saving().tell(tr("The metadata tool stopped answering: saving without tags."));
}

void photo_workflow::report_untagged(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // What one photo's leaving writes is told in one report.
    if (untagged_gathered) {
        *untagged_gathered << files;
        return;
    }
    QString text = tr("The pictures were saved, but these files are without their tags:\n%1").arg(listed(files));
    if (kiv::exiftool::given_up()) {
        // Said once: what follows goes without the tool at once.
        if (std::exchange(tags_given_up_told, true)) {
            qWarning("%s", qUtf8Printable(text));
            return;
        }
        text += tr("The metadata tool stopped answering: until you save a photo yourself, photos are loaded and "
                   "saved without their tags.");
    }
    host_.report_problem(QMessageBox::Warning, tr("Saved without tags"), text, untagged_files_line(files));
}

photo_workflow::untagged_gathering::untagged_gathering(photo_workflow& workflow)
    : workflow_(workflow), outer_(std::exchange(workflow.untagged_gathered, &files_))
{
}

photo_workflow::untagged_gathering::~untagged_gathering()
{
    workflow_.untagged_gathered = outer_;
    workflow_.report_untagged(files_);
}

void photo_workflow::forget_untagged(const QString& file)
{
    // Written again within the batch: what is told is how it stands at its end.
    batch_untagged.erase(std::remove_if(batch_untagged.begin(), batch_untagged.end(),
                                        [&](const QString& line) {
                                            return QFileInfo(line.section(QStringLiteral(": "), 0, 0)).absoluteFilePath() == file;
                                        }),
                         batch_untagged.end());
}

void photo_workflow::note_untagged(const QString& line)
{
    // A batch tells them all once, at its end.
    if (batch_accepted)
        batch_untagged << line;
    else
        report_untagged({line});
}

void photo_workflow::report_failed_writes(const QStringList& failures)
{
    if (failures.isEmpty())
        return;
    host_.report_problem(QMessageBox::Critical, tr("Error"), tr("Some files could not be saved:\n%1").arg(listed(failures)),
                         unsaved_files_line(failures));
}

bool photo_workflow::check_output_size()
{
    const workflow_options panels = host_.options();
    if (!panels.fixed_size)
        return true;
    const int x = panels.size_x, y = panels.size_y, padding = panels.padding;
    if (2 * static_cast<long long>(padding) < x && 2 * static_cast<long long>(padding) < y)
        return true;
    refuse_save(tr(border_too_big_text));
    return false;
}

save_report photo_workflow::save(QString path)
{
    kiv::profiling_timer timer("save", true);
    save_report report;

    if (path.isEmpty()) {
        // Into the output folder; never beside the photos themselves, where
        // results would be taken for new photos.
        if (save_folder.isEmpty())
            save_folder = settings.value("path_save", settings.value("photo_path", pictures_folder())).toString();
        QString folder = QFileInfo(save_folder).absoluteFilePath();
        if (!folder.endsWith('/'))
            folder += '/';
        QDir().mkpath(folder);
        save_folder = folder;
        if (!photo_path.isEmpty() && same_folder(folder, folder_of(photo_path))) {
            QDir().mkpath(folder + "output");
            save_folder = folder + "output/";
            set_output_filename();
        }
        path = output_stem_text();
        if (path.isEmpty() || path.endsWith('/')) {
            report.error = tr("There is no output name for this photo.");
            report.unwritten = planned_output_files(path);
            notify_action_done(QStringLiteral("ImageSaved"), report.unwritten);
            return report;
        }
    }

    // The settings on screen are not those of this photo's brush file, which
    // could not be read: only the person saves it with them.
    if (settings_not_its_own(photo_path)) {
        report.failed << QFileInfo(photo_path).fileName() + ": " +
                             tr("its settings could not be read from its brush file (%1)").arg(settings_unread_why);
        report.unwritten = planned_output_files(path);
        notify_action_done(QStringLiteral("ImageSaved"), report.unwritten);
        return report;
    }

    // The save's own refresh renews the key mask only when the views' picture
    // has the working photo's size; a photo loaded without a refresh (the
    // folder batch steps so) gets its refresh first.
    if (engine().working_photo() && (engine().preview.width() != engine().working_photo().width() || engine().preview.height() != engine().working_photo().height()))
        engine().update_images();
    image_photo output;
    const compose_result composed = engine().compose_for_save(output, path);
    timer.lap("B");
    if (!composed.ok) {
        report.error = composed.error;
        report.unwritten = planned_output_files(path);
        notify_action_done(QStringLiteral("ImageSaved"), report.unwritten);
        return report;
    }
    saving_display& dialog = host_.saving();
    if (dialog.cancelled()) {
        report.cancelled = true;
        return report;
    }

    const QString photo_folder_now = photo_path.isEmpty() ? QString() : folder_of(photo_path);
    const bool into_photo_folder = !photo_folder_now.isEmpty() && same_folder(save_folder, photo_folder_now);
    const std::vector<output_format> formats = enabled_output_formats(settings);
    // JPEG is encoded on one core: when it follows formats that, like it,
    // only read the picture, its pixels and tags are written on a thread of
    // their own meanwhile (its name still comes in turn).
    std::future<hidden_output> early_file;
    size_t early_index = formats.size();
    for (size_t i = 1; i < formats.size() && only_reads_image(output, formats[i - 1]); ++i)
        if (formats[i].library == kiv::save_libraries::freeimage && only_reads_image(output, formats[i])) {
            early_index = i;
            kiv::exiftool_worker_init(); // the bridge's thread object belongs to a thread that lives on
            early_file = std::async(std::launch::async, write_hidden_output, std::cref(output),
                                    output_file_name(path, formats[i].extension.mid(1)), formats[i]);
            break;
        }
    for (size_t i = 0; i < formats.size(); ++i) {
        const output_format& format = formats[i];
        if (i > 0) {
            // Between the formats of a folder batch's photo what is due
            // runs; the person's input, Cancel among it, waits for the end of
            // the photo, as all of it does within a batch's step (a box it
            // opened here would hold the batch until answered).
            if (dialog.cancel_offered() && dialog.shown())
                let_events_run();
            if (dialog.cancelled()) {
                report.cancelled = true;
                break;
            }
        }
        const QString file = output_file_name(path, format.extension.mid(1));
        if (i == early_index)
            kiv::wait_letting_events_run(early_file); // its tags may keep it for as long as the tool's limit
        const hidden_output hidden = i == early_index ? early_file.get() : write_hidden_output(output, file, format);
        const QString error = finish_output_file(hidden, file);
        if (error.isEmpty()) {
            report.written << file;
            if (into_photo_folder)
                known_photo_files.insert(file);
            if (!hidden.tags_missing.isEmpty()) {
                qWarning("%s", qUtf8Printable(tr("'%1' was saved without its tags: %2.").arg(file, hidden.tags_missing)));
                report.untagged << file + ": " + hidden.tags_missing;
            }
            tell_if_tags_given_up();
        } else {
            qWarning("%s", qUtf8Printable(tr("Failed to save '%1': %2.").arg(file, error)));
            report.failed << file + ": " + error;
            report.unwritten << file;
        }
    }
    // Cancelled before it was finished: its pixels go.
    if (early_file.valid()) {
        kiv::wait_letting_events_run(early_file);
        drop_hidden_output(early_file.get());
    }
    // A photo kept from an earlier session as not processed has its output now.
    if (!report.written.isEmpty() && !photo_path.isEmpty())
        newcomer_processed(photo_path);
    if (!report.cancelled && dialog.cancelled())
        report.cancelled = true;
    timer.lap("actual saving");
    if (report.cancelled)
        return report;

    // Also when a file could not be written: a peer that waits for the end of
    // the save must not wait for ever, and must not take a failure for success.
    notify_action_done(QStringLiteral("ImageSaved"), report.unwritten);
    dialog.count_one();
    return report;
}

void photo_workflow::save_single(bool ask)
{
    // Asked for during a stretch (the companion's "SaveBeforeFolderChange"
    // during a batch, say): after it.
    if (put_off_during_stretch([this, ask] { save_single(ask); }))
        return;
    // The save, with its dialog, is a stretch: a newcomer or a call loaded
    // meanwhile would be saved under this photo's name.
    const stretch_scope stretch(*this);
    if (!engine().photo || photo_path.isEmpty()) {
        refuse_save(tr(no_photo_text));
        return;
    }
    if (!check_output_size())
        return;

    QString name = base_name_of(photo_path);
    QString brush_copy_problem, brush_copy_untagged;
    if (ask) {
        QString folder = settings.value("dir_save_image", pictures_folder() + "/").toString();
        if (!QFileInfo(folder).isDir())
            folder = pictures_folder() + "/";
        static const QString filters = [] {
            const QList<QPair<QString, QStringList>> list = {{"JPEG", {"*.jpg", "*.jpeg"}},
                                                             {"PNG", {"*.png"}},
                                                             {"TIFF", {"*.tif", "*.tiff"}},
                                                             {"Bitmap", {"*.bmp"}},
                                                             {"Tagra", {"*.tga", "*.tagra"}}};
            QString text;
            for (const auto& entry : list)
                text += entry.first + "(" + entry.second.join(' ') + ");;";
            text.chop(2);
            return text;
        }();
        const QString chosen =
            host_.ask_save_file(tr("Save Image"), QDir(folder).filePath(name).replace('/', QDir::separator()), filters);
        let_events_run();
        if (chosen.isEmpty())
            return;
        settings.setValue("dir_save_image", QFileInfo(chosen).absolutePath());
        name = chosen;

        // A copy of a drawn brush beside the chosen name; never in place of
        // the photo's own brush file, and never outside the chosen folder.
        // It is a brush file like any other (so a later save under this name
        // may replace it), written by the one brush writer.
        const auto& layer = engine().brush_layer;
        if (brush_modified && layer.width > 0 && layer.height > 0) {
            const size_t count = static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height);
            const unsigned char* bytes = layer.data;
            bool uniform = true;
            for (size_t i = 1; i < count && uniform; ++i)
                uniform = bytes[i] == bytes[0];
            if (!uniform) {
                const QFileInfo info(chosen);
                const QString file = info.fileName();
                const int dot = file.lastIndexOf('.');
                const QString brush_copy =
                    info.absolutePath() + "/" + (dot < 0 ? file + "." : file.left(dot + 1)) + "brush";
                const QString own_brush = folder_of(photo_path) + QFileInfo(photo_path).completeBaseName() + ".brush";
                // Nor in place of another picture's brush file of the same name.
                if (QDir::cleanPath(brush_copy) != QDir::cleanPath(own_brush) &&
                    brush_copy_allowed(chosen, photo_path)) {
                    const brush_write_result written =
                        write_brush_file(brush_copy, layer, hex_encode(make_brush_settings(false).serialize(false)));
                    if (!written.ok)
                        brush_copy_problem = brush_copy + ": " + written.error;
                    else if (!written.settings_missing.isEmpty())
                        brush_copy_untagged = brush_copy + ": " + written.settings_missing;
                }
            }
        }
    } else if (name.isEmpty()) {
        return;
    }

    saving_display& dialog = host_.saving();
    if (!dialog.shown()) {
        set_output_filename();
        dialog.open(false);
        let_events_run();
        dialog.place();
        dialog.start_count(1);
        is_busy_saving = true;
        let_events_run();
    }

    save_report report;
    {
        identity_icc_scope identity(engine());
        engine().update_images();
        report = save(ask ? name : QString());
    }
    engine().update_images();
    dialog.close();
    is_busy_saving = false;

    QStringList problems = report.failed;
    if (!brush_copy_problem.isEmpty())
        problems << brush_copy_problem;
    if (!report.error.isEmpty())
        problems << report.error;
    report_failed_writes(problems);
    QStringList untagged = report.untagged;
    if (!brush_copy_untagged.isEmpty())
        untagged << brush_copy_untagged;
    report_untagged(untagged);
}

void photo_workflow::save_pressed(bool ask)
{
    if (refuse_during_batch() || put_off_during_stretch([this, ask] { save_pressed(ask); }))
        return;
    give_tags_another_chance();
    // What the person saves has the settings they see: they are the photo's now.
    if (!settings_unread_photo.isEmpty() && settings_unread_photo == photo_path) {
        qInfo("The settings on screen are taken for %s: the person saves it with them.", qUtf8Printable(photo_path));
        settings_unread_photo.clear();
    }
    save_single(ask);
}

void photo_workflow::give_tags_another_chance()
{
    // A save the person starts tries a metadata tool given up on again; if
    // it is found stuck again, that is told again.
    kiv::exiftool::give_another_chance();
    tags_given_up_told = false;
}

void photo_workflow::slot_save_single()
{
    save_pressed(false);
}

void photo_workflow::auto_save()
{
    saving_display& dialog = host_.saving();
    if (!host_.options().auto_save || dialog.shown())
        return;
    kiv::profiling_timer timer("void MainWindow::auto_save()", true);
    // What arrives during the save waits for it: it saves the photo it began with.
    const stretch_scope stretch(*this);
    dialog.open(false);
    let_events_run();
    save_report report;
    {
        identity_icc_scope identity(engine());
        let_events_run();
        if (engine().photo && !photo_path.isEmpty())
            report = save(QString());
        let_events_run();
    }
    let_events_run();
    dialog.close();

    QStringList problems = report.failed;
    if (!report.error.isEmpty())
        problems << report.error;
    report_failed_writes(problems);
    report_untagged(report.untagged);
}
