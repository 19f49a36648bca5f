/*
 * Draws the photo, the background, their composite or another engine image as one graphics item,
 * chosen by the engine's view mode. shows_image, boundingRect and paint each switch on that mode
 * and read the images through the owner, so a change of mode or image size there has to be
 * announced with geometry_changed. The external scene may get converted images in place of the
 * main ones. Crop frame and subject overlays go only into the main view, with lines sized by its
 * zoom.
 */
#include "window/scene_image.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_navigation.h"
#include "engine/keying_engine.h"
#include "window/view_members.h"
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {

bool has_size(const QImage& image)
{
    return !image.isNull() && image.width() >= 1 && image.height() >= 1;
}

bool has_size(const photo_reader& image)
{
    return image && image.width() >= 1 && image.height() >= 1;
}

QRectF photo_rect(const view_host& w)
{
    if (has_size(w.engine().working_photo()))
        return QRectF(0, 0, w.engine().working_photo().width(), w.engine().working_photo().height());
    // Without a photo the item still has a small rectangle that is not empty.
    return QRectF(0, 0, 1, 1);
}

// The external scene may hold images converted for its own display; without
// them it shows what the main scene shows.
const QImage& shown(const QImage& main_image, const QImage& external_image, bool external)
{
    // A converted image of another size is passed over, since it would not cover the same scene
    // area as the main one. The result refers to one of the arguments, so a temporary must not be
    // passed.
    if (external && !external_image.isNull() && external_image.size() == main_image.size())
        return external_image;
    return main_image;
}

void draw_whole(QPainter* painter, const QImage& image)
{
    if (image.isNull())
        return;
    painter->drawImage(QRectF(0, 0, image.width(), image.height()), image,
                       QRectF(0, 0, image.width(), image.height()));
}

void draw_crop_frame(QPainter* painter, const view_host& w, double s)
{
    if (!w.crop_frame_shown())
        return;
    painter->setBrush(Qt::NoBrush);
    // s is the main view's zoom, so 2 / s scene units are 2 screen pixels: 4 units at zoom 0.5.
    // Above zoom 2 the cast gives 0, and Qt draws a pen of width 0 one pixel wide at any zoom.
    painter->setPen(QPen(QColor(255, 0, 0, 128), static_cast<int>(2 / s)));
    painter->drawRect(QRectF(w.engine().crop_rect.x, w.engine().crop_rect.y, w.engine().crop_rect.width, w.engine().crop_rect.height));
}

// Draws four arrows pointing at the subject points from outside, the same size on screen at any
// zoom, as d is one screen pixel in scene units. A point names a pixel that covers x to x + 1, so
// 0.5 centres the arrow on it and 1 reaches its far side. At zoom 2 and a first point of (100,
// 50), d is 0.5: the tip is at (99.5, 50.5), the shaft starts at (80, 50.5) and the barbs at (90,
// 43) and (90, 58).
void draw_markers(QPainter* painter, const view_host& w, double s)
{
    const double d = 1 / s;
    const auto arrow = [painter](QPointF tip, QPointF shaft, QPointF barb1, QPointF barb2) {
        painter->drawLine(shaft, tip);
        painter->drawLine(barb1, tip);
        painter->drawLine(barb2, tip);
    };
    const kiv::point_2d l = w.engine().subject_points[0], r = w.engine().subject_points[1];
    const kiv::point_2d t = w.engine().subject_points[2], b = w.engine().subject_points[3];
    arrow({l.x - d, l.y + 0.5}, {l.x - 40 * d, l.y + 0.5}, {l.x - 20 * d, l.y + 0.5 - 15 * d},
          {l.x - 20 * d, l.y + 0.5 + 15 * d});
    arrow({r.x + 1 + d, r.y + 0.5}, {r.x + 1 + 40 * d, r.y + 0.5}, {r.x + 1 + 20 * d, r.y + 0.5 - 15 * d},
          {r.x + 1 + 20 * d, r.y + 0.5 + 15 * d});
    arrow({t.x + 0.5, t.y - d}, {t.x + 0.5, t.y - 40 * d}, {t.x + 0.5 - 15 * d, t.y - 20 * d},
          {t.x + 0.5 + 15 * d, t.y - 20 * d});
    arrow({b.x + 0.5, b.y + 1 + d}, {b.x + 0.5, b.y + 1 + 40 * d}, {b.x + 0.5 - 15 * d, b.y + 1 + 20 * d},
          {b.x + 0.5 + 15 * d, b.y + 1 + 20 * d});
}

// Crop frame, subject box and markers of the photo, mask and composite views.
void draw_overlays(QPainter* painter, const view_host& w, double s, int mode)
{
    draw_crop_frame(painter, w, s);
    if (!w.subject_box_shown())
        return;
    // An x of -1 in the fourth point means there are no points to mark. Mode 0 draws the box
    // without them and leaves the markers out.
    const bool found = w.engine().subject_points[3].x != -1 && w.engine().working_photo();
    if (mode != 0 && !found)
        return;
    QPen pen(QColor(0, 255, 255, 128));
    // Mode 1 keeps the fraction: at zoom 4 the line is 0.5 units, still 2 screen pixels, where the
    // whole-number width of the other modes drops to 0.
    if (mode == 1)
        pen.setWidthF(2 / s);
    else
        pen.setWidth(static_cast<int>(2 / s));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen);
    painter->drawRect(w.engine().subject_box);
    if (mode == 0)
        return;
    if (mode == 1) {
        pen.setWidthF(4 / (2 * s));
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
    }
    draw_markers(painter, w, s);
}

