#pragma once
// The photo workflow: the current photo and its folder, the recent images,
// the brush file of the photo and the strip thumbnails, the output name and
// folder, saving one photo or a folder, deleting, the watched folder and the
// companion's commands. It works the keying engine through its interface,
// reaches people and panels only through the workflow_host the window gives
// it, and tells the window what to show through its signals; it holds no
// widget.
#include "engine/keying_engine.h"
#include "kiv/base/event_turns.h"
#include "kiv/base/packet.h"
#include "kiv/metadata/exiftool.h"
#include "workflow/brush_record.h"
#include "workflow/photo_decode.h"
#include "workflow/newcomer_tracker.h"
#include "workflow/recent_images.h"
#include "workflow/save_report.h"
#include "workflow/workflow_host.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kiv {
class ipc_v2;
}

class photo_workflow : public QObject {
    Q_OBJECT
public:
    using image_photo = keying_members::image_photo;
    using image_w8 = keying_members::image_w8;

    photo_workflow(keying_engine& engine, workflow_host& host, QSettings& settings);

    keying_engine& engine() { return engine_; }
    const keying_engine& engine() const { return engine_; }

    // ---- Loading a photo, folder stepping, output naming ----
    // Makes the file the current photo: waits until it stops growing, watches
    // its folder, keeps the outgoing photo in the recent images, takes the new
    // one from there or decodes it, turns it, reads its brush, names the output
    // and, with refresh, refreshes (and saves in on-load auto-save mode).
    // leave_previous is what is still to be done for the photo being left
    // (its brush file, its save): it runs while the file's size is awaited,
    // or before the new photo is read when there is no wait; when it answers
    // false (the person stays on that photo), nothing is loaded.
    void load_photo(QString path, bool refresh, bool read_brush, bool allow_auto_save,
                    const std::function<bool()>& leave_previous = {});
    // After a load asked for that file (the person's open, a thumbnail's
    // click, the desktop's or the command line's file, the companion's LoadFiles): a file there that gave no photo is told in the notice strip
    // (no box), as the watched folder tells it; the view stays empty.
    void tell_if_not_loaded(const QString& path);
    // What leaving the current photo for another asks: its brush file
    // (leave_brush) and, unless results are saved on load, its save; false
    // when the person stays on the photo.
    bool leave_photo();
    // Whether a stretch runs: a load or a step to another photo with what it
    // sets off (its save, a newcomer's bookkeeping, the thumbnails), a save,
    // a deletion, a question before a close, or a folder batch from the
    // moment it is accepted until its end. Its waits (the file settling, the
    // decode, the metadata tool, the save, a question) let events through;
    // what arrives meanwhile and would load, step, save, delete or close is
    // put off until the stretch has ended, as the channel's queue holds the
    // companion's calls and the user's input stays queued. What a person
    // presses during a batch is refused with a word instead.
    bool in_stretch() const { return stretches_running > 0 || batch_running(); }
    // Marks a stretch for its length: a load or a step and what it sets off,
    // a save, a deletion, a question (they nest).
    class stretch_scope {
    public:
        explicit stretch_scope(photo_workflow& workflow);
        ~stretch_scope();
        stretch_scope(const stretch_scope&) = delete;
        stretch_scope& operator=(const stretch_scope&) = delete;

    private:
        photo_workflow& workflow_;
    };
    // A load nobody at the window started (the companion's, a newcomer's)
    // with what it sets off, for its length: the person's presses meanwhile
    // are refused at once with a word (see refusing_presses), never held
    // for after it, where they would act on the photo it brought.
    class unasked_load_scope {
    public:
        explicit unasked_load_scope(photo_workflow& workflow);
        ~unasked_load_scope();
        unasked_load_scope(const unasked_load_scope&) = delete;
        unasked_load_scope& operator=(const unasked_load_scope&) = delete;

