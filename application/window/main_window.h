#pragma once
// The one main window. It holds the keying engine (engine/keying_engine.h)
// and the photo workflow (workflow/photo_workflow.h) and hands them the
// panels' values; the rest of its state lives in one member group per concern
// (the views, the panel controls), each in its own header, and its operations
// are defined in window/main_window_*.cpp. It builds the panels (panels/),
// hands them their parts and is their host (window_panel_host).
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
#include "panels/background_panel.h"
#include "panels/mask_panel.h"
#include "panels/modifications_panel.h"
#include "panels/navigation_panel.h"
#include "panels/photo_panel.h"
#include "panels/panel_controls.h"
#include "panels/save_panel.h"
#include "window/header_bar_buttons.h"
#include "window/main_view_tools.h"
#include "window/problem_reporter.h"
#include "window/theme_strip.h"
#include "window/view_host.h"
#include "window/window_frame.h"
#include "window/window_panel_host.h"
#include "window/view_members.h"
#include "window/window_workflow_host.h"
#include "workflow/photo_workflow.h"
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
                   public header_bar_buttons,
                   public main_view_tool_state,
                   public view_members,
                   public view_host,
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
    void connect_engine();              // its questions and notices, answered by the views and panels
    void follow_preview();              // the current photo's strip thumbnail from the refreshed preview

    // ---- Window and views (window/) ----
    void save_settings();
    void set_output_text(); // the save panel's "Keep original size" caption for the background shown now
    void update_photo_offset();
    void set_main_scene_rect(QRectF rect);
    // The background picture's width over the photo's width on it: how much
    // larger the photo stands in the picture's pixels; 0 without a photo.
    float photo_to_background_factor() const;
    // The main view moved between the photo's pixels and the picture's (`rect`
    // the new scene rectangle): the photo keeps its screen size and the point
    // of it in the middle of the view.
    void carry_main_view(bool to_background, QRectF rect);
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
    // While the external view is shown on a display with other colours than
    // the main one: destination = source converted for it; else nothing.
    void update_external_image(const image_qt& source, image_qt& destination);
    class external_display* external_colours = nullptr; // the external view's display (made with the views)

    // ---- Problems met on the way (window/problem_reporter.h) ----
    problem_reporter problems{this};
    using unattended_scope = problem_reporter::unattended_scope;
    bool works_unattended() const { return problems.works_unattended(); }
    void report_problem(QMessageBox::Icon icon, const QString& title, const QString& text,
                        const QString& line = QString());
    class problem_notice* notice = nullptr; // the reporter's strip, in the header's top strip

    // ---- Start-up, construction, shutdown, remote mode, log command, colour pick, panel frames (window/) ----
    void toggle_multithreading(); // the log command: all cores <-> one core for the pixel work
    bool multithreading_enabled = true;
    void start_remote_mode(); // the command server; a port that cannot be opened ends the process
    void open_startup_files(const QStringList& arguments);
    void build_thumbnail_strip(QVBoxLayout* column);
    void build_panel_column();
    void colour_picked(const QColor& colour); // to the companion as "SetMetadata" where the settings allow
    // A close while a save or a load runs, a dialog is open over the window
    // or a handler of the window lets events run, hides the window; its
    // deletion waits for them, looking again every deletion_retry_ms.
    void install_deletion_guard();
    static int deletion_retry_ms;
    QPointer<QObject> deletion_hold; // the guard, gone when the window's destruction begins
    // The window is going: the companion's calls, the upkeep and the
    // newcomers start nothing more.
    void stop_taking_work();
    // The program is going: the dialogs and boxes over the window end
    // unanswered, and nobody is asked anything more.
    void end_questions();
    // The Quit that ended them was dropped: the window is attended again.
    void resume_questions();
    bool questions_ended = false;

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
    // Asks what closing needs answered and, once all is answered, does what
    // the answers say; false when the person stays.
    bool may_close();
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool close_put_off = false; // a close waits for the running load and what it sets off
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void desktop_file_opened(const QString& path); // a second after the previous one: the photo
    theme_strip themes{settings, this}; // given the path fields and apply_theme by add_theme_cell
    void add_theme_cell(QVBoxLayout* column);
    void apply_theme(const QString& background, const QString& look);

    // ---- Header bar, view modes, keyboard shortcuts (window/) ----
    void open_settings_dialog(); // its owner replaces the stand-in
    // What the settings dialog leaves behind, from the store: the worker
    // count, the grid, the profile fallback, the output name, the buffer; the
    // question about a changed language (against the language before).
    void apply_stored_settings(const QString& language);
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
    void recompute_key_histogram(); // the mask panel's, of the working photo; an empty one without a photo

    // (end of section)

    // ---- Backgrounds and the photo's placement on them (window/) ----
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
    // Background type buttons: 0 transparent, 1 white, 2 black, 3 image.
    void background_type_clicked(int type);

    // Paths met while stepping; cleared by load_background.
    std::set<QString> background_listing;
    // (end of section)

    // ---- Thumbnail strip, saving dialog (window/) ----
    // Rebuilds the thumbnail strip from the photo's folder.
    void update_thumbnails();
    // Scrolls the strip to the current photo's thumbnail (50 pixels margin).
    void scroll_to_current_thumbnail();
    // The one saving dialog: made with the window (here) and kept for its life.
    static sv_dialog_saving* make_saving_dialog(MainWindow* window);
    sv_dialog_saving* dialog_saving = make_saving_dialog(this);
    // (end of section)

    // ---- The panels (panels/), built into the panel column by build_panel_column ----
    // Each is given what it uses: the window as a widget (the owner of its
    // connections and the parent of its dialogs), the engine, the workflow,
    // the settings, the views it drives, its own controls (a base of the
    // window, as are the views: *this) and the window's panel host.
    window_panel_host panel_host{*this};
    navigation_panel navigation_cell{*this, *this, *this, panel_host};
    photo_panel photo_cell{*this, keying, flow, settings, *this, panel_host};
    mask_panel mask_cell{*this, keying, flow, settings, *this, *this, panel_host};
    background_panel background_cell{*this, keying, settings, *this, panel_host};
    modifications_panel modifications_cell{*this, keying, settings, *this, *this, panel_host};
    save_panel save_cell{*this, keying, flow, settings, *this};
    // (end of section)
};
