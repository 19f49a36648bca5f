#pragma once
// The one graphics item of each of the window's scenes: it paints the image of
// the current view mode, places the photo on an image background with the
// photo's own scale and shift, and adds the crop frame, the subject box and
// its markers when it paints inside the main view. Input is the views' job.
#include "window/view_host.h"
#include <QGraphicsItem>
#include <QPoint>

class QImage;

class scene_image : public QGraphicsItem {
public:
    // Shows the images of the owner window (none while it is null).
    explicit scene_image(view_host* owner = nullptr);
    ~scene_image() override;

    QRectF boundingRect() const override;
    // Whether the view mode has an image to show (not the empty card or the
    // 1 x 1 stand-in of nothing).
    bool shows_image() const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The bounding rectangle follows the view mode and the images; call this
    // after they change so that the scene sees the new one, then repaint.
    void geometry_changed();

    // Photo over an image background (composite view): at 1 the photo is as
    // wide as the background; the shift is its top-left corner in background
    // pixels. The item paints with painted_shift, which follows photo_shift
    // only through the window's update_photo_offset, so a new shift and the
    // image it belongs to appear together.
    float photo_scale = 1.0f;
    QPoint photo_shift;
    QPoint painted_shift;
    // The window whose images the item shows; the window clears it when it closes.
    view_host* owner = nullptr;
};

// The card the background view shows while no background is loaded, in the
// item's coordinates; it lies inside the item's bounding rectangle.
QRectF placeholder_card();

// Source rectangle of the photo drawn over the whole background (bw x bh)
// so that it shows scaled by scale x bw / w with its corner at shift.
QRect photo_placement_source(int w, int h, int bw, int bh, float scale, QPoint shift);
