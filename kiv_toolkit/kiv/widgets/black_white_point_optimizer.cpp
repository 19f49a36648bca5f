/*
 * Shows a histogram above a black-to-white gradient, with two movable knots for the black and
 * white points and an optional mid-range marker. The knots' positions are the source of truth:
 * setters move a knot, and the values are read back from the positions, again at each paint. A
 * second, manual pair of values follows each knot's notified_pos instead. The mid-range is kept as
 * a fraction of the way from black to white, so its marker has to be placed again when the knots
 * move. Moves made by the code are bracketed by disable_notifier and enable_notifier.
 */
#include "kiv/widgets/black_white_point_optimizer.h"
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kiv {

namespace {

float clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

} // namespace

black_white_point_optimizer::black_white_point_optimizer(bool with_midrange)
    : QGraphicsView(static_cast<QWidget*>(nullptr)), background(QStringLiteral(":/gui/background_histogram_b_w.png"))
{
    // The marker sits at y 107, below the 105 pixels the rest needs, hence the taller widget. The
    // scene has the widget's size, so item positions are widget pixels.
    setFixedSize(381, with_midrange ? 122 : 105);
    setStyleSheet(QStringLiteral("background-color:rgb(47,47,47);border-color:rgba(255,255,0,0);border-style:none;"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    scene_ = new QGraphicsScene(this);
    scene_->setSceneRect(0, 0, width(), height());
    setScene(scene_);

    // The scene owns the items once they are added; the vector and midrange only refer to them.
    for (int i = 0; i < 2; ++i) {
        knots.push_back(new black_white_point_optimizer_knot(this));
        scene_->addItem(knots.back());
    }
    if (with_midrange) {
        midrange = new black_white_point_optimizer_midrange(this, knots[0], knots[1]);
        scene_->addItem(midrange);
    }

    value_white_manual = 1.0f;
    right_knot()->notified_pos = QPointF(width() - 13, 0);
    value_black_manual = 0.0f;
    left_knot()->notified_pos = QPointF(track_start, 0);

    update();
    reset_knots();
}

black_white_point_optimizer::~black_white_point_optimizer()
{
    // The items may call back into the widget while the scene takes them down.
    disable_notifier();
    // disable_notifier returns early when the knots have no change notifier, which would leave the
    // marker's own in place.
    if (midrange)
        midrange->notifier = nullptr;
}

// Roles go by position, not index, so knots that cross trade roles. At equal x this gives knots[1]
// and left_knot gives knots[0], so the two never name the same knot.
black_white_point_optimizer_knot* black_white_point_optimizer::right_knot() const
{
    return knots[0]->x() > knots[1]->x() ? knots[0] : knots[1];
}

black_white_point_optimizer_knot* black_white_point_optimizer::left_knot() const
{
    return knots[0]->x() > knots[1]->x() ? knots[1] : knots[0];
}

void black_white_point_optimizer::values_from_positions()
{
    const double length = track_length();
    value_white = static_cast<float>(std::max(right_knot()->x() - track_start, 0.0) / length);
    value_black = static_cast<float>(std::max(left_knot()->x() - track_start, 0.0) / length);
    // The key mask's curve must never see equal points.
    if (value_white == value_black) {
        value_white += 0.0001f;
        value_black -= 0.0001f;
    }
}

// The value is read back from the knots, not stored from v. If the move carries this knot past the
// other, white comes from the other one afterwards.
void black_white_point_optimizer::set_value_white(float v)
{
    right_knot()->setPos(v * track_length() + track_start, 0);
    values_from_positions();
}

void black_white_point_optimizer::set_value_black(float v)
{
    left_knot()->setPos(v * track_length() + track_start, 0);
    values_from_positions();
}

// Does not move the knot. notified_pos must change along with the value, because the next paint
// works the value out from it again and would otherwise undo v.
void black_white_point_optimizer::set_value_white_manual(float v)
{
    value_white_manual = v;
    right_knot()->notified_pos = QPointF(v * track_length() + track_start, 0);
}

void black_white_point_optimizer::set_value_black_manual(float v)
{
    value_black_manual = v;
    left_knot()->notified_pos = QPointF(v * track_length() + track_start, 0);
}

// Only stores the fraction; clamping and moving the marker wait until it is next placed.
void black_white_point_optimizer::set_value_midrange(float v)
{
    value_midrange = v;
}

// Needs a marker, so callers check for one first. With black 0.2, white 0.8 and mid-range 0.5 the
// marker lands at 0.6 * 0.5 + 0.2 = 0.5 of its track.
void black_white_point_optimizer::place_midrange()
{
    value_midrange = clamp01(value_midrange);
    const double length = midrange_length();
    const double x = (static_cast<double>(value_white) - value_black) * length * value_midrange +
                     static_cast<double>(value_black) * length + midrange_origin;
    // The move itself is not the user's: its notification is held back.
    std::function<void()> held;
    std::swap(held, midrange->notifier);
    midrange->setPos(x, 107);
    std::swap(held, midrange->notifier);
    midrange->update();
}

void black_white_point_optimizer::update_value_midrange_by_value()
{
    if (!midrange)
        return;
    disable_notifier();
    place_midrange();
    enable_notifier();
}

// The inverse of place_midrange: with black 0.2 and white 0.8, a marker at 0.35 of the track gives
// 0.15 / 0.6 = 0.25. Placing it afterwards clamps the fraction, which brings a marker outside the
// knots back between them.
void black_white_point_optimizer::update_value_midrange_by_pos()
{
    if (!midrange)
        return;
    const double span = static_cast<double>(value_white) - value_black;
    if (span != 0.0) {
        const double v = ((midrange->x() - midrange_origin) / midrange_length() - value_black) / span;
        value_midrange = static_cast<float>(v);
    }
    disable_notifier();
    place_midrange();
    enable_notifier();
}

// Delivers notify from the event loop instead of the current call. The guard is asked for its
// check now and the check runs when the timer fires, so a notification can lapse in between;
// without a guard it is always due. With this as context, destroying the widget drops it.
void black_white_point_optimizer::post_notification(std::function<void()> notify)
{
    std::function<bool()> still_due = notification_guard ? notification_guard() : std::function<bool()>();
    QTimer::singleShot(1, this, [notify = std::move(notify), still_due = std::move(still_due)] {
        if (!still_due || still_due())
            notify();
    });
}

void black_white_point_optimizer::replace_midrange()
{
    // The knots may have moved since the last paint: place by where they are now.
    values_from_positions();
    update_value_midrange_by_value();
}

// Places by index, so knots[0] is the left one again even if the two had crossed.
void black_white_point_optimizer::reset_knots()
{
    disable_notifier();
    knots[0]->setPos(9, 0);
    knots[1]->setPos(width() - 13, 0);
    if (midrange)
        place_midrange();
    enable_notifier();
}

// Both knots get the function since either may be the black or the white one. Call it outside a
// disable and enable pair, as enable_notifier puts the saved functions back over it.
void black_white_point_optimizer::set_change_notifier(const std::function<void()>& f)
{
    for (black_white_point_optimizer_knot* k : knots)
        k->change_notifier = f;
}

void black_white_point_optimizer::set_change_finished_notifier(const std::function<void()>& f)
{
    for (black_white_point_optimizer_knot* k : knots)
        k->change_finished_notifier = f;
}

void black_white_point_optimizer::set_change_notifier_midrange(const std::function<void()>& f)
{
    if (midrange)
        midrange->notifier = f;
}

// An empty change notifier on the first knot means already disabled or never set. Returning then
// keeps a second call from overwriting the saved functions with empty ones. Calls are not counted:
// one enable_notifier ends any number of disables.
void black_white_point_optimizer::disable_notifier()
{
    if (!knots[0]->change_notifier)
        return;
    saved_change_ = knots[0]->change_notifier;
    saved_change_finished_ = knots[0]->change_finished_notifier;
    saved_midrange_ = midrange ? midrange->notifier : std::function<void()>();
    for (black_white_point_optimizer_knot* k : knots) {
        k->change_notifier = nullptr;
        k->change_finished_notifier = nullptr;
    }
    if (midrange)
        midrange->notifier = nullptr;
}

void black_white_point_optimizer::enable_notifier()
{
    if (!saved_change_)
        return;
    for (black_white_point_optimizer_knot* k : knots) {
        k->change_notifier = saved_change_;
        k->change_finished_notifier = saved_change_finished_;
    }
    if (midrange)
        midrange->notifier = saved_midrange_;
}

// Draws the backdrop on the viewport, then lets the view draw the knots and marker over it. The
// inner block ends the painter first, because a device takes only one active painter at a time.
void black_white_point_optimizer::paintEvent(QPaintEvent* event)
{
    const int w = width();
    {
        QPainter p(viewport());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(47, 47, 47));
        p.drawRect(QRectF(QPointF(-1, -1), QPointF(w - 1, 119)));

        values_from_positions();
        {
            // The user's own points: where the knots last were while notifications were on.
            const black_white_point_optimizer_knot* right = right_knot();
            const black_white_point_optimizer_knot* left = left_knot();
            const double length = track_length();
            value_white_manual = static_cast<float>(std::max(right->notified_pos.x() - track_start, 0.0) / length);
            value_black_manual = static_cast<float>(std::max(left->notified_pos.x() - track_start, 0.0) / length);
            if (value_white_manual == value_black_manual) {
                value_white_manual += 0.0001f;
                value_black_manual -= 0.0001f;
            }
        }

        p.drawImage(QPointF(8, 15), background);

        const std::vector<float>& bins = histogram.bins;
        // An empty or all-zero histogram draws no curve, which also keeps the division by the bin
        // count away from zero.
        if (std::any_of(bins.begin(), bins.end(), [](float b) { return b > 0.0f; })) {
            QPolygonF polygon;
            polygon << QPointF(10, 94);
            const float n = static_cast<float>(bins.size());
            for (size_t i = 0; i < bins.size(); ++i) {
                const float x = static_cast<float>(i) / n * static_cast<float>(w - 22) + 10.0f;
                // The logarithm lifts small bins: 0 gives y 94, the base line, 1 gives y 20, the
                // top, and 0.1 gives about 73 where a linear scale would give 86.6.
                const float y = (1.0f - std::log10(9.0f * bins[i] + 1.0f)) * 74.0f + 20.0f;
                polygon << QPointF(x, y);
            }
            polygon << QPointF(w - 13, 94);
            // The pen is fully transparent, so only the half-transparent fill shows.
            QPen pen(QColor(255, 255, 255, 0));
            pen.setWidthF(1.5);
            p.setPen(pen);
            p.setBrush(QColor(202, 206, 202, 128));
            p.drawPolygon(polygon);
        }

        // The gradient spans just the stretch between the two points; pad spread keeps it solid
        // black to the left and solid white to the right.
        QLinearGradient gradient(value_black * (w - 19) + 8, 0, value_white * (w - 19) + 8, 0);
        gradient.setSpread(QGradient::PadSpread);
        gradient.setColorAt(0, QColor(0, 0, 0));
        // Kept off 0 and 1 because a second colour at the same stop would replace the black or
        // white end.
        gradient.setColorAt(std::min(std::max(value_midrange, 0.0001f), 0.9999f), QColor(128, 128, 128));
        gradient.setColorAt(1, QColor(255, 255, 255));
        p.setPen(QPen(QColor(23, 23, 23), 1));
        p.setBrush(gradient);
        p.drawRect(QRectF(QPointF(9, 96), QPointF(w - 13, 105)));
        p.setBrush(Qt::NoBrush);
        // At width 381 this outline runs from 8 to 369 around the one from 9 to 368, which doubles
        // the line at both ends.
        p.drawRect(QRectF(QPointF(8, 96), QPointF(w - 12, 105)));
        p.drawRect(QRectF(QPointF(9, 96), QPointF(w - 13, 105)));
    }
    QGraphicsView::paintEvent(event);
}

} // namespace kiv