    private:
        photo_workflow& workflow_;
        // The load's waits let the input through, to be refused while it runs.
        const kiv::input_screened_scope screened_;
    };
    // Whether a person's press is refused now: a folder batch or a load
    // nobody at the window started runs.
    bool refusing_presses() const { return batch_running() || unasked_loads > 0; }
    // Only a load nobody at the window started refuses them (every window of
    // the program's, not only the main one and the external view).
    bool unasked_load_running() const { return unasked_loads > 0 && !batch_running(); }
    // The press is refused with the word of the work that refuses it (while
    // refusing_presses holds).
    void refuse_press();
    // Puts the action off until the running stretch has ended (posted then,
    // in the order put off; unattended when put off unattended, unless
    // keep_unattended is false); false, and nothing done, when none runs.
    bool put_off_during_stretch(std::function<void()> action, bool keep_unattended = true);
    // A person's press that would load, step, save or delete while a folder
    // batch runs: refused, and the notice strip says why; true then. Work
    // nobody pressed for is not refused: it is put off.
    bool refuse_during_batch();
    // Whether work was accepted and is not done yet: a save, a folder batch,
    // a load or a companion's command under way (each a stretch), newcomers
    // seen and not yet loaded, work put off or posted to run next, and the
    // companion's calls waiting in its channel. The companion's "IsBusy".
    bool busy() const;
    // Masks are never loaded in key-colour work; this does nothing.
    void load_mask(QString path, bool, bool, bool, bool);
    // Shows the current photo's path (photo_path and photo_path_changed).
    void show_photo_path(const QString& path);
    // The working copy from the loaded photo: turned by the rotation dial plus
    // the correction, colour transforms to the display, the photo view's ICC
    // table, key histogram.
    void make_working_photo();

    // Steps to the next or previous listed photo of the folder (wrapping),
    // passing over files that cannot be decoded; false when none was loaded.
    bool photo_next(bool load, bool refresh, bool save_old_brush, bool read_brush);
    bool photo_previous(bool load, bool refresh, bool save_old_brush, bool read_brush);
    bool photo_next_or_prev(bool load, bool refresh, bool save_old_brush, bool previous, bool read_brush);
    bool mask_next(bool load, bool refresh, bool save_old_brush, bool read_brush);
    bool mask_previous(bool load, bool refresh, bool save_old_brush, bool read_brush);
    bool mask_next_or_prev(bool load, bool refresh, bool save_old_brush, bool previous, bool read_brush);
    static void filter_out_brush(QFileInfoList& entries);

    // Rebuilds the output stem from the output folder, the photo and the postfix.
    void set_output_filename();
    // The output stem (the field's text when the save panel exists).
    QString output_stem_text() const;
    // Before a save without a given file name: makes the output folder (its
    // "output" subfolder when it is the photo's folder) and rebuilds the stem;
    // false when the folder cannot be made.
    bool prepare_output_folder();

    QString photo_path;
    QString mask_path;
    QString photo_folder;                 // the current photo's folder, ending in "/"
    QString watched_photo_folder;         // the folder last put under watch for a photo
    QString loaded_photo_path;            // path and file stamp the photo was loaded under
    file_stamp loaded_photo_stamp;
    std::set<QString> photo_listing;      // the folder's listed photos, rebuilt by every step
    recent_image_buffer recent;           // photos and brush layers kept after leaving them
    // The photo a folder batch steps to next, decoded while the batch saves
    // the photo before it; taken by that step, dropped by any other load.
    std::unique_ptr<early_photo_decode> next_photo_decode;
    QString save_folder;                  // the output folder
    QString output_name;                  // the stem

