#pragma once
// A window with its views built, a small photo and (optionally) a background,
// for the view tests.
#include "support/keying_photo.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/kiv_graphics_view_navigation.h"
#include "window/main_window.h"
#include "window/scene_image.h"
#include <QDir>
#include <QGraphicsScene>
#include <QPainter>

namespace kiv_test {

struct views_window {
    MainWindow window;

    views_window()
    {
        // The views on their own (out of the window's never shown layout),
        // shown (offscreen) at fixed sizes, so that the viewports take those
        // sizes whatever the window's layout does.
        window.main_view->setParent(nullptr);
        if (window.navigation_view->parentWidget())
            window.navigation_view->setParent(nullptr);
        window.main_view->resize(400, 300);
        window.navigation_view->resize(200, 150);
        window.main_view->show();
        window.navigation_view->show();
    }
    ~views_window()
    {
        delete window.navigation_view;
        window.navigation_view = nullptr;
        delete window.main_view;
        window.main_view = nullptr;
        delete window.external_view;
        window.external_view = nullptr;
    }

    // Photo of w x h in one colour, its preview in another.
    void photo(int w, int h, kiv::pixel_argb photo_colour, kiv::pixel_argb preview_colour)
    {
        load_photo(window, make_photo(w, h, [=](int, int) { return photo_colour; }));
        window.engine().preview = keying_members::image_qt(w, h, preview_colour);
    }

    void background(int w, int h, kiv::pixel_argb colour)
    {
        window.engine().background = make_photo(w, h, [=](int, int) { return colour; });
        window.engine().background_work = window.engine().background;
        window.engine().background_view = keying_members::image_qt(w, h, colour);
    }

    void view_mode(int mode)
    {
        window.engine().view_mode = mode;
        window.main_item->geometry_changed();
        window.external_item->geometry_changed();
    }
};

// The item painted as no view would paint it (no overlays), over the rectangle.
inline QImage render_item(scene_image* item, const QRectF& area, QRgb under = 0xff000000u)
{
    QImage image(static_cast<int>(area.width()), static_cast<int>(area.height()), QImage::Format_ARGB32);
    image.fill(under);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    item->paint(&painter, nullptr, nullptr);
    return image;
}

inline void save_screenshot(const QImage& image, const char* name)
{
    QDir().mkpath("screenshots");
    image.save(QString("screenshots/%1.png").arg(name));
}

} // namespace kiv_test
