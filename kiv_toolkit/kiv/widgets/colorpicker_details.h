#pragma once
// State and logic of a colour pick, and the event filter that routes the
// captured input to it (used by kiv::colorpicker only).
#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;

namespace kiv {

class colorpicker;
class colorpicker_details;
class colorpicking_overlay;

class colorpicking_event_filter : public QObject {
public:
    explicit colorpicking_event_filter(colorpicker_details* details);
    bool eventFilter(QObject* watched, QEvent* event) override;

    colorpicker_details* details;
};

class colorpicker_details : public QObject {
public:
    colorpicker_details(colorpicker& picker, QWidget* widget);
    ~colorpicker_details() override;

    void start_pick(int size);
    // Samples at a global screen position.
    void update_pick(const QPoint& global);
    bool mouse_released(QMouseEvent* event);
    bool key_pressed(QKeyEvent* event);
    void stop_pick();
    // The pick square around p (window coordinates), kept inside the window.
    QPixmap get_widget_rect(QWidget* window, const QPoint& p);
    // Mean red, green and blue, opaque; invalid for an empty sample.
    QColor get_average_color(const QPixmap& sample);

    colorpicker& picker;
    QPointer<QWidget> widget;
    // The last sample; carries over from one pick to the next.
    QColor current_color;
    bool picking = false;
    colorpicking_event_filter* event_filter = nullptr;
    int pick_size = 1;
    bool overlay_enabled = false;
    QPointer<colorpicking_overlay> overlay;
    QPoint last_cursor_pos;

private:
    // The capturing widget's own mouse tracking, put back when the pick ends.
    bool tracking_before_ = false;
};

} // namespace kiv