    // ---- Brush record and brush files, thumbnails ----
    // The record of the current state: boxes, mask shift, crop, photo shift and
    // scale, background blur, tone curve, background and look paths, the strip
    // thumbnail (when asked and a subject box exists) and the polygons.
    kiv::packet make_brush_settings(bool with_thumbnail);
    // Writes the layer and the record into the brush file (empty path: the
    // current photo's). A failed write is told (quiet: only logged), leaves
    // the brush marked modified and returns false.
    bool save_brush(bool quiet, const QString& path = QString());
    // Writes the brush file of the photo about to be left. When it cannot be
    // written and the photo holds corrections that no file has (strokes,
    // polygons): attended, the person chooses between staying (false is
    // returned and nothing changes) and leaving them behind; unattended they
    // are kept in memory and come back when the photo is opened again, and
    // the notice strip says so. A photo without such corrections only logs.
    bool leave_brush();
    // What a person answered before the window closes: whether they stay,
    // and which corrections that no file takes they let go.
    struct close_answers {
        bool stay = false;
        bool discard_current = false; // the current photo's
        bool discard_kept = false;     // those kept in memory for other photos
    };
    // Before the window closes with a person at it: writes the current
    // photo's brush file (not with_brush, in remote mode, where the companion
    // decides about brushes) and asks about the corrections no file takes,
    // the current photo's and those kept for others. Nothing is let go yet:
    // a close called off later changes nothing.
    close_answers ask_before_close(bool with_brush);
    // The close goes ahead: the corrections the person let go are dropped,
    // and nothing writes them again.
    void close_discarding(const close_answers& answers);
    // Reads the brush file (empty path: the current photo's) or, without one,
    // the remote, the fallback, the kept or a neutral layer, and applies it.
    void load_brush(bool apply_auto_optimize, QString path);
    bool should_load_fallback_brush();
    // The strip thumbnails of the folder's brush files, once per new folder.
    void load_thumbnails(const QString& photo_path);
    // A thumbnail's click: store the brush (and, in on-leave mode, the photo), then load the photo.
    void thumbnail_clicked(const QString& path);
    // The strip thumbnail of the current photo composed as the composite view
    // shows it; null without a photo or subject box.
    QImage render_brush_thumbnail();

    // Photo path without its extension -> its strip thumbnail.
    std::map<QString, QImage> thumbnails;
    QString last_brush_thumbnail;        // key of the thumbnail the brush record rendered last
    bool brush_modified = false;         // the layer or its settings differ from the brush file
    bool brush_write_suppressed = false; // while set, save_brush writes nothing
    bool force_keep_brush = false;       // the next load without any brush file keeps the layer
    QString remote_brush_path;           // the peer's brush for photos without their own
    QString brush_path;                  // the brush file the current layer belongs to
    QDateTime brush_file_modified;       // that file's time when the layer was read or written
    std::string last_brush_description;  // the "Description" text the last load read
    QString last_brush_path;             // and its file
    crop_rectangle saved_crop_rect;      // the crop carried to the next photo
    QSize previous_photo_size{-1, -1};   // working photo size at the previous brush load
    QString thumbnails_folder;           // the folder whose brush files load_thumbnails read last
    QString brush_photo_path;            // the photo the current layer belongs to
    uint64_t saved_brush_signature = 0;  // brush_signature() of what that photo's brush file holds
    // Set by the folder batch for the step right after it saved the photo's
    // brush: the step need not render the thumbnail again to find the file as it is.
    bool step_brush_just_saved = false;
    // What save_brush last wrote: a file still as it left it, asked to hold the
    // same layer and text again, is not written again.
    struct written_brush {
        QString file;
        uint64_t signature = 0;
        std::string text;
        QDateTime modified;
        qint64 size = -1;
    } last_written_brush;
    // A hash of the layer and the record without thumbnail.
    uint64_t brush_signature();
    // A hash of the person's corrections: the layer (an empty or untouched
    // one counts as none) and the polygons.
    uint64_t corrections_signature() const;
    // corrections_signature() of what the photo's brush file holds, or of
    // what the photo was opened with; no_filed_corrections while the
    // corrections are in no file (they came back from memory).
    uint64_t filed_corrections = 0;
    static constexpr uint64_t no_filed_corrections = 0;
    // The brush files whose failures were told while this photo is open, or
    // while the running folder batch runs: what becomes of the corrections
    // after, and the batch's own writes of them, are not told again.
    std::set<QString> told_brush_failures;
    // Writes the outgoing photo's unsaved layer and settings before a load
    // replaces them; true when the layer in memory is what its file holds.
    bool flush_unsaved_brush();
    void apply_brush_record(const brush_settings& record, bool apply_auto_optimize, const QString& path);
    // The photo whose brush file holds settings that could not be read when
    // it was opened (the metadata tool failed or is given up on), and why:
    // the settings on screen are not its own. Until the person saves it
    // themselves it is not saved with them, and its own brush file keeps
    // what it holds; the person is told when it is opened.
    QString settings_unread_photo;
    QString settings_unread_file;
    QString settings_unread_why;
    // Whether the settings on screen are not those of this photo's brush
    // file: a folder batch with the current settings gives them to every photo.
    bool settings_not_its_own(const QString& photo) const;
    // The reason a write of that photo's own brush file is refused.
    QString unread_settings_kept() const;
    // Notes and tells that the current photo's brush file could not be read
    // (a folder batch tells it at its end, for the photo it ends on).
    void settings_not_read(const QString& file);
    void tell_settings_not_read();

