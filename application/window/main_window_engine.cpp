// The window's side of the keying engine: it hands the engine the panels'
// values and lets the views, the panels and the strip follow its notices.
#include "engine/update_images.h"
#include "window/kiv_graphics_view.h"
#include "panels/panel_inputs.h"
#include "window/main_window.h"
#include <QCursor>
#include <QGuiApplication>

namespace {

// Tells whether a mouse button is down while the pointer is over the view. Where the press began
// does not count: a drag started elsewhere qualifies as soon as it enters the view. Without a view
// the answer is false.
bool dragging_over(const QWidget* view)
{
    if (!view || QGuiApplication::mouseButtons() == Qt::NoButton)
        return false;
    return view->rect().contains(view->mapFromGlobal(QCursor::pos()));
}

} // namespace

// Two callbacks let the engine ask the window for values; the signals tell the window what to
// follow. To be called once: a second call would connect the handlers again, and each notice would
// be handled twice.
void MainWindow::connect_engine()
{
    // Gathered anew at each call, so the engine gets the panels' values of that moment and not
    // those at connection time.
    keying.input_source = [this] {
        return panel_inputs(*this, settings,
                            {main_view_background_type(), main_photo_scale(), main_photo_shift(), workflow().photo_path});
    };
    keying.pointer_dragging = [this] { return dragging_over(main_view); };
    connect(&keying, &keying_engine::refresh_begins, this, [this] {
        set_output_text();
        update_photo_offset();
    });
    connect(&keying, &keying_engine::settings_due, this, [this] { save_settings(); });
    connect(&keying, &keying_engine::output_view_composed, this, [this] { show_output_view(); });
    connect(&keying, &keying_engine::preview_refreshed, this, [this] { follow_preview(); });
    connect(&keying, &keying_engine::images_changed, this, [this] { repaint_views(); });
    connect(&keying, &keying_engine::external_image_due, this, &MainWindow::update_external_image);
    connect(&keying, &keying_engine::look_loaded, this, [this](const QString& path) {
        if (lut_path_edit)
            lut_path_edit->setText(path);
    });
    connect(&keying, &keying_engine::look_refused, this,
            [this](const QString& error) { report_problem(QMessageBox::Critical, tr("Error"), error); });
}

void MainWindow::follow_preview()
{
    const image_qt& preview = keying.preview;
    const QString& path = workflow().photo_path;
    const int dot = path.lastIndexOf('.');
    // Thumbnails are keyed by the path without its extension: "/a/shot.01.jpg" gives "/a/shot.01",
    // so files differing only in extension share one entry.
    const QString key = dot < 0 ? path : path.left(dot);
    auto entry = workflow().thumbnails.find(key);
    if (entry == workflow().thumbnails.end()) {
        if (key == workflow().last_brush_thumbnail)
            return;
        // The placeholder stays in the strip's map even if the preview turns out empty below. It
        // must be filled, as a new QImage holds uninitialised pixels.
        QImage blank(75, 50, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        entry = workflow().thumbnails.emplace(key, blank).first;
    }
    if (preview.isNull() || preview.width() <= 0 || preview.height() <= 0)
        return;
    const QSize size = strip_thumbnail_size(preview.width(), preview.height());
    entry->second = static_cast<const QImage&>(preview.scaled_fast(size.width(), size.height()));
    repaint_thumbnails();
}
