#pragma once
// The window's views, scene items and thumbnail strip (its pictures are the
// photo workflow's). They are null until the window builds them; everything
// that calls into them does nothing while they are.
#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <map>

class scene_image;
class kiv_graphics_view;
class kiv_graphics_view_navigation;
class kiv_graphics_view_external;
class QHBoxLayout;
class QWidget;

struct view_members {
    scene_image* main_item = nullptr;
    scene_image* external_item = nullptr;
    kiv_graphics_view* main_view = nullptr;
    kiv_graphics_view_navigation* navigation_view = nullptr;
    kiv_graphics_view_external* external_view = nullptr; // only while the external window exists

    // Shows the main view's zoom in the navigation panel; the main view's
    // zoom hook is a copy. Empty until the navigation panel sets it.
    std::function<void()> zoom_readout_hook;

    // Shows the photo's shift in the photo panel's two read-outs (the panel sets it).
    std::function<void(QPoint)> photo_shift_readout_hook;

    QHBoxLayout* thumbnail_layout = nullptr;
};
