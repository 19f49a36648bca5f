#pragma once
// The window's views, scene items and thumbnail strip. They are null until the
// window builds them; everything that calls into them does nothing while they are.
#include <QImage>
#include <QString>
#include <map>

class scene_image;
class kiv_graphics_view;
class kiv_graphics_view_navigation;
class kiv_graphics_view_external;
class QHBoxLayout;

struct view_members {
    scene_image* main_item = nullptr;
    scene_image* external_item = nullptr;
    kiv_graphics_view* main_view = nullptr;
    kiv_graphics_view_navigation* navigation_view = nullptr;
    kiv_graphics_view_external* external_view = nullptr; // only while the external window exists

    // Photo path without its extension -> its strip thumbnail.
    std::map<QString, QImage> thumbnails;
    QHBoxLayout* thumbnail_layout = nullptr;
};