    // ---- Saving an image, saving a folder, deleting ----
    // Set while a single save or a folder batch runs.
    bool is_busy_saving = false;
    // Writes the current photo's result in every enabled format under the
    // stem `path` (empty: the output folder and the output stem). Only files
    // that were written completely carry the final names.
    save_report save(QString path);
    // The save of the current photo, with the "Save Image" dialog when asked;
    // after the running stretch when one runs.
    void save_single(bool ask);
    // A person's save (Ctrl+S, Ctrl+Shift+S, the header's button): refused
    // while a folder batch runs; it gives a metadata tool given up on its
    // chance again.
    void save_pressed(bool ask);
    // Saves the current photo while "Auto Save" is on and no save runs.
    void auto_save();
    // The fixed output size leaves room for twice the padding; otherwise the
    // save is refused (refuse_save) and false returned.
    bool check_output_size();
    // A save that cannot start: hides the saving dialog, reports the reason
    // and tells a peer that the files of the stem were not written.
    void refuse_save(const QString& reason);
    // The files a save under the stem writes with the enabled formats.
    QStringList planned_output_files(const QString& stem) const;
    // Reports the files that could not be written ("<file>: <reason>" lines).
    void report_failed_writes(const QStringList& failures);
    // Tells of files written whole without their tags ("<file>: <why>"),
    // as a warning, in one message.
    void report_untagged(const QStringList& files);
    // One such file: within a folder batch told with the rest at its end.
    void note_untagged(const QString& line);
    // A file written again: a batch tells only how it stands at its end.
    void forget_untagged(const QString& file);
    // While one lives, the files told as without their tags are gathered and
    // told in one report at its end: the brush file and the output of the
    // photo being left are one photo's.
    class untagged_gathering {
    public:
        explicit untagged_gathering(photo_workflow& workflow);
        ~untagged_gathering();
        untagged_gathering(const untagged_gathering&) = delete;
        untagged_gathering& operator=(const untagged_gathering&) = delete;

    private:
        photo_workflow& workflow_;
        QStringList files_;
        QStringList* const outer_;
    };
    QStringList* untagged_gathered = nullptr;
    // The saving window's word once the metadata tool was given up on.
    void tell_if_tags_given_up();
    // Files without their tags because the metadata tool is given up on are
    // told once, saying that the work goes on without it; later ones only go
    // to the log, until a save the person starts gives the tool its chance
    // again (give_tags_another_chance).
    bool tags_given_up_told = false;
    void give_tags_another_chance();
    // Tells a connected companion that an action ended ("ImageSaved",
    // "ImageRemoved"); "Failed" lists the files a save could not write.
    void notify_action_done(const QString& name, const QStringList& failed = QStringList());

