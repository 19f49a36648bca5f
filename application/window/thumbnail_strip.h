#pragma once
// One button of the thumbnail strip: the photo's name, its keyed result from
// the window's thumbnail map, a frame around the current photo.
#include "workflow/folder_listing.h"
#include <QPushButton>
#include <QString>

class MainWindow;

class widget_thumbnail : public QPushButton {
    Q_OBJECT
public:
    widget_thumbnail(MainWindow* window, const QString& photo_path, const QString& second_path, QWidget* parent);
    ~widget_thumbnail() override;

    const QString photo_path;
    // The path whose thumbnail is shown (the strip passes the photo path).
    const QString second_path;

    // The drawn size of a thumbnail image of w x h, the bound thumbnails are
    // rendered to (brush_thumbnail_bound): 75 wide above an aspect of 1.5,
    // else 50 high.
    static QSize drawn_size(int w, int h);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MainWindow* window_;
};

