// The window's recent images: deep copies in, deep copies out.
#include "window/main_window.h"

// Tests before copying, so that an image that will not be stored costs no copy; the copy then goes
// through the moving overload.
void MainWindow::add_buffered_image(const image_photo& photo, const QString& path, const file_stamp& stamp, int kind)
{
    if (path.isEmpty() || recent_images_budget <= 0 || !photo)
        return;
    add_buffered_image(image_photo(photo), path, stamp, kind);
}

// Takes the pixels from the caller only once the checks have passed. With an empty path, a budget
// of zero or less, or an empty photo, the caller's image stays as it was.
void MainWindow::add_buffered_image(image_photo&& photo, const QString& path, const file_stamp& stamp, int kind)
{
    if (path.isEmpty() || recent_images_budget <= 0 || !photo)
        return;
    buffered_image entry;
    entry.image = std::move(photo);
    entry.path = path;
    entry.stamp = stamp;
    entry.kind = kind;
    store_buffered(recent_images, recent_images_budget, std::move(entry));
}

keying_members::image_photo MainWindow::get_buffered_image(const QString& path, file_stamp& stamp, int kind) const
{
    const buffered_image* entry = find_buffered(recent_images, recent_images_budget, path, kind, &stamp);
    if (!entry || !entry->image)
        return image_photo();
    return entry->image;
}

void MainWindow::add_buffered_brush(const image_w8& layer, const QString& path, const QDateTime& modified)
{
    if (path.isEmpty() || recent_images_budget <= 0 || !layer.data)
        return;
    buffered_image entry;
    entry.layer = layer;
    entry.path = path;
    entry.stamp = file_stamp::of(path);
    // The caller's time replaces the one just read from disk, so the entry carries the time given
    // with this layer even if the file has changed since.
    entry.stamp.modified = modified;
    entry.kind = buffered_image::brush_kind;
    store_buffered(recent_images, recent_images_budget, std::move(entry));
}

// Sets modified only when a layer is found; otherwise the caller's value stays and an empty layer
// is returned.
keying_members::image_w8 MainWindow::get_buffered_brush(const QString& path, QDateTime& modified) const
{
    file_stamp stamp;
    const buffered_image* entry = find_buffered(recent_images, recent_images_budget, path, buffered_image::brush_kind, &stamp);
    if (!entry || !entry->layer.data)
        return image_w8();
    modified = stamp.modified;
    return entry->layer;
}

bool MainWindow::is_photo_buffered(const QString& path) const
{
    return find_buffered(recent_images, recent_images_budget, path, buffered_image::photo_kind) != nullptr;
}
