#pragma once
// The mask panel: the key colour, the two colour repair dials and the look
// export, "Auto Optimize" and the black/white point widget, "Shrink Mask" and
// the aspect ratio, the view tools with the manual markings and brush
// smoothness, and the refinement rows. Its groups are built by their own
// units (mask_panel_points.cpp, mask_panel_refine.cpp, mask_panel_tools.cpp).
#include "engine/keying_members.h"
#include "panels/panel_controls.h"
#include "panels/tool_buttons.h"
#include <QCoreApplication>
#include <vector>

class QHBoxLayout;
class QSettings;
class QVBoxLayout;
class QWidget;
class keying_engine;
class photo_workflow;

// What the mask panel asks of the window beyond its tools' clicks.
class mask_panel_host : public tool_buttons_host {
public:
    // Whether the image manipulations panel's "auto correct" is on.
    virtual bool rotation_auto_corrected() const = 0;

protected:
    ~mask_panel_host() = default;
};

class mask_panel {
    Q_DECLARE_TR_FUNCTIONS(mask_panel)
public:
    // window: the owner of the panel's connections and timers and the parent
    // of the export's dialog; workflow: told when the markings change.
    mask_panel(QWidget& window, keying_engine& engine, photo_workflow& workflow, QSettings& settings,
               mask_panel_controls& controls, tool_buttons& tools, mask_panel_host& host)
        : window_(window), engine_(engine), workflow_(workflow), settings_(settings), controls_(controls),
          tools_(tools), host_(host)
    {
    }

    // Builds the panel into the column, fills its controls and makes the
    // tool group; loads the engine's desaturation lattices.
    void build(QVBoxLayout* column);

    // Key colour buttons: id 0 green, 1 blue, 2 red.
    void key_colour_clicked(int id);
    // The black/white point widget's notifications and "Auto Optimize".
    void optimizer_points_moved();
    void optimizer_points_released();
    void optimizer_midrange_moved();
    void auto_optimize_clicked();
    void shrink_mask_clicked();
    // The manual markings (brush layer and polygons) and their clipboard.
    void copy_markings();
    void paste_markings();
    void clear_markings();
    // True while the point widget's notifications are not the user's moves.
    bool optimizer_busy() const { return optimizer_busy_; }

private:
    // "Auto Optimize" (row 2) and the black/white point widget (row 4).
    QWidget* make_auto_optimize_box();
    QWidget* make_point_widget();
    // Row 5: the tools and the marking buttons; row 6: brush smoothness.
    QHBoxLayout* make_tool_row();
    QHBoxLayout* make_smoothness_row();
    // "Shrink Mask" (row 2), the aspect ratio (row 3), dust and holes (rows 7
    // and 8), enlarge and blur (rows 10 and 11).
    QWidget* make_shrink_mask_box();
    QHBoxLayout* make_aspect_row();
    QHBoxLayout* make_dust_row();
    QHBoxLayout* make_hole_row();
    QHBoxLayout* make_enlarge_row();
    QHBoxLayout* make_blur_row();

    QWidget& window_;
    keying_engine& engine_;
    photo_workflow& workflow_;
    QSettings& settings_;
    mask_panel_controls& controls_;
    tool_buttons& tools_;
    mask_panel_host& host_;

    bool optimizer_busy_ = false;
    keying_members::image_w8 brush_clipboard_;
    std::vector<polygon_item> polygon_clipboard_;
};
