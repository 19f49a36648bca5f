#pragma once
// The one main window. Its state lives in one member group per concern (the
// keying engine, the views, the photo workflow, the panel controls), each in
// its own header; its operations are defined in the units of the folder that
// owns the concern (engine/main_window_*.cpp, window/main_window_*.cpp, ...).
#include "engine/keying_members.h"
#include "engine/update_images_parameters.h"
#include "kiv/ui/main_window.h"
#include "panels/panel_controls.h"
#include "window/view_members.h"
#include "workflow/workflow_members.h"
#include <QRectF>
#include <QSettings>
#include <memory>

class MainWindow : public kiv::main_window,
                   public keying_members,
                   public view_members,
                   public workflow_members,
                   public panel_controls {
    Q_OBJECT
public:
    using update_images_parameters = ::update_images_parameters;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one window (null while none exists); views, items and kernels reach it here.
    static MainWindow* instance;

    QSettings settings;
    // From here on save_settings writes.
    bool construction_complete = false;

    // ---- Keying engine (engine/) ----
    // The refresh: every change that alters what the views show ends here.
    // A null request is the default one (whole image, the preview as target).
    void update_images(std::unique_ptr<update_images_parameters> request = nullptr);
    // The default request record.
    std::unique_ptr<update_images_parameters> default_update_request();
    // Key mask from the photo's key colour through the tone curve and the crop.
    void update_mask(QRect area, kiv::image_access_argb32 photo, kiv::image_access_w8 mask_file,
                     kiv::image_access_w8 key_mask, bool);
    // Rasterises the polygon list into the polygon layer (region fills also into the key mask).
    void update_polygons();
    bool polygons_need_drawing() const;
    void merge_polygon_mask(QRect area, image_w8& layer, image_w8& mask);
    void merge_stain_mask(QRect area);
    // Places the crop rectangle at a fixed inset of the working photo.
    void mask_shrink();
    // The black, white and midrange points of the key mask's tone curve.
    tone_curve_points tone_curve() const;
    // Expands the colour look into its full table.
    void calc_lut_full();
    // Steps of the refresh that later stages provide (engine/pending_steps.cpp).
    void remove_stains(QRect area);
    void correct_rotation();
    void border_shrink(bool, bool);
    void compose_output_view();

    // ---- Window and views (window/) ----
    void save_settings();
    void set_output_text();
    void update_photo_offset();
    // Converts the source for the external display into the destination while
    // the external preview window is shown; otherwise nothing.
    void update_external_image(const image_qt& source, image_qt& destination);
    void set_main_scene_rect(QRectF rect);
    // 0 transparent, 1 white, 2 black, 3 image.
    int main_view_background_type() const;
    // Scene rectangles, navigation fit and repaints after the output view changed.
    void show_output_view();
    void repaint_views();
    void repaint_thumbnails();
};
