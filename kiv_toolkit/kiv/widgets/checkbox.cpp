/*
 * Styles check boxes and radio buttons through style sheets built from text, with one rule per
 * indicator state. The check box picks its indicator rules from the images or colour it is given,
 * and its constructor asks for the built-in images. The flat variant keeps that sheet but paints
 * its own image over the indicator after the normal painting. The radio button has one fixed set
 * of images and a variable spacing.
 */
#include "kiv/widgets/checkbox.h"

#include <QPainter>

namespace kiv {

namespace {
// A tooltip takes on the style sheet of its widget, so each sheet here ends its general part or
// itself with a rule that gives tooltips their own look.
const char* const tooltip_rule =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";
} // namespace

checkbox::checkbox(const QString& text, QWidget* parent, bool checked) : QCheckBox(text, parent)
{
    init(4, QColor(0, 0, 0, 0), QString(), QString(), QColor(198, 213, 210));
    setChecked(checked);
}

// Builds the complete sheet anew, so it can be called again to change the look. Two images win
// over a checked image alone, and that wins over the colour; an unchecked image without a checked
// one is ignored. The alpha of the text colour is not used.
void checkbox::init(int spacing, const QColor& indicator, const QString& checked_image,
                    const QString& unchecked_image, const QColor& text_color)
{
    QString s = QStringLiteral("QCheckBox{spacing:%1px;color:rgb(%2,%3,%4);margin: 2px 0px 2px 2px;}")
                    .arg(spacing).arg(text_color.red()).arg(text_color.green()).arg(text_color.blue()) +
                tooltip_rule;
    QString rules;
    if (!checked_image.isEmpty() && !unchecked_image.isEmpty()) {
        // Both states take up the same space, 14 + 2 * 1 = 16 and 10 + 2 * 3 = 16 pixels, so the
        // text does not move when the box is checked.
        rules = QStringLiteral(
            "QCheckBox::indicator:enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
            "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
            "QCheckBox::indicator:!enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
            "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}");
        rules.replace(QLatin1String("%2"), checked_image).replace(QLatin1String("%3"), unchecked_image);
    } else if (!checked_image.isEmpty()) {
        rules = QStringLiteral(
            "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
            "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
            "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
            "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}");
        // The path goes into both the enabled and the disabled rule, and replace fills in every
        // occurrence.
        rules.replace(QLatin1String("%2"), checked_image);
    } else if (indicator == QColor(0, 0, 0, 0)) {
        // Only transparent black selects the built-in images; another colour with zero alpha, such
        // as white, goes to the colour rules below.
        rules = QStringLiteral(
            "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
            "QCheckBox::indicator:enabled:checked{image:url(:/gui/checkbox/checked.png);}"
            "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
            "QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/disabled_checked.png);}");
    } else {
        // Both states share the fill colour, so the thick white frame alone marks a checked box,
        // and a disabled box looks like an enabled one.
        rules = QStringLiteral(
            "QCheckBox::indicator:unchecked{background-color:rgba(%2,%3,%4,%5);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
            "QCheckBox::indicator:checked{background-color:rgba(%2,%3,%4,%5);border:3px solid rgb(255,255,255);width:10px;height:10px;}");
        rules.replace(QLatin1String("%2"), QString::number(indicator.red()))
            .replace(QLatin1String("%3"), QString::number(indicator.green()))
            .replace(QLatin1String("%4"), QString::number(indicator.blue()))
            .replace(QLatin1String("%5"), QString::number(indicator.alpha()));
    }
    setStyleSheet(s + rules);
}

checkbox_flat::checkbox_flat(const QString& text, const QImage& checked_image, const QImage& unchecked_image,
                             const QImage& disabled_image, QWidget* parent)
    : checkbox(text, parent), img_checked(checked_image), img_unchecked(unchecked_image), img_disabled(disabled_image)
{
}

void checkbox_flat::paintEvent(QPaintEvent* event)
{
    checkbox::paintEvent(event);
    // Without a checked image there is no aspect to size the indicator by.
    if (img_checked.isNull() || img_checked.height() <= 0)
        return;
    // Disabled comes first, so a disabled box shows the same image whether checked or not. The
    // size below is taken from the checked image for all three, and an image of another shape is
    // stretched to it.
    const QImage& img = !isEnabled() ? img_disabled : isChecked() ? img_checked : img_unchecked;
    const double aspect = double(img_checked.width()) / img_checked.height();
    // The image is 14 pixels high and as wide as its shape asks: 40 x 20 has aspect 2 and becomes
    // 28 x 14. Above an aspect of about 714 the width stops at 9999 and the height shrinks
    // instead, to 9 for an aspect of 1000.
    int w = int(14 * aspect);
    int h = 14;
    if (aspect > 9999.0 / 14) {
        w = 9999;
        h = int(9999 / aspect);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, height() / 2 - h / 2, w, h), img);
}

radio::radio(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    spacing = 4;
    init();
}

// Reads spacing when called, so a later change to that field shows only after another call.
void radio::init()
{
    setStyleSheet(QStringLiteral(
                      "QRadioButton{spacing:%1px;}"
                      "QRadioButton::indicator:enabled:unchecked{image:url(:/gui/radio/unchecked.png);}"
                      "QRadioButton::indicator:enabled:checked{image:url(:/gui/radio/checked.png);}"
                      "QRadioButton::indicator:!enabled:unchecked{image:url(:/gui/radio/disabled_unchecked.png);}"
                      "QRadioButton::indicator:!enabled:checked{image:url(:/gui/radio/disabled_checked.png);}")
                      .arg(spacing) +
                  tooltip_rule);
}

} // namespace kiv
