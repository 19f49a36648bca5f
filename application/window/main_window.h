#pragma once
// The one main window. It holds the keying engine (engine/keying_engine.h)
// and the photo workflow (workflow/photo_workflow.h) and hands them the
// panels' values; the rest of its state lives in one member group per concern
// (the views, the panel controls), each in its own header, and its operations
// are defined in the units of the folder that owns the concern
// (window/main_window_*.cpp, panels/*.cpp).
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
#include "window/view_host.h"
#include "window/view_members.h"
#include "window/window_workflow_host.h"
#include "workflow/photo_workflow.h"
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeySequence>
#include <QMap>
#include <QMessageBox>
#include <QPointF>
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
#include <utility>
#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;
class QButtonGroup;
class QLabel;
class QMouseEvent;
namespace kiv {
class ipc_v2;
}

class sv_dialog_saving;
namespace kiv {
class application_log;
class colorpicker;
} // namespace kiv

class MainWindow : public kiv::main_window,
                   public view_members,
                   public view_host,
                   public panel_controls {
    Q_OBJECT
public:
    using update_images_parameters = ::update_images_parameters;
    using image_photo = keying_members::image_photo;
    using image_w8 = keying_members::image_w8;
    using image_argb = keying_members::image_argb;
    using image_qt = keying_members::image_qt;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one window (null while none exists); views, items and kernels reach it here.
    static MainWindow* instance;

    QSettings settings;
    // Made before everything that may ask it for its images.
    keying_engine keying;
    // From here on save_settings writes.
    bool construction_complete = false;

    // ---- Keying engine (engine/) ----
    keying_engine& engine() final { return keying; }
    const keying_engine& engine() const final { return keying; }
    // The panels', the main view's and the settings' values the engine reads.
    keying_inputs panel_inputs() const;
    // The engine's questions and notices, answered by the views and panels.
    void connect_engine();
    // The strip thumbnail of the current photo from the refreshed preview.
    void follow_preview();

    // ---- Window and views (window/) ----
    void save_settings();
    void set_output_text();
    void update_photo_offset();
    // Converts the source for the external display into the destination while
    // the external preview window is shown; otherwise nothing.
    void update_external_image(const image_qt& source, image_qt& destination);
    void set_main_scene_rect(QRectF rect);
    // 0 transparent, 1 white, 2 black, 3 image.
    int main_view_background_type() const final;
    // What the views and scene items are given (view_host).
    view_members& views() final { return *this; }
    const view_members& views() const final { return *this; }
    const QSettings& view_settings() const final { return settings; }
    bool crop_frame_shown() const final { return is_checked(shrink_mask_box); }
    bool subject_box_shown() const final { return is_checked(show_subject_box_button); }
    // The photo's scale (1 = it spans the background's width) and place on the
    // background image, from the main scene's photo item.
    float main_photo_scale() const final;
    QPoint main_photo_shift() const;
    // Scene rectangles, navigation fit and repaints after the output view changed.
    void show_output_view();
    void repaint_views();
    void repaint_thumbnails();
    // Repaints the external view (when open) and fits it to its scene again.
    void refit_external_view();

    // ---- Problems met on the way (window/) ----
    // While one lives, the window works unattended: a peer's command and the
    // work it posts, the watched folder's queue, a folder batch, the reopening
    // of the last files at start-up, the start of remote mode. What a person
    // does at the window, also in remote mode, is attended.
    class unattended_scope {
    public:
        explicit unattended_scope(MainWindow& window) : window_(window) { ++window_.unattended_depth; }
        ~unattended_scope() { --window_.unattended_depth; }
        unattended_scope(const unattended_scope&) = delete;
        unattended_scope& operator=(const unattended_scope&) = delete;

    private:
        MainWindow& window_;
    };
    int unattended_depth = 0;
    // Inside an unattended_scope: nobody need be at the screen.
    bool works_unattended() const;
    // Every problem goes to the log; then, attended, into a modal box (a
    // warning or a critical one by the icon); unattended, into the notice
    // strip, which stops nothing.
    void report_problem(QMessageBox::Icon icon, const QString& title, const QString& text);
    class problem_notice* notice = nullptr;
    // The toolkit's critical boxes (kiv::critical_box) follow the same rule
    // while the window works unattended.
    static void take_over_critical_boxes();

    // ---- Start-up, construction, shutdown, remote mode, log command, colour pick, panel frames (window/) ----
    // Ctrl+Shift+L and Ctrl+Shift+R open the application log (or raise it when open).
    static void add_log_shortcuts(kiv::application_log* log, QWidget* widget);
    // The log command "multithreading": all cores <-> one core for the pixel work.
    void toggle_multithreading();
    bool multithreading_enabled = true;

    // The window's size for the available area of its screen (the minimum
    // size may still widen it).
    static QSize window_size_for(const QRect& available);
    // The available area of the screen that holds a widget; tests put their
    // own screen here.
    static std::function<QRect(QWidget*)> available_screen_area;

    // Remote mode is asked for by "--enable-remote" as the first argument,
    // exactly so.
    static bool remote_mode_requested(const QStringList& arguments);
    // Starts the command server; a port that cannot be opened ends the
    // process (after a box) with a failure exit code.
    void start_remote_mode();
    // The photo and the other file named on the command line (photo first),
    // or nothing when the arguments do not name existing files.
    static QStringList startup_files(const QStringList& arguments);
    void open_startup_files(const QStringList& arguments);

    void build_thumbnail_strip(QVBoxLayout* column);
    void build_panel_column();

    // A colour picked on screen goes to the companion as "SetMetadata" when
    // remote mode, the setting and a chosen variable allow it.
    void colour_picked(const QColor& colour);
    void colour_pick_answered(kiv::ipc_v2_response* response);
    // The message for a reply code of "SetMetadata" (0 is success: empty).
    static QString colour_pick_message(int code);

    // While a save runs (it lets events through), closing the window hides
    // it but its deletion waits until the save has returned.
    void install_deletion_guard();

    kiv::qt::layout* central_layout = nullptr;
    kiv::qt::layout* body_layout = nullptr;
    QVBoxLayout* view_column = nullptr;
    QScrollArea* thumbnail_scroll_area = nullptr;
    kiv::panel* thumbnail_panel = nullptr;
    QScrollArea* panel_scroll_area = nullptr;
    QVBoxLayout* panel_column = nullptr;
    QTimer* half_second_timer = nullptr;
    std::unique_ptr<kiv::ipc_v2_server> remote_server;
    kiv::colorpicker* colour_picker = nullptr;
    kiv::app_nap_manager app_nap;
    kiv::monitor_profile_helper profile_monitor;
    cmsHPROFILE display_profile = nullptr;
    // Started at construction; its start time is the time of the last
    // desktop open-file event (100 s in the past until one comes).
    kiv::profiling_timer file_open_timer{"", true};
    // (end of section)

    // ---- Settings store, window events, themes (window/) ----
    // The output folder from the settings.
    void restore_save_folder();
    // The last photo, background, look and panel values, with the deferred steps.
    void restore_settings();
    // The last photo (with its brush), background, look, scale and shift,
    // loaded while "sv_dont_save_settings" keeps the store as it is.
    void reopen_last_files();
    // The stored photo scale, then the shift (exactly as stored) with its read-outs.
    void restore_photo_placement(float scale, QPoint shift);
    // The stored zoom (1: fit) and view centre ((0, 0): left as it is), only
    // while a photo is loaded (else fit); the last of the restore's deferred steps.
    void restore_view(float zoom, QPointF centre);
    // The restore's deferred steps once the constructor has ended: border
    // shrink, 50 ms later the refresh, 50 ms later restore_view.
    void restore_view_steps(float zoom, QPointF centre);
    // Set once the restore's deferred steps have run.
    bool restore_finished = false;
    // save_settings writes only after construction and while the last files
    // are not being reloaded.
    bool settings_writes_allowed() const;
    // The Save panel's values (its fold is found by its object name).
    void write_save_panel_values(QSettings& store) const;
    void read_save_panel_values(QSettings& store);
    kiv::widget_fold* save_fold() const;

    // Window events: the close question (auto save on, not in on-load mode),
    // the desktop's open-file events, resizing and moving.
    bool close_question_needed() const;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // A file opened more than a second after the previous one is handled
    // becomes the photo; one that follows sooner is not loaded.
    void desktop_file_opened(const QString& path);
    // The theme strip: tiles in the order of the stored list.
    class QHBoxLayout* theme_row = nullptr;
    kiv::widget_fold* theme_fold = nullptr;
    // Builds the theme panel and appends it to the panel column.
    void add_theme_cell(QVBoxLayout* column);
    // Appends a tile for the two paths and wires its buttons; stores nothing.
    void add_theme(const QString& background, const QString& lut);
    // Writes the whole strip to "themes".
    void save_themes();
    // Builds the tiles of the stored list; a damaged value is logged and left alone.
    void restore_themes();
    // The tile's buttons: apply its paths, take the current ones, delete it (asks first).
    void apply_theme(class widget_theme* tile);
    void update_theme(class widget_theme* tile);
    void delete_theme(class widget_theme* tile);
    // Takes the tile out of the strip (destroyed from the event loop) and stores the list.
    void remove_theme(class widget_theme* tile);
    // (end of section)

    // ---- Header bar, view modes, keyboard shortcuts (window/) ----
    // "Switch to the composite view" (the header bar fills it); a loaded
    // photo clicks it on the next turn of the event loop.
    QAbstractButton* composite_view_button = nullptr;
    // The settings dialog's action (its owner replaces the stand-in).
    void open_settings_dialog();
    // The top strip and the header row, as the central layout's first two rows.
    void add_header_bar();
    // The button shortcuts (each clicks its button), Backspace/Delete,
    // Enter/Return, Quit, Ctrl+S and Ctrl+Shift+S; then the rest after the
    // information box.
    void add_button_shortcuts();
    void add_remaining_shortcuts();
    // Each button shortcut's key and the button it clicks (null while the
    // panel that owns the button is not built).
    std::vector<std::pair<QKeySequence, QAbstractButton*>> button_shortcut_table() const;
    // The view-mode slot of the header buttons: keeps the zoom across a change
    // of pixel space, sets the scene rectangle, refreshes and fits.
    void switch_view_mode(int mode);
    // Checks the header button of a view mode (nothing without one).
    void check_view_mode_button(int mode);
    // Clicks the button on the next turn of the event loop (nothing when null).
    static void post_click(QAbstractButton* button);
    // "Reset all values": unloads photo, background and look, asks about the
    // folder's brush files and returns the window to its starting state.
    void reset_all_values();
    // Centres the photo on the background image, or returns it to the origin.
    void reset_photo_alignment();
    // Removes the folder's regular, visible ".brush" files (never a symbolic
    // link's target); returns the names that could not be removed.
    static QStringList remove_brush_files(const QString& folder);
    void show_about();
    void show_changelog();
    void show_help();
    // The about and changelog windows (null before their first use).
    static QWidget* about_dialog();
    static QWidget* changelog_view();
    // The step of one shift-arrow click: Alt 500, Ctrl 100, Shift 10, else 1.
    static int shift_value();
    // The zoom list's entry one step in or out from the scale in percent (0: none).
    static float zoom_step_target(float scale_percent, const std::vector<float>& steps, bool in);
    void zoom_step(bool in);
    void delete_selected_node();
    void finish_polygon();
    // Escape: no tool, no polygon selected, no full screen.
    void leave_tools();
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    std::function<void(int)> on_view_mode_changed = [this](int mode) { check_view_mode_button(mode); };
    QButtonGroup* view_mode_buttons = nullptr; // exclusive, ids 0-4 in mode order
    QAbstractButton* view_mode_button[5] = {};
    QAbstractButton* reset_button = nullptr;
    QAbstractButton* settings_button = nullptr;
    QAbstractButton* about_button = nullptr;
    QAbstractButton* help_button = nullptr;
    QAbstractButton* delete_button = nullptr;
    QAbstractButton* save_button = nullptr;
    QAbstractButton* process_folder_button = nullptr;
    // (end of section)

    // ---- Scene item, main/navigation/external views, fit and zoom (window/) ----
    // The photo's place on the background in both scenes (photo_shift of
    // main_item and external_item); painted from the next update_photo_offset.
    void set_photo_shift(QPoint shift);
    // The main scene with main_item and main_view (added to the column with
    // stretch 1 when one is given), and the hidden external window on its own
    // scene with external_item. The navigation panel makes navigation_view.
    void build_views(QVBoxLayout* column);
    // Sets the main view's zoom in percent; NaN, infinite, at most 0.01 or
    // above 10000 gives 100.
    void zoom(float percent);
    // Gives the views the scene item's rectangle; with fit_main the main view
    // is fitted too (held between 10 and 10000 %).
    void fit(bool fit_main);
    // Shows the photo panel's "Shift" and "Scale" header labels while show is
    // true and the background type is image.
    Q_SLOT void display_shift_scale(bool show = true);
    // (end of section)

    // ---- Brush strokes, polygons, crop frame, rotation and alignment tools (window/) ----
    int current_polygon = -1; // the polygon being edited, -1 none
    int selected_node = -1;   // its selected point, -1 none
    // The alignment tool's first click in scene coordinates; (0, 0) is none.
    QPointF alignment_start;
    // Node hit test of a press with a polygon tool: selects the node under
    // the mouse, or removes it on a right click. True when the press was used.
    bool select_nodes(QMouseEvent* event);
    // The main view's mouse and tool overlay (window/main_window_view_mouse.cpp).
    void main_view_pressed(kiv_graphics_view& view, QMouseEvent* event) final;
    void main_view_moved(kiv_graphics_view& view, QMouseEvent* event) final;
    void main_view_released(kiv_graphics_view& view, QMouseEvent* event) final;
    void draw_main_view_tools(kiv_graphics_view& view, QPainter& painter) final;
    // (end of section)

    // ---- The photo workflow (workflow/) and what the window shows of it ----
    // The workflow is made after the engine and the settings it uses; it
    // reaches the window only through its host.
    window_workflow_host workflow_host{*this};
    photo_workflow flow{keying, workflow_host, settings};
    photo_workflow& workflow() { return flow; }
    const photo_workflow& workflow() const { return flow; }
    // The workflow's signals to the fields, the views, the strip and a peer.
    void connect_workflow();
    // The panels' values the workflow reads, as they are now.
    workflow_options workflow_panel_values() const;
    void fit_navigation_view();

    QLineEdit* photo_path_edit = nullptr;  // the photo panel's path field
    QLineEdit* output_name_edit = nullptr; // the save panel's stem field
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
    void write_navigation_panel_values(QSettings& store) const;
    void read_navigation_panel_values(QSettings& store);
    void write_background_panel_values(QSettings& store) const;
    void read_background_panel_values(QSettings& store);
    void write_photo_panel_values(QSettings& store) const;
    void read_photo_panel_values(QSettings& store);

    // Paths met while stepping; cleared by load_background.
    std::set<QString> background_listing;
    kiv::widget_fold* navigation_fold = nullptr;
    kiv::widget_fold* background_fold = nullptr;
    kiv::widget_fold* photo_fold = nullptr;
    QAbstractSlider* brightness_dial = nullptr; // thousandths of the grey level
    kiv::fader* zoom_fader = nullptr;
    QAbstractButton* pipette_button = nullptr;
    // Type buttons in the order transparent, white, black, image.
    QAbstractButton* background_type_buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* background_blur_edit = nullptr;
    // Shown only for an image background.
    std::vector<QWidget*> image_only_widgets;
    QAbstractButton* lut_enabled_toggle = nullptr;
    // "Ignore orientation" of the photo panel; the loaders read it.
    QAbstractButton* toggle_ignore_orientation = nullptr;
    // The navigation panel's "Fit"; stepping onto a photo of another size clicks it.
    QAbstractButton* navigation_fit_button = nullptr;
    // Controls shown for a plain background and hidden for a background image
    // (the save panel adds its own).
    std::vector<QWidget*> plain_background_widgets;
    // (end of section)

    // ---- Thumbnail strip, saving dialog, save panel (window/, panels/) ----
    // Rebuilds the thumbnail strip from the photo's folder.
    void update_thumbnails();
    // Scrolls the strip to the current photo's thumbnail (50 pixels margin).
    void scroll_to_current_thumbnail();
    // The one saving dialog: made with the window (here) and kept for its life.
    static sv_dialog_saving* make_saving_dialog(MainWindow* window);
    sv_dialog_saving* dialog_saving = make_saving_dialog(this);
    // Save panel.
    void add_save_cell(QVBoxLayout* column);
    // Runs the refresh while the output view is shown.
    void refresh_output_view();
    // (end of section)

    // ---- Mask panel, LUT export, image manipulations panel (panels/) ----
    // The two panels, each built once into the control column.
    void add_mask_cell(QVBoxLayout* column);
    void add_modifications_cell(QVBoxLayout* column);
    // Key colour buttons: id 0 green, 1 blue, 2 red.
    void key_colour_clicked(int id);
    // The black/white point widget's notifications and "Auto Optimize".
    void optimizer_points_moved();
    void optimizer_points_released();
    void optimizer_midrange_moved();
    void auto_optimize_clicked();
    // A click on a view tool of tool_group: at most one stays checked.
    void tool_clicked(int id);
    void copy_markings();
    void paste_markings();
    void clear_markings();
    void shrink_mask_clicked();
    // Asks for a file and exports the current key and look there.
    void export_lut();
    // Writes the ".kivlut" file of the current key and look; works with or
    // without a photo. False when it could not be written.
    bool export_lut_to(const QString& path);
    // The values of the two panels that the window keeps between runs.
    void write_mask_panel_values(QSettings& store) const;
    void read_mask_panel_values(QSettings& store);
    void write_modifications_panel_values(QSettings& store) const;
    void read_modifications_panel_values(QSettings& store);

    kiv::widget_fold* mask_fold = nullptr;
    QButtonGroup* key_colour_group = nullptr; // exclusive; ids 0 green, 1 blue, 2 red
    kiv_dial_text* recover_colors_edit = nullptr;
    kiv_dial_text* desaturate_key_edit = nullptr;
    QLabel* recover_colors_label = nullptr;
    QLabel* desaturate_key_label = nullptr;
    QAbstractButton* export_lut_button = nullptr;
    bool optimizer_busy = false;
    // Not exclusive: ids 0 black brush, 1 white brush, 2 eraser, 3 black
    // polygon, 4 white polygon, 5 rotation mode, 6 alignment mode.
    QButtonGroup* tool_group = nullptr;
    image_w8 brush_clipboard;
    std::vector<polygon_item> polygon_clipboard;
    kiv::fader* brush_smoothness_fader = nullptr;
    QLineEdit* brush_smoothness_edit = nullptr; // soft edge width in pixels
    QLabel* brush_smoothness_label = nullptr;
    kiv::fader* dust_fader = nullptr;
    kiv::fader* hole_fader = nullptr;
    kiv::fader* enlarge_fader = nullptr;
    kiv::fader* blur_fader = nullptr;

    kiv::widget_fold* manipulations_fold = nullptr;
    kiv_dial_text* rotation_edit = nullptr;
    QAbstractButton* rotation_mode_button = nullptr;
    QAbstractButton* alignment_mode_button = nullptr;
    kiv::fader* shadow_intensity_fader = nullptr;
    kiv::fader* shadow_blur_fader = nullptr;
    kiv::fader* shadow_offset_fader = nullptr;
    // (end of section)
};