// The card shown in the background view while no background is loaded. It is
// drawn at 0.78 of its design size so that it and its pen stay inside the
// item's bounding rectangle (-80, -40, 160, 80).
constexpr double placeholder_scale = 0.78;

void draw_placeholder(QPainter* painter)
{
    painter->save();
    painter->scale(placeholder_scale, placeholder_scale);
    QRadialGradient gradient(QPointF(0, 0), 100);
    gradient.setColorAt(0, QColor(30, 30, 30));
    gradient.setColorAt(1, QColor(60, 60, 60));
    painter->setBrush(gradient);
    // With this pen the card measures 202 by 102, which at 0.78 is about 157.6 by 79.6, just
    // within 160 by 80.
    QPen pen(QColor(140, 140, 140), 2);
    painter->setPen(pen);
    const QRectF card(-100, -50, 200, 100);
    painter->drawRoundedRect(card, 20, 20);
    pen.setColor(QColor(240, 240, 240));
    painter->setPen(pen);
    // A translation may not fit at 18 pt: the text wraps between words and
    // takes the largest size at which it fits inside the card's rounded border.
    const QString text = QObject::tr("No background\nimage loaded.");
    const QRectF room = card.adjusted(10, 8, -10, -8);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont font = painter->font();
    // The font is set before measuring because boundingRect uses the painter's own. The room is
    // 180 by 84 design units; size 6 is accepted even if the text does not fit, so the loop ends.
    for (int size = 18;; --size) {
        font.setPointSize(size);
        painter->setFont(font);
        const QRectF need = painter->boundingRect(room, flags, text);
        if (size <= 6 || (need.width() <= room.width() && need.height() <= room.height()))
            break;
    }
    painter->drawText(room, flags, text);
    painter->restore();
}

} // namespace

// The card in item coordinates, without its pen: corner (-78, -39), size 156 by 78.
QRectF placeholder_card()
{
    const QRectF design(-100, -50, 200, 100);
    return QRectF(design.topLeft() * placeholder_scale, design.size() * placeholder_scale);
}

// Finds the part of the photo that, stretched over the whole background, shows it scaled and
// shifted. At scale 1 the photo's width spans the background's; the shift is in background pixels,
// and r turns it into photo pixels. The aspect factor gives the part the background's proportions,
// so nothing is distorted. A 4000 by 2000 photo on a 2000 by 2000 background, scale 2, shift (100,
// 50): r is 0.5, aspect 2, and the result starts at (-100, -50) and is 2000 by 2000. No size nor
// the scale may be zero.
QRect photo_placement_source(int w, int h, int bw, int bh, float scale, QPoint shift)
{
    const float r = static_cast<float>(bw) / static_cast<float>(w);
    const float aspect = (static_cast<float>(w) / h) / (static_cast<float>(bw) / bh);
    return QRect(static_cast<int>(-shift.x() / r / scale), static_cast<int>(-shift.y() / r / scale),
                 static_cast<int>(w / scale), static_cast<int>(h / scale * aspect));
}

scene_image::scene_image(view_host* owner) : owner(owner) {}
scene_image::~scene_image() = default;

void scene_image::geometry_changed()
{
    // Qt needs this call before the rectangle differs, to keep its index of items right and
    // repaint the area left behind.
    prepareGeometryChange();
    update();
}

