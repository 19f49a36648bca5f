// Leaving a photo whose brush file cannot be written: the person's
// corrections are never lost unless the person chooses so, and a failure is
// told once.
#include "workflow/photo_workflow.h"
#include "workflow/brush_record.h"
#include "workflow/brush_write.h"
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Whether the layer changes nothing: no pixels, or every pixel neutral.
bool untouched(const keying_members::image_w8& layer)
{
    if (!layer.data || layer.width <= 0 || layer.height <= 0)
        return true;
    const unsigned char* p = layer.data;
    const size_t n = static_cast<size_t>(layer.size);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != neutral_brush_value)
            return false;
    return true;
}

} // namespace

uint64_t photo_workflow::corrections_signature() const
{
    // An untouched layer counts as none, whatever its size: clearing the
    // markings empties the layer, a stroke makes one.
    const keying_members::image_w8& layer = engine().brush_layer;
    const uint64_t hash =
        hash_bytes(untouched(layer) ? hash_start : hash_layer(hash_start, layer), polygons_to_json(engine().polygons));
    // Never the value that stands for corrections in no file.
    return hash == no_filed_corrections ? 1 : hash;
}

bool photo_workflow::corrections_at_stake(brush_attempt& attempt)
{
    attempt = write_brush(QString());
    if (attempt.ok)
        return false;
    log_brush_failure(attempt.file, attempt.error);
    // Only corrections made on this photo are its own: a batch with the
    // current settings steps on without reading brushes, and the corrections
    // it carries are those of the photo they were made on.
    if (photo_path != brush_photo_path || corrections_signature() == filed_corrections) {
        // Nothing of the person's is only here; the next load does not try again.
        brush_modified = false;
        return false;
    }
    if (host_.works_unattended()) {
        keep_corrections(photo_path, attempt.text, attempt.file, attempt.error);
        return false;
    }
    return true;
}

void photo_workflow::log_brush_failure(const QString& file, const QString& error)
{
    qWarning("%s", qUtf8Printable(tr("The brush file %1 could not be written: %2").arg(file, error)));
}

void photo_workflow::discard_corrections()
{
    qInfo("The corrections of %s were discarded.", qUtf8Printable(photo_path));
    // In no file and wanted no more: nothing writes or buffers the layer
    // again, and the strip shows them no more. The photo itself stays: its
    // next refresh makes its thumbnail anew, which a key left as the brush
    // record's last would forbid.
    brush_modified = false;
    brush_path.clear();
    const QString key = thumbnail_key(photo_path);
    thumbnails.erase(key);
    if (last_brush_thumbnail == key)
        last_brush_thumbnail.clear();
    emit thumbnails_changed();
}

bool photo_workflow::leave_brush()
{
    brush_attempt attempt;
    if (!corrections_at_stake(attempt))
        return true;
    const QMessageBox::StandardButton answer =
        host_.ask(tr("Corrections not saved"),
                  tr("The brush file \"%1\" cannot be written (%2).\n"
                     "Leaving \"%3\" now discards its corrections.")
                      .arg(QDir::toNativeSeparators(attempt.file), attempt.error, QFileInfo(photo_path).fileName()),
                  tr("Stay on this photo"), tr("Leave and discard"), QMessageBox::Yes);
    // Only a clear "Leave and discard" leaves them: a box that went away
    // unanswered keeps the photo and its corrections.
    if (answer != QMessageBox::No)
        return false;
    discard_corrections();
    return true;
}

photo_workflow::close_answers photo_workflow::ask_before_close(bool with_brush)
{
    // The questions below let events through: what would load, step, save or
    // delete meanwhile, and the companion's calls, wait as during a load.
    const stretch_scope hold(*this);
    // Only a clear "Close and discard" lets them go: a box that went away
    // unanswered keeps the window.
    const auto stays = [this](const QString& text) {
        return host_.ask(tr("Corrections not saved"), text, tr("Stay"), tr("Close and discard"), QMessageBox::Yes) !=
               QMessageBox::No;
    };
    close_answers answers;
    brush_attempt attempt;
    if (with_brush && corrections_at_stake(attempt)) {
        answers.stay = stays(tr("The brush file \"%1\" cannot be written (%2).\n"
                                "Closing now discards the corrections of \"%3\".")
                                 .arg(QDir::toNativeSeparators(attempt.file), attempt.error,
                                      QFileInfo(photo_path).fileName()));
        answers.discard_current = !answers.stay;
    }
    if (answers.stay || recent.kept.empty())
        return answers;
    QStringList names;
    for (const auto& entry : recent.kept)
        names << QFileInfo(entry.first).fileName();
    answers.stay = stays(tr("The corrections of these photos could not be saved and are only in memory:\n%1\n"
                            "Closing discards them.")
                             .arg(names.join(QStringLiteral(", "))));
    answers.discard_kept = !answers.stay;
    return answers;
}

void photo_workflow::close_discarding(const close_answers& answers)
{
    if (answers.discard_current) {
        discard_corrections();
        // Not even the window's end tries that brush file again.
        brush_write_suppressed = true;
    }
    if (answers.discard_kept) {
        QStringList names;
        for (const auto& entry : recent.kept)
            names << QFileInfo(entry.first).fileName();
        qInfo("The kept corrections of %s were discarded.", qUtf8Printable(names.join(QStringLiteral(", "))));
        recent.kept.clear();
    }
}

void photo_workflow::keep_corrections(const QString& photo, const std::string& record, const QString& file,
                                      const QString& error)
{
    recent.keep_corrections(photo, engine().brush_layer, record);
    // In no file: the layer is buffered under none, and nothing writes it
    // again before the photo comes back.
    brush_modified = false;
    brush_path.clear();
    tell_brush_failure(file, error, tr("Corrections kept in memory"),
                       tr("The brush file \"%1\" could not be written (%2), so the corrections of \"%3\" are not "
                          "saved. They are kept in memory while the program runs and come back when the photo is "
                          "opened again.")
                           .arg(QDir::toNativeSeparators(file), error, QFileInfo(photo).fileName()),
                       false);
}

void photo_workflow::tell_brush_failure(const QString& file, const QString& error, const QString& title,
                                        const QString& text, bool asked)
{
    const QString key = QFileInfo(file).absoluteFilePath();
    // A write somebody asked for is answered each time; what becomes of the
    // corrections after a failure told already, and a batch's own write of the
    // same file again, are only logged.
    if (!asked && told_brush_failures.count(key) > 0) {
        qWarning("%s", qUtf8Printable(tr("Told already: %1").arg(text.section('\n', 0, 0))));
        return;
    }
    told_brush_failures.insert(key);
    // The strip's line: the file by its name and why; its folder and what
    // becomes of the corrections are in the whole text.
    host_.report_problem(QMessageBox::Warning, title, text,
                         tr("\"%1\" could not be written: %2").arg(QFileInfo(file).fileName(), error));
}
