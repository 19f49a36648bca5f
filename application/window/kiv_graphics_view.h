#pragma once
// The large zoomable view of the main scene: the background under the image
// (checkerboard, white or black), wheel zoom, panning, and the mouse tools and
// their overlays (brush, polygons, crop frame, rotation, alignment).
#include "window/view_host.h"
#include "window/view_tools.h"
#include <QGraphicsView>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <functional>

class kiv_graphics_view : public QGraphicsView {
    Q_OBJECT
public:
    // Shows the scene of the owner's images (null: no window's state).
    kiv_graphics_view(QGraphicsScene* scene, view_host* owner);
    ~kiv_graphics_view() override;

    // Rebuilds the checker tile from "settings_grid_color_1", "settings_grid_color_2"
    // and "settings_grid_size".
    void init_background();
    const QImage& checker_tile() const { return checker; }
    // The brush under the image for a background type: the checker tile for
    // transparent and image, solid white or black otherwise.
    QBrush background_brush() const;

    // Which edges of the crop frame a drag moves; cleared on every release,
    // and on a move with the left button up (a release some other window
    // took, or one held back while a load ran, ends the drag all the same).
    view_tools::crop_edges crop_grabbed;
    // The photo was replaced under the gesture in progress (a load or a
    // step): the gesture ends, nothing of it reaches the new photo, and the
    // buttons still held act on nothing until a new press starts afresh.
    void end_gesture();
    bool gesture_cut = false;
    // Set by a brush press or move and by a node drag; cleared at the start of
    // every move. While set, the crop frame does not react.
    bool stroke_active = false;
    // The window whose images and tools the view serves; the window clears it
    // when it closes.
    view_host* owner = nullptr;
    // Called after every wheel zoom and by the window's fit.
    std::function<void()> zoom_hook;
    // 0 transparent, 1 white, 2 black, 3 image.
    unsigned char background_type = 0;
    bool space_held = false;
    // View position of the last press or move.
    QPoint last_mouse;
    // Brush stroke state in photo pixels; (0, 0) means none.
    QPointF last_stroke_point;
    QPointF previous_start;
    float previous_radius = 0;
    float previous_hardness = 0;
    // A brush or polygon change waits for its refresh of dirty_rect.
    bool refresh_pending = false;
    // A stroke was refreshed while stain removal was on: the release refreshes the whole image.
    bool stains_due_on_release = false;
    QRect dirty_rect;

    // The plain view's handling of a mouse event, for the owner's tools.
    void pass_press(QMouseEvent* event) { QGraphicsView::mousePressEvent(event); }
    void pass_move(QMouseEvent* event) { QGraphicsView::mouseMoveEvent(event); }
    void pass_release(QMouseEvent* event) { QGraphicsView::mouseReleaseEvent(event); }
    // Pans by the mouse's move since last_mouse: a left drag when no tool
    // takes it and no crop edge is grabbed, a middle drag, or a left drag
    // with space held.
    void pan_unless(bool tool_takes_it, QMouseEvent* event);
    // The open or closed hand while space is held, else the arrow.
    void set_hand_cursor(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage checker;
};

// Wheel zoom shared by the main and the external view.
namespace view_zoom {
// The zoom factor of a wheel step: 1 + speed x (dy / 600) / 100, with the
// caps of "settings_mouse_wheel_speed" (above 10 gives 1.2, below 0.1 0.8).
float wheel_factor(int dy, int speed);
// "settings_mouse_wheel_speed" of the window's settings; 100 without a window.
int wheel_speed(const view_host* window);
// The least zoom: the image shown in the window's current view mode is 100
// view pixels on its longer side; 0.001 without a window or a photo.
double lower_limit(const view_host* window);
// Scales the view about the mouse and clamps the zoom to [lower_limit, 100].
void zoom_about(QGraphicsView* view, const view_host* window, const QPoint& mouse, float factor);
// Centres the view on the scene point under the view point (x, y) seen from
// the middle of the view (scroll bars taken off).
void centre_from(QGraphicsView* view, int dx, int dy);
// Fills the image's area (the items' bounding box in view pixels, right and
// bottom edges 2 pixels in) with the brush, when the scene is at least 2 wide.
void fill_image_area(QGraphicsView* view, const QBrush& brush);
} // namespace view_zoom