    // Folder batch: the question, then the batch steps.
    void start_save_folder();
    // The companion's start: the batch is accepted (busy, the companion's
    // calls held) and its first step posted; false when one runs already.
    bool accept_save_folder();
    // From the acceptance of a batch until its end.
    bool batch_running() const { return batch_accepted; }
    // Ends the running batch after the photo being saved, as Cancel does.
    void cancel_save_folder();
    bool batch_use_current_settings = false;
    QString batch_start_photo;
    std::set<QString> batch_photo_files;
    // Photos the running batch saved, and the files it could not write.
    std::set<QString> batch_done_photos;
    QStringList batch_failures;
    QStringList batch_untagged; // files the batch wrote without their tags, told at its end
    int batch_posted_steps = 0; // steps the batch has posted and not yet run
    // The channel whose calls wait while the batch runs (null when none do).
    QPointer<kiv::ipc_v2> batch_held_channel;
    bool batch_accepted = false;
    bool batch_cancel_asked = false; // a close asked the batch to end after the photo being saved
    // One photo of the batch: saved, then the next one loaded; false when the
    // batch ends instead.
    bool save_folder_step();
    // The batch's next step is posted, and ends it when the end is due.
    void post_batch_step();
    bool batch_end_due = false;
    void finish_save_folder();
    // The person's input is dispatched between two photos; the next step is
    // posted after it, or from the loop of a box opened there.
    void batch_input_turn();
public slots:
    void slot_save_single();
    void slot_save_folder();
    void slot_remove_single();

public:
    // ---- Watched folders, IPC commands ----
    // The folders watched for newly arriving photos, and the files of the
    // photo folder that are not new.
    QFileSystemWatcher folder_watcher;
    std::set<QString> known_photo_files;
    std::vector<QString> parked_folders; // watched folders that vanished, in the order found missing
    // True while newcomers are waiting to be loaded or being loaded.
    bool is_busy_newcomer_queue = false;
    newcomer_tracker newcomers;
    QTimer newcomer_settle_timer; // polls again while a newcomer is still being written
    bool newcomer_pass_running = false;
    std::set<QString> newcomers_told_waiting; // ready newcomers the log said wait for other work
    // The companion's "Quit" waits this long at most for the newcomers it
    // has seen to settle and be saved: as long as a load waits for a file
    // that is still being written.
    static constexpr int default_quit_newcomer_wait_ms = 10000;
    int quit_newcomer_wait_ms = default_quit_newcomer_wait_ms;
    // Before the window goes: the newcomers seen and not loaded are named in
    // the log and remembered, so that the next session takes them as new.
    void note_unprocessed_newcomers();
    // The window is going: no newcomer is loaded any more; those that arrive
    // are named when it goes.
    void stop_newcomer_intake();
    bool newcomer_intake_stopped = false;

