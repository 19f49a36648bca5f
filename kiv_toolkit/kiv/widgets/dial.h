#pragma once
// The toolkit's knob: a QDial holding a float value (its position is the
// value in thousandths), painted from a 61-frame sprite sheet, with an
// optional text field that shows and edits the value.
#include "kiv/widgets/combobox.h"
#include <QDial>
#include <QImage>
#include <QPointer>
#include <functional>

class kiv_dial_text;

class kiv_dial : public QDial {
    Q_OBJECT
public:
    kiv_dial(double min, double max, double default_value);
    // The limits are the values setValue_float accepts; they may lie beyond
    // the dial's own range, which then rests at its end.
    kiv_dial(double min, double max, double default_value, float limit_low, float limit_high);

    void setValue_float(float v);
    void set_line_edit(kiv_dial_text* field);
    // v as the text field shows it: fixed notation, `decimals` places or,
    // with 0, as many as the size of v calls for.
    QString formatted(float v) const;

    QImage sprite;
    int decimals = 0;
    QPointer<kiv_dial_text> line_edit;
    float default_value;
    float last_value = -999.0f;
    float current_value = 0;
    float limit_low, limit_high;
    std::function<void(float)> value_changed_hook;
    std::function<void(QPainter&, int&, int&)> pre_paint_hook;

protected:
    // The frame index 0..60 of the current position.
    int frame_index() const;

    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void position_changed(int position);
    bool setting = false;
};

class kiv_dial_text : public kiv::lineedit {
    Q_OBJECT
public:
    kiv_dial_text(double min, double max, QString format);

    QPointer<kiv_dial> dial;
    QString format;

public slots:
    void text_changed(QString text);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
