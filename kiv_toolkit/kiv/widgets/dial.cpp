#include "kiv/widgets/dial.h"
#include "kiv/base/exception.h"
#include "kiv/widgets/cut_release.h"
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Value in thousandths, rounded: 0.7 stays 700 and reads back as 0.7.
int thousandths(double v)
{
    const double t = std::round(v * 1000.0);
    if (!(t > double(INT_MIN)))
        return INT_MIN;
    if (!(t < double(INT_MAX)))
        return INT_MAX;
    return int(t);
}

} // namespace

kiv_dial::kiv_dial(double min, double max, double default_v)
    : kiv_dial(min, max, default_v, float(min), float(max))
{
}

kiv_dial::kiv_dial(double min, double max, double default_v, float low, float high)
    : QDial(), sprite(":/gui/poti/gui.png"), default_value(float(default_v)), limit_low(low), limit_high(high)
{
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(default_v))
        throw kiv::exception("ERROR: a dial needs finite limits and default.");
    setRange(thousandths(min), thousandths(max));
    setFixedSize(44, 46);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::valueChanged, this, &kiv_dial::position_changed);
    setValue_float(default_value);
    setStyleSheet("QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
}

QString kiv_dial::formatted(float v) const
{
    int places = decimals;
    if (places <= 0)
        places = std::fabs(v) < 10 ? 2 : std::fabs(v) < 100 ? 1 : 0;
    return QString::number(double(v), 'f', places);
}

void kiv_dial::setValue_float(float v)
{
    if (!std::isfinite(v))
        return;
    QString text;
    if (line_edit)
        text = line_edit->format.contains("%1") ? line_edit->format.arg(formatted(v)) : formatted(v);
    if (v != last_value && limit_low <= v && v <= limit_high) {
        setting = true;
        setValue(thousandths(v)); // the dial clamps it to its range
        setting = false;
        current_value = v;
        if (line_edit)
            line_edit->setText(text);
        if (value_changed_hook)
            value_changed_hook(v);
        last_value = v;
    } else if (line_edit && line_edit->text() != text) {
        line_edit->setText(text);
    }
}

void kiv_dial::set_line_edit(kiv_dial_text* field)
{
    line_edit = field;
    setValue_float(default_value);
}

void kiv_dial::position_changed(int position)
{
    // A turn of the knob sets the value right away rather than at the next
    // paint, so the hook (often a refresh) never runs while painting. Our own
    // moves do not come back here; a value beyond the dial's range stays.
    if (setting)
        return;
    setValue_float(float(position) / 1000.0f);
}

int kiv_dial::frame_index() const
{
    const float low = float(minimum()) / 1000.0f;
    const float high = float(maximum()) / 1000.0f;
    if (!(high > low))
        return 0;
    const int n = int((float(value()) / 1000.0f - low) / (high - low) * 60);
    return std::clamp(n, 0, 60);
}

void kiv_dial::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int dx = 0, dy = 0;
    if (pre_paint_hook)
        pre_paint_hook(painter, dx, dy);
    // The last frame's cut reaches past the sheet's end; stay on the sheet.
    const QRect source = QRect(13, 69 * frame_index() + 12, 56, 59).intersected(sprite.rect());
    if (!source.isEmpty())
        painter.drawImage(QPoint(dx, dy), sprite, source);
}

void kiv_dial::mouseReleaseEvent(QMouseEvent* event)
{
    // A cut press ends where the dial stands: the dial's own release would
    // turn it to the pointer.
    if (kiv::is_cut_release(*event)) {
        event->accept();
        setSliderDown(false);
        return;
    }
    if (event->button() == Qt::RightButton)
        setValue_float(default_value);
    // The dial's own handling ends a drag (slider down off, one sliderReleased).
    QDial::mouseReleaseEvent(event);
}

void kiv_dial::mouseMoveEvent(QMouseEvent* event)
{
    QDial::mouseMoveEvent(event);
}

void kiv_dial::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

kiv_dial_text::kiv_dial_text(double, double, QString text_format) : kiv::lineedit(nullptr), format(std::move(text_format))
{
    connect(this, &QLineEdit::textEdited, this, &kiv_dial_text::text_changed);
    // Decimals as the field shows them, with '.' or ',' as the mark; the
    // range is the dial's business (a value outside it is shown, not taken).
    setValidator(new QRegularExpressionValidator(QRegularExpression(R"(-?\d*([.,]\d*)?)"), this));
}

void kiv_dial_text::text_changed(QString s)
{
    QString cleaned;
    for (const QChar c : s)
        if (c.isDigit() || c == ',' || c == '-' || c == '.')
            cleaned += c;
    if (cleaned != s) {
        const int cursor = cursorPosition();
        setText(cleaned);
        setCursorPosition(std::min(cursor, cleaned.size()));
    }
    cleaned.replace(',', '.');
    bool ok = false;
    const double v = QLocale::c().toDouble(cleaned, &ok);
    if (!dial || hasFocus())
        return;
    dial->setValue_float(ok ? float(v) : dial->default_value);
}

void kiv_dial_text::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        clearFocus();
    kiv::lineedit::keyReleaseEvent(event);
}

void kiv_dial_text::focusOutEvent(QFocusEvent* event)
{
    kiv::lineedit::focusOutEvent(event);
    text_changed(text());
}
