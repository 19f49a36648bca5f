#pragma once
// The toolkit's value slider: a QSlider holding a linear or logarithmic value,
// reporting through callback members, reset by a right click and painted from
// a sprite sheet of 121 frames (one per 1/120 of the range).
#include <QImage>
#include <QRect>
#include <QSlider>
#include <functional>

namespace kiv {

class fader : public QSlider {
    Q_OBJECT
public:
    // A logarithmic fader needs 0 < min < max; anything else throws
    // kiv::exception.
    fader(double min, double max, double default_value, bool logarithmic, const QString& image);
    fader(double min, double max, double default_value, bool logarithmic, const QString& image,
          const QString& image_disabled);

    // Moves the fader to v (a linear fader clamps it, a logarithmic one
    // ignores values outside its range); with notify the value hook hears v.
    void set_value(float v, bool notify);
    // The value at the current position.
    float value_float() const;

    QImage sprite;
    QImage sprite_disabled;
    double default_value;
    int last_reported;
    bool logarithmic;

    std::function<void(QPainter&, int&, int&)> pre_paint_hook;
    std::function<void(float)> value_changed_hook;
    std::function<void(float)> left_released_hook;
    std::function<void(float)> pressed_hook;
    std::function<void(float)> released_hook;
    std::function<void()> right_click_hook;

protected:
    // Where frame n lies on the sheet; an empty rectangle draws nothing.
    virtual QRect frame_source(int n) const;
    // Position changes reach value_changed_hook right after the change, never
    // from a paint; faders whose hook runs a heavy refresh queue the report,
    // so a drag reports once per turn of the event loop.
    bool queued_reports = false;
    // The frame index 0..120 of the current position.
    int frame_index() const;
    void report_change();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void position_changed();
    bool report_pending = false;
};

class fader_small : public fader {
    Q_OBJECT
public:
    fader_small(double min, double max, double default_value, bool logarithmic);
    QSize sizeHint() const override { return QSize(81, 12); }

protected:
    QRect frame_source(int n) const override;
};

class fader_medium : public fader {
    Q_OBJECT
public:
    fader_medium(double min, double max, double default_value, bool logarithmic);
    QSize sizeHint() const override { return QSize(185, 22); }

protected:
    QRect frame_source(int n) const override;
};

class fader_normal : public fader {
    Q_OBJECT
public:
    fader_normal(double min, double max, double default_value, bool logarithmic, bool centre_mark);
    QSize sizeHint() const override { return QSize(230, 22); }

protected:
    QRect frame_source(int n) const override;
};

class fader_normal_vertical : public fader {
    Q_OBJECT
public:
    fader_normal_vertical(double min, double max, double default_value, bool logarithmic, bool centre_mark);

protected:
    QRect frame_source(int n) const override;
};

// A vertical fader with optional texts above and below it.
class fader_normal_vertical_texts : public QWidget {
    Q_OBJECT
public:
    fader_normal_vertical_texts(double min, double max, double default_value, bool logarithmic, bool centre_mark,
                                const QString& top_text, const QString& bottom_text);

    fader_normal_vertical* fader;
};

// A painted fader: a rounded groove, a mark at the default and a round knob,
// with an optional value text above.
class fader_long_round : public kiv::fader {
    Q_OBJECT
public:
    fader_long_round(double min, double max, double default_value, bool logarithmic,
                     const QString& knob_image = ":/gui/fader/knob_round.png");

    QString format;   // "%1" stands for the shown value; empty: no text
    float display_low = 0, display_mid = 0, display_high = 0;
    int precision = 0;
    std::function<float(float)> display_hook;

    // The value as the text shows it.
    float displayed_value() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kiv
