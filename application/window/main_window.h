#pragma once
// The one main window. It holds the keying engine (engine/keying_engine.h)
// and hands it the panels' values; the rest of its state lives in one member
// group per concern (the views, the photo workflow, the panel controls), each
// in its own header, and its operations are defined in the units of the folder
// that owns the concern (window/main_window_*.cpp, workflow/main_window_*.cpp, ...).
#include "engine/keying_engine.h"
#include "engine/update_images_parameters.h"
#include "kiv/base/packet.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/ipc/ipc_v2_server.h"
#include "kiv/ui/app_nap_manager.h"
#include "kiv/ui/display_profile.h"
#include "kiv/ui/main_window.h"
#include "kiv/widgets/layout.h"
#include "kiv/widgets/panel.h"
#include "panels/panel_controls.h"
#include "panels/panel_widgets.h"
#include "window/header_bar_buttons.h"
#include "window/main_view_tools.h"
#include "window/problem_reporter.h"
#include "window/theme_strip.h"
#include "window/view_host.h"
#include "window/window_frame.h"
#include "window/view_members.h"
#include "workflow/brush_record.h"
#include "workflow/newcomer_tracker.h"
#include "workflow/recent_images.h"
#include "workflow/save_report.h"
#include "workflow/workflow_members.h"
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPointer>
#include <QRectF>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QVBoxLayout;
namespace kiv {
class ipc_v2;
}

class sv_dialog_saving;
namespace kiv {
class colorpicker;
} // namespace kiv