    void add_newcomer_path_with_retry(const QString& path, int tries);
    void refresh_detect_newcomer_list();
    // The photo folder's listing: full paths in path order.
    std::set<QString> newcomer_listing();
    // Lists the photo folder and returns the newcomers that are complete, in path order.
    std::vector<QString> poll_newcomers();
    // Loads one newcomer as the current photo (brush and auto save of the
    // photo being left first).
    void handle_newcomer(const QString& path);
    // Connects the settle timer to the detector (once).
    void connect_newcomer_watch();
public Q_SLOTS:
    void qtimer_every_half_second();
    void newcomer_detector();

public:
    // Registers the seven remote commands on a channel.
    void register_ipc_commands(kiv::ipc_v2& channel);
    void ipc_do_action(const QVariantMap& arguments);
    void ipc_set_path(const QVariantMap& arguments);
    void ipc_load_files(const QVariantMap& arguments);
    void ipc_set_brush(const QVariantMap& arguments);
    void ipc_save_brush(const QVariantMap& arguments);
    QVariant ipc_query(const QVariantMap& arguments) const;
    QVariant ipc_save_before_folder_switch(const QVariantMap& arguments) const;

signals:
    // The current photo's path changed (the photo panel's field shows it).
    void photo_path_changed(const QString& path);
    // The output stem to show (the save panel's field).
    void output_name_changed(const QString& stem);
    // A photo was loaded and a working photo made: the window switches to the
    // composite view and, when it showed no photo before (first), fits it.
    void photo_loaded(bool first);
    // Stepping reached a photo of another size: the main view is fitted anew.
    void photo_size_changed();
    // A new working photo (the key histogram follows it). Within a load
    // nobody at the window asked for, unasked_load_running() holds.
    void working_photo_changed();
    // The person's presses are refused from here on: a folder batch was
    // accepted (the window's and its external view's), or a load nobody at
    // the window asked for began (every window's). What they hold there
    // ends now, as its release would be refused.
    void presses_refused();
    // Stepping ended on another photo (the midrange read-out follows its points).
    void photo_stepped();
    // The navigation view fits the current photo again.
    void navigation_refit();
    // The folder's photos or their thumbnails changed: the strip is rebuilt.
    void thumbnails_changed();
    // A folder batch's turn for the person, between two photos: what their
    // input to other windows did while the step ran happens now.
    void batch_input_due();
    // A save or a removal ended: a connected companion is told ("Failed":
    // files a save could not write).
    void action_done(const QString& name, const QStringList& failed);

private:
    // One write of a brush file as save_brush makes it: the file, the record
    // text, and what went wrong.
    struct brush_attempt {
        bool ok = true;
        QString file;
        std::string text;
        QString error;
    };
    brush_attempt write_brush(const QString& path);
    // Keeps the photo's corrections (the layer in the engine and the record
    // text) in memory for when it is opened again, and tells so.
    void keep_corrections(const QString& photo, const std::string& record, const QString& file, const QString& error);
    // The log's line for a brush file that could not be written, its reason
    // (in the person's language) in a frame of the same language.
    static void log_brush_failure(const QString& file, const QString& error);
    // Reports a brush file's failure (error, why it could not be written):
    // always for a write somebody asked for (asked), otherwise unless it was
    // told already (told_brush_failures).
    void tell_brush_failure(const QString& file, const QString& error, const QString& title, const QString& text,
                            bool asked);
    // What a save or a folder batch says when there is no photo (translated at use).
    static const char* const no_photo_text;
    // Lets waiting events run; within a stretch the user's input stays
    // queued for after it, as during the decode.
    void let_events_run();
    // The steps of the companion's "Quit": the close, then the end of the
    // event loop; each waits for a stretch that runs.
    void quit_step(bool close);
    // The companion's Quit came in (it may wait behind a stretch): what a
    // person has open ends unanswered, with the answer that keeps their
    // work, and nothing they asked for is started any more.
    void quit_announced();
    void call_received(const QString& command, const QVariantMap& arguments);
    // A call that will never run: a Quit among them is not announced any more.
    void call_dropped(const QString& command, const QVariantMap& arguments);
    bool quit_coming = false;
    int quits_waiting = 0;         // Quits announced that have not run yet
    bool quit_carried_out = false; // a Quit ran: the program is going
    // The Quit's close waits (true) while newcomers it has seen are still to
    // be loaded and saved, within quit_newcomer_wait_ms.
    bool newcomers_before_quit();
    QElapsedTimer quit_waited;       // since the Quit's close first looked for newcomers
    bool quit_close_pending = false; // the Quit's close has not run yet: its end of the loop waits
    // The remembered newcomers of earlier sessions not yet processed, and
    // those of them the log named already.
    void store_unprocessed_newcomers(const QStringList& paths);
    std::set<QString> unprocessed_told;
    // A remembered newcomer stays remembered until its output is written.
    void newcomer_processed(const QString& path);
    // A remembered newcomer is taken as new. With a companion, not before it
    // has said whether the program saves what arrives (auto mode on or off):
    // a load before that would save nothing; those wait here.
    void take_kept_newcomer(const QString& path);
    bool companion_drives() const;
    void companion_said_how_to_work();
    bool companion_told_mode = false;
    std::set<QString> kept_newcomers_held;

    keying_engine& engine_;
    workflow_host& host_;
    QSettings& settings;
    int stretches_running = 0;
    int unasked_loads = 0;
    std::vector<std::function<void()>> after_stretch;
    // Work posted to run after ms and counted as busy until it runs.
    int posted_work = 0;
    void post_accepted(int ms, std::function<void()> action);
    // Posts what was put off, once no stretch runs.
    void stretch_ended();
    // The corrections no file takes are let go: logged, out of the strip.
    void discard_corrections();
    // The write of the brush file of the photo about to be left; true when
    // corrections that no file takes are at stake and a person is to be asked
    // (attempt tells why), false when nothing of the person's is lost.
    bool corrections_at_stake(brush_attempt& attempt);
    // A batch step that came while a load ran waits for the load's end.
    bool batch_step_after_stretch = false;
    // The batch holds the companion's calls and counts as a stretch.
    void hold_for_batch();
    // The channel whose calls wait while a load runs.
    QPointer<kiv::ipc_v2> channel;
};
