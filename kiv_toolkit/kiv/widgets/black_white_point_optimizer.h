#pragma once
// The mask panel's tone-curve widget: the key-colour histogram of the photo, a
// grey gradient bar and three knots for the black, white and midrange points
// that the key mask reads. Values are fractions of the track.
#include "kiv/widgets/black_white_point_optimizer_knot.h"
#include "kiv/widgets/color_histogram.h"
#include <QGraphicsView>
#include <QImage>
#include <functional>
#include <vector>

class QGraphicsScene;

namespace kiv {

class black_white_point_optimizer : public QGraphicsView {
public:
    // with_midrange adds the midrange knot under the gradient bar.
    explicit black_white_point_optimizer(bool with_midrange);
    ~black_white_point_optimizer() override;

    float value_white = 1.0f;
    float value_black = 0.0f;
    // From the knots' notified positions: the user's own setting beside an automatic one.
    float value_white_manual = 1.0f;
    float value_black_manual = 0.0f;
    // 0 at the black knot, 1 at the white knot.
    float value_midrange = 0.5f;

    // The knot with the larger x is the white knot (the second one on a tie).
    std::vector<black_white_point_optimizer_knot*> knots;
    black_white_point_optimizer_midrange* midrange = nullptr;
    color_histogram histogram;
    int margin = 13;
    QImage background;

    void set_value_white(float v);
    void set_value_black(float v);
    void set_value_white_manual(float v);
    void set_value_black_manual(float v);
    void set_value_midrange(float v);
    void update_value_midrange_by_value();
    void update_value_midrange_by_pos();
    void reset_knots();

    void set_change_notifier(const std::function<void()>& f);
    void set_change_finished_notifier(const std::function<void()>& f);
    void set_change_notifier_midrange(const std::function<void()>& f);
    // Take the notifiers off the knots (kept aside) and put them back, around
    // programmatic moves that should not call back.
    void disable_notifier();
    void enable_notifier();

    // Asked when a knot posts the notification of its move; what it returns
    // is asked when the notification comes due, and the notification is
    // dropped unless that says yes (the owner drops a move made on a photo
    // that has been replaced meanwhile). Empty: every notification comes.
    std::function<std::function<bool()>()> notification_guard;
    // Posts a knot's notification 1 ms on, tied to the widget so that
    // nothing runs once it is gone.
    void post_notification(std::function<void()> notify);

    // Track geometry: a knot at x stands for max(x - track_start, 0) / track_length().
    static constexpr int track_start = 10;
    double track_length() const { return width() - 23; }
    // The midrange knot's length and origin.
    double midrange_length() const { return width() - 1 - margin - 8; }
    static constexpr double midrange_origin = 9.0;

    black_white_point_optimizer_knot* right_knot() const;
    black_white_point_optimizer_knot* left_knot() const;
    // Keeps the midrange knot at its relative place after a black or white knot moved.
    void replace_midrange();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void values_from_positions();
    // Moves the midrange knot to where value_midrange puts it; the caller switches notifiers off.
    void place_midrange();

    QGraphicsScene* scene_ = nullptr;
    std::function<void()> saved_change_;
    std::function<void()> saved_change_finished_;
    std::function<void()> saved_midrange_;
};

// The short name the keying code uses.
using bw_point_optimizer = black_white_point_optimizer;

} // namespace kiv