class MainWindow : public kiv::main_window,
                   public window_frame,
                   public panel_widgets,
                   public header_bar_buttons,
                   public main_view_tool_state,
                   public view_members,
                   public view_host,
                   public workflow_members,
                   public panel_controls {
    Q_OBJECT
public:
    using image_photo = keying_members::image_photo;
    using image_w8 = keying_members::image_w8;
    using image_qt = keying_members::image_qt;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window while it lives, set by its construction; parts are given what they use.
    static QPointer<MainWindow> instance;

    QSettings settings;
    keying_engine keying;               // made before everything that may ask it for its images
    bool construction_complete = false; // from here on save_settings writes

    // ---- Keying engine (engine/) ----
    keying_engine& engine() final { return keying; }
    const keying_engine& engine() const final { return keying; }
    keying_inputs panel_inputs() const; // what the engine reads of the panels, the view and the settings
    void connect_engine();              // its questions and notices, answered by the views and panels
    void follow_preview();              // the current photo's strip thumbnail from the refreshed preview

    // ---- Window and views (window/) ----
    void save_settings();
    void set_output_text();
    void update_photo_offset();
    void set_main_scene_rect(QRectF rect);
    int main_view_background_type() const final; // 0 transparent, 1 white, 2 black, 3 image
    // What the views and scene items are given (view_host).
    view_members& views() final { return *this; }
    const view_members& views() const final { return *this; }
    const QSettings& view_settings() const final { return settings; }
    bool crop_frame_shown() const final { return is_checked(shrink_mask_box); }
    bool subject_box_shown() const final { return is_checked(show_subject_box_button); }
    // The photo's scale (1: the background's width) and place on the background, from the photo item.
    float main_photo_scale() const final;
    QPoint main_photo_shift() const;
    void show_output_view(); // scene rectangles, navigation fit and repaints after the output view changed
    void repaint_views();
    void repaint_thumbnails();
    void refit_external_view(); // the external view (when open) repainted and fitted again

    // ---- Problems met on the way (window/problem_reporter.h) ----
    problem_reporter problems{this};
    using unattended_scope = problem_reporter::unattended_scope;
    bool works_unattended() const { return problems.works_unattended(); }
    void report_problem(QMessageBox::Icon icon, const QString& title, const QString& text);
    class problem_notice* notice = nullptr; // the reporter's strip, placed above the views

    // ---- Start-up, construction, shutdown, remote mode, log command, colour pick, panel frames (window/) ----
    void toggle_multithreading(); // the log command: all cores <-> one core for the pixel work
    bool multithreading_enabled = true;
    void start_remote_mode(); // the command server; a port that cannot be opened ends the process
    void open_startup_files(const QStringList& arguments);
    void build_thumbnail_strip(QVBoxLayout* column);
    void build_panel_column();
    void colour_picked(const QColor& colour); // to the companion as "SetMetadata" where the settings allow
    void install_deletion_guard(); // a close while a save runs hides the window; deletion waits for the save

    QTimer* half_second_timer = nullptr;
    std::unique_ptr<kiv::ipc_v2_server> remote_server;
    kiv::colorpicker* colour_picker = nullptr;
    kiv::app_nap_manager app_nap;
    kiv::monitor_profile_helper profile_monitor;
    cmsHPROFILE display_profile = nullptr;
    kiv::profiling_timer file_open_timer{"", true}; // started at the last desktop open-file event (or 100 s back)

    // ---- Settings store, window events, themes (window/) ----
    void restore_save_folder(); // the output folder
    void restore_settings(); // the last photo, background, look and panel values, with the deferred steps
    void reopen_last_files(); // the last photo (with its brush), background, look, scale and shift
    void restore_photo_placement(float scale, QPoint shift); // the stored scale, shift and read-outs
    bool restore_finished = false; // set once the restore's deferred steps have run

    // Window events: the close question (auto save on, not on load), desktop open-file events, resize, move.
    bool close_question_needed() const;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void desktop_file_opened(const QString& path); // a second after the previous one: the photo
    theme_strip themes{settings, this}; // given the path fields and apply_theme by add_theme_cell
    void add_theme_cell(QVBoxLayout* column);
    void apply_theme(const QString& background, const QString& look);

    // ---- Header bar, view modes, keyboard shortcuts (window/) ----
    void open_settings_dialog(); // its owner replaces the stand-in
    void add_header_bar(); // the top strip and the header row: the central layout's first two rows
    void add_button_shortcuts(); // the keys (window/window_shortcuts.h); the rest after the information box
    void add_remaining_shortcuts();
    void switch_view_mode(int mode); // zoom kept across pixel spaces, scene rectangle, refresh, fit
    void check_view_mode_button(int mode); // nothing without its button
    std::function<void(int)> on_view_mode_changed = [this](int mode) { check_view_mode_button(mode); };
    static void post_click(QAbstractButton* button); // on the next turn of the event loop (null: nothing)
    void reset_all_values(); // no photo, background or look, the brush files (asked), the starting state
    void reset_photo_alignment(); // centred on the background image, or back to the origin
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // ---- Scene item, main/navigation/external views, fit and zoom (window/) ----
    void set_photo_shift(QPoint shift); // in both scenes, painted from the next update_photo_offset
    void build_views(QVBoxLayout* column); // the main scene, item and view, and the external window
    void zoom(float percent); // the main view's; NaN, infinite, at most 0.01 or above 10000 gives 100
    void fit(bool fit_main); // the views take the item's rectangle; fit_main: the main view (10 .. 10000 %)
    Q_SLOT void display_shift_scale(bool show = true); // the photo panel's "Shift" and "Scale" labels

    // ---- Brush strokes, polygons, crop frame, rotation and alignment tools (window/) ----
    bool select_nodes(QMouseEvent* event); // a polygon tool's press on a node (right: removes it); true when used
    // The main view's mouse and tool overlay (window/main_window_view_mouse.cpp).
    void main_view_pressed(kiv_graphics_view& view, QMouseEvent* event) final;
    void main_view_moved(kiv_graphics_view& view, QMouseEvent* event) final;
    void main_view_released(kiv_graphics_view& view, QMouseEvent* event) final;
    void draw_main_view_tools(kiv_graphics_view& view, QPainter& painter) final;
    // (end of section)

    // ---- Loading a photo, recent-images buffer, folder stepping, output naming (workflow/) ----
    // Makes the file the current photo: waits until it stops growing, watches
    // its folder, keeps the outgoing photo in the recent images, takes the new
    // one from there or decodes it, turns it, reads its brush, names the output
    // and, with refresh, refreshes (and saves in on-load auto-save mode).
    void load_photo(QString path, bool refresh, bool read_brush, bool allow_auto_save);
    // Masks are never loaded in key-colour work; this does nothing.
    void load_mask(QString path, bool, bool, bool, bool);
    // Shows the current photo's path (photo_path and its field).
    void show_photo_path(const QString& path);
    // The working copy from the loaded photo: turned by the rotation dial plus
    // the correction, colour transforms to the display, the photo view's ICC
    // table, key histogram.
    void make_working_photo();
    void fit_navigation_view();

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

    QLineEdit* photo_path_edit = nullptr; // the photo panel's path field
    QString photo_folder;                 // the current photo's folder, ending in "/"
    QString watched_photo_folder;         // the folder last put under watch for a photo
    QString loaded_photo_path;            // path and file stamp the photo was loaded under
    file_stamp loaded_photo_stamp;
    std::set<QString> photo_listing;      // the folder's listed photos, rebuilt by every step
    recent_image_buffer recent;           // photos and brush layers kept after leaving them
    QString save_folder;                  // the output folder
    QLineEdit* output_name_edit = nullptr; // the save panel's stem field
    QString output_name;                  // the stem
    // (end of section)

    // ---- Backgrounds; navigation, background and photo panels (workflow/, panels/) ----
    // Makes the file the background; a file that cannot be read keeps the
    // current background and says so.
    void load_background(const QString& path, bool refresh, bool fit_photo);
    void background_next();
    void background_previous();
    // Steps to the neighbouring picture of the background's folder (wrapping).
    void background_next_or_prev(bool previous);
    // The photo's scale over an image background, for both scene items,
    // keeping the photo's centre; held within 0.001 .. 1000.
    void set_photo_scale(float scale) final;
    void add_navigation_cell(QVBoxLayout* column);
    void add_background_cell(QVBoxLayout* column);
    void add_photo_cell(QVBoxLayout* column);
    // Background type buttons: 0 transparent, 1 white, 2 black, 3 image.
    void background_type_clicked(int type);

    // Paths met while stepping; cleared by load_background.
    std::set<QString> background_listing;
    // (end of section)

    // ---- Brush record and brush files, thumbnails, thumbnail strip (workflow/) ----
    // The record of the current state: boxes, mask shift, crop, photo shift and
    // scale, background blur, tone curve, background and look paths, the strip
    // thumbnail (when asked and a subject box exists) and the polygons.
    kiv::packet make_brush_settings(bool with_thumbnail);
    // Writes the layer and the record into the brush file (empty path: the
    // current photo's). A failed write is shown (quiet: only logged), leaves
    // the brush marked modified and returns false.
    bool save_brush(bool quiet, const QString& path = QString());
    // Reads the brush file (empty path: the current photo's) or, without one,
    // the remote, the fallback, the kept or a neutral layer, and applies it.
    void load_brush(bool apply_auto_optimize, QString path);
    bool should_load_fallback_brush();
    // The strip thumbnails of the folder's brush files, once per new folder.
    void load_thumbnails(const QString& photo_path);
    // Rebuilds the thumbnail strip from the photo's folder.
    void update_thumbnails();
    // Scrolls the strip to the current photo's thumbnail (50 pixels margin).
    void scroll_to_current_thumbnail();
    // A thumbnail's click: store the brush (and, in on-leave mode, the photo), then load the photo.
    void thumbnail_clicked(const QString& path);
    // The strip thumbnail of the current photo composed as the composite view
    // shows it; null without a photo or subject box.
    QImage render_brush_thumbnail();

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
    // Writes the outgoing photo's unsaved layer and settings before a load
    // replaces them; true when the layer in memory is what its file holds.
    bool flush_unsaved_brush();
    void apply_brush_record(const brush_settings& record, bool apply_auto_optimize, const QString& path);
    // (end of section)

    // ---- Saving an image, saving dialog, saving a folder, deleting, save panel (workflow/, panels/) ----
    // The one saving dialog: made with the window (here) and kept for its life.
    static sv_dialog_saving* make_saving_dialog(MainWindow* window);
    sv_dialog_saving* dialog_saving = make_saving_dialog(this);
    // Set while a single save or a folder batch runs.
    bool is_busy_saving = false;

    // Writes the current photo's result in every enabled format under the
    // stem `path` (empty: the output folder and the output stem). Only files
    // that were written completely carry the final names.
    save_report save(QString path);
    // The user's save of the current photo, with the "Save Image" dialog when asked.
    void save_single(bool ask);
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
    // Tells a connected companion that an action ended ("ImageSaved",
    // "ImageRemoved"); "Failed" lists the files a save could not write.
    void notify_action_done(const QString& name, const QStringList& failed = QStringList());

    // Folder batch: the question, then the batch steps.
    void start_save_folder();
    bool batch_use_current_settings = false;
    QString batch_start_photo;
    std::set<QString> batch_photo_files;
    // Photos the running batch saved, and the files it could not write.
    std::set<QString> batch_done_photos;
    QStringList batch_failures;
    int batch_posted_steps = 0; // steps the batch has posted and not yet run
    void end_save_folder();

    // Save panel.
    void add_save_cell(QVBoxLayout* column);
    // Runs the refresh while the output view is shown.
    void refresh_output_view();
public slots:
    void slot_save_single();
    void slot_save_folder();
    void slot_remove_single();

public:
    // (end of section)

    // ---- Watched folders, IPC commands, settings dialog (workflow/, panels/) ----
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
    // (end of section)

    // ---- Mask panel, LUT export, image manipulations panel (panels/) ----
    // The two panels, each built once into the control column.
    void add_mask_cell(QVBoxLayout* column);
    void add_modifications_cell(QVBoxLayout* column);
    void copy_markings();
    void paste_markings();
    void clear_markings();
    // The image manipulations panel's values the window keeps between runs
    // (the other panels': panels/panel_values.h).
    void write_modifications_panel_values(QSettings& store) const;
    void read_modifications_panel_values(QSettings& store);

    // (end of section)
};