bool scene_image::shows_image() const
{
    const view_host* w = owner;
    if (!w)
        return false;
    // Counts in mode 3 only: there the background image is shown for background type 3, and
    // otherwise the photo alone decides.
    const bool image_background = w->engine().background_work && w->main_view_background_type() == 3;
    switch (w->engine().view_mode) {
    case 2:
        return bool(w->engine().background_work);
    case 3:
        return image_background || has_size(w->engine().working_photo());
    case 4:
        return has_size(w->engine().view_image);
    default:
        return has_size(w->engine().working_photo());
    }
}

QRectF scene_image::boundingRect() const
{
    const view_host* w = owner;
    if (!w)
        return QRectF(0, 0, 1, 1);
    switch (w->engine().view_mode) {
    case 2:
        if (w->engine().background_work)
            return QRectF(0, 0, w->engine().background_work.width(), w->engine().background_work.height());
        // The placeholder is centred on the origin, while images have their top left corner there.
        return QRectF(-80, -40, 160, 80);
    case 3:
        if (w->engine().background_work && w->main_view_background_type() == 3)
            return QRectF(0, 0, w->engine().background_work.width(), w->engine().background_work.height());
        return photo_rect(*w);
    case 4:
        if (has_size(w->engine().view_image))
            return QRectF(0, 0, w->engine().view_image.width(), w->engine().view_image.height());
        return QRectF(0, 0, 1, 1);
    default:
        return photo_rect(*w);
    }
}

void scene_image::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    view_host* w = owner;
    if (!w)
        return;
    const view_members& views = w->views();
    painter->setRenderHint(QPainter::Antialiasing, true);
    kiv_graphics_view* main = views.main_view;

    // Keep the navigation view's frame in step with zooming and scrolling.
    static QTransform last_main_transform;
    // The navigation view is asked to repaint only when the main view's transform differs from the
    // one at the last paint. The remembered value is static, so all items of this class share it.
    if (main) {
        const QTransform now = main->viewportTransform();
        if (now != last_main_transform && views.navigation_view)
            views.navigation_view->viewport()->update();
        last_main_transform = now;
    }

    // Qt passes the viewport as the widget, and its parent is the view. The widget may be null,
    // and then no overlays are drawn.
    const bool in_main = main && widget && widget->parent() == main;
    const bool external = scene() && views.external_item && scene() == views.external_item->scene();
    const double s = main ? main->transform().m11() : 1.0;
    const QImage& view = shown(w->engine().preview, w->engine().external_image, external);
    const QImage& background = shown(w->engine().background_view, w->engine().external_background, external);

    switch (w->engine().view_mode) {
    case 0:
    case 1:
        draw_whole(painter, view);
        if (in_main)
            draw_overlays(painter, *w, s, w->engine().view_mode);
        break;
    case 2:
        if (background.isNull()) {
            if (in_main) {
                // The placeholder is shown at zoom 1: both scale factors are set to 1 and the rest
                // of the transform is kept. Setting it calls for another paint, which finds
                // nothing to change and leaves it alone.
                QTransform t = main->transform();
                t.setMatrix(1, t.m12(), t.m13(), t.m21(), 1, t.m23(), t.m31(), t.m32(), t.m33());
                if (t != main->transform())
                    main->setTransform(t);
                if (views.zoom_readout_hook)
                    views.zoom_readout_hook();
            }
            draw_placeholder(painter);
        } else {
            draw_whole(painter, background);
        }
        break;
    case 3:
        // Here the scene is measured in background pixels and the photo is fitted into it. The
        // crop frame and subject points are in photo pixels and would land in the wrong place, so
        // this branch leaves before the overlays.
        if (w->main_view_background_type() == 3 && !background.isNull()) {
            const int bw = background.width(), bh = background.height();
            painter->drawImage(QRectF(0, 0, bw, bh), background, QRectF(0, 0, bw, bh));
            if (has_size(view))
                painter->drawImage(QRectF(0, 0, bw, bh), view,
                                   photo_placement_source(view.width(), view.height(), bw, bh, photo_scale,
                                                          painted_shift));
            break;
        }
        draw_whole(painter, view);
        if (in_main)
            draw_overlays(painter, *w, s, 3);
        break;
    case 4:
        draw_whole(painter, w->engine().view_image);
        break;
    default:
        break;
    }
}
