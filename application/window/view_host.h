#pragma once
// What the views and the scene items need from the window that shows them:
// the keying engine's images, the other views and items, the view settings,
// and the tools the main view's mouse drives. The window implements it and
// hands it to each view and item when it builds them, so they never include
// the window's header.
class keying_engine;
class kiv_graphics_view;
class QMouseEvent;
class QPainter;
class QSettings;
struct view_members;

class view_host {
public:
    virtual keying_engine& engine() = 0;
    virtual const keying_engine& engine() const = 0;
    virtual view_members& views() = 0;
    virtual const view_members& views() const = 0;
    // Grid colours and size, mouse wheel speed.
    virtual const QSettings& view_settings() const = 0;
    // 0 transparent, 1 white, 2 black, 3 image.
    virtual int main_view_background_type() const = 0;
    // The photo's scale over an image background (1 without the main item).
    virtual float main_photo_scale() const = 0;
    virtual void set_photo_scale(float scale) = 0;
    // Whether the crop frame and the subject box are drawn over the photo.
    virtual bool crop_frame_shown() const = 0;
    virtual bool subject_box_shown() const = 0;

    // The main view's mouse goes to the tools. Each hands the event on to the
    // view's own handling (kiv_graphics_view::pass_*) where it should.
    virtual void main_view_pressed(kiv_graphics_view& view, QMouseEvent* event) = 0;
    virtual void main_view_moved(kiv_graphics_view& view, QMouseEvent* event) = 0;
    virtual void main_view_released(kiv_graphics_view& view, QMouseEvent* event) = 0;
    // The overlay of the checked tool over the main view.
    virtual void draw_main_view_tools(kiv_graphics_view& view, QPainter& painter) = 0;

protected:
    ~view_host() = default;
};
