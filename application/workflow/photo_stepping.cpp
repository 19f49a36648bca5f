// Stepping to the next or previous photo of the folder.
#include "kiv/base/profiling_timer.h"
#include "workflow/photo_workflow.h"
#include "workflow/folder_listing.h"
#include "workflow/photo_decode.h"
#include <QFileInfo>
#include <utility>

namespace {

// The result ends in exactly one slash, also for the root folder, whose absolute path is already
// "/".
QString folder_of(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return folder.endsWith('/') ? folder : folder + "/";
}

} // namespace

void photo_workflow::filter_out_brush(QFileInfoList& entries)
{
    filter_out_brush_entries(entries);
}

bool photo_workflow::photo_next(bool load, bool refresh, bool save_old_brush, bool read_brush)
{
    return photo_next_or_prev(load, refresh, save_old_brush, false, read_brush);
}

bool photo_workflow::photo_previous(bool load, bool refresh, bool save_old_brush, bool read_brush)
{
    return photo_next_or_prev(load, refresh, save_old_brush, true, read_brush);
}

bool photo_workflow::mask_next(bool, bool, bool, bool)
{
    return false;
}

bool photo_workflow::mask_previous(bool, bool, bool, bool)
{
    return false;
}

bool photo_workflow::mask_next_or_prev(bool, bool, bool, bool, bool)
{
    return false;
}

// Walks from the current photo in one direction until a file decodes, and returns true once the
// step has landed. With `load` false only the path moves on: the first neighbour is taken untested
// and the engine keeps its photo.
bool photo_workflow::photo_next_or_prev(bool load, bool refresh, bool save_old_brush, bool previous, bool read_brush)
{
    kiv::profiling_timer timer("photo_next_or_prev", true);
    const stretch_scope scope(*this);
    // Good for one step only: the flag is cleared here even when the step ends early below.
    const bool brush_just_saved = std::exchange(step_brush_just_saved, false);
    photo_listing.clear();
    const QString start = photo_path;
    if (start.isEmpty())
        return false;
    {
        // Files left untagged by the brush write and by the automatic save are reported together
        // when this block ends, before the next photo is decoded.
        const untagged_gathering one_report(*this);
        // The person may choose to stay on a photo whose corrections no file takes.
        if ((save_old_brush || !read_brush) && !brush_just_saved && !leave_brush())
            return false;
        if (load && !settings.value("auto_save_only_when_loading", false).toBool())
            auto_save();
    }

    // The loop overwrites `photo_folder`, so a step that finds nothing needs this to put it back.
    const QString start_folder = photo_folder;
    const int old_width = engine().working_photo().width();
    const int old_height = engine().working_photo().height();
    // Each listed file is tried at most once per step, so a folder of files
    // that cannot be decoded ends the step instead of circling for ever.
    std::set<QString> tried;
    bool outgoing_stored = false;
    QString current = start;
    for (;;) {
        photo_folder = folder_of(current);
        photo_listing = photo_folder_listing(photo_folder);
        const QString chosen = listing_neighbour(photo_listing, current, previous);
        // With a.jpg current and b.jpg and c.jpg unreadable, b and then c are tried; a neighbour
        // that comes up a second time fails the insert and ends the step. An empty name means
        // there is no neighbour, which is no decoding failure and gets no warning.
        if (chosen.isEmpty() || !tried.insert(chosen).second) {
            if (!chosen.isEmpty())
                qWarning("photo_next_or_prev: no photo in '%s' can be decoded.", qUtf8Printable(photo_folder));
            // The path keeps naming the photo that is still loaded.
            show_photo_path(start);
            photo_folder = start_folder;
            return false;
        }
        show_photo_path(chosen);
        if (!load)
            break;
        // Handed over without std::move, unlike in load_photo: if nothing decodes, the engine must
        // still hold this photo. The flag keeps skipped files from storing it again.
        if (engine().photo && !outgoing_stored)
            recent.add_image(engine().photo, loaded_photo_path, loaded_photo_stamp, buffered_image::photo_kind);
        outgoing_stored = true;
        kiv::profiling_timer load_timer("load photo", true);
        decoded_photo decoded =
            recall_or_decode_photo(recent, chosen, host_.options().ignore_orientation, next_photo_decode.get());
        // The decode made ahead serves the first attempt only; files tried after a skipped one go
        // without it.
        next_photo_decode.reset();
        load_timer.name += decoded.from_buffer ? " from buffered images" : " from drive";
        if (decoded.image) {
            engine().photo = std::move(decoded.image);
            loaded_photo_path = chosen;
            loaded_photo_stamp = decoded.stamp;
            make_working_photo();
            break;
        }
        qWarning("photo_next_or_prev: skipping '%s': it cannot be decoded.", qUtf8Printable(chosen));
        // Searching on from the unreadable file moves past it in the same direction.
        current = chosen;
    }

    if (read_brush)
        load_brush(false, QString());
    set_output_filename();
    if (refresh)
        engine().update_images();
    if (engine().working_photo().width() != old_width || engine().working_photo().height() != old_height)
        emit photo_size_changed();
    emit navigation_refit();
    emit photo_stepped();
    return true;
}
