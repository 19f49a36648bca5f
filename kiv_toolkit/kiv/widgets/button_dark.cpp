/*
 * Builds dark-themed buttons from two layers: a style sheet for the frame and text, and tinted
 * icons painted over it. Setters store their value and have update_stylesheet() assemble the whole
 * sheet anew from templates, which the flat and round variants replace in their constructors. Icon
 * setters load a file into normal, highlight and disabled images and install a paint function that
 * chooses among them at each paint. The mouse handlers add buttons that stay checked while held
 * and buttons of an exclusive group that can be unchecked.
 */
#include "kiv/widgets/button_dark.h"

#include "kiv/base/assertion.h"
#include "kiv/widgets/paint_guard.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kiv {

// Read only while a button is constructed, so a change affects buttons made afterwards.
bool button_dark::enable_padding = true;

namespace {

const char* const tooltip_rule =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";

// The colour words are laid out as 0xAARRGGBB: 0xFF818885 gives red 129, green 136, blue 133 and
// alpha 255.
int red(pixel_argb c) { return (c >> 16) & 0xff; }
int green(pixel_argb c) { return (c >> 8) & 0xff; }
int blue(pixel_argb c) { return c & 0xff; }
int alpha(pixel_argb c) { return (c >> 24) & 0xff; }

// The icon's pixels as 32-bit words (bytes blue, green, red, alpha).
pixel_argb* words(QImage& img) { return reinterpret_cast<pixel_argb*>(img.bits()); }
// Rows of 32-bit pixels have no padding, so the loops can treat the image as one run of words.
size_t word_count(const QImage& img) { return size_t(img.bytesPerLine() / 4) * size_t(img.height()); }

} // namespace

void button_dark::img_highlighter::update()
{
    if (path.isEmpty())
        return;
    // Each image is read afresh from the file because create_images() overwrites pixels in place.
    // Calling update() again therefore starts from the original colours and not from tinted ones.
    auto load = [this] { return std::make_unique<QImage>(QImage(path).convertToFormat(QImage::Format_ARGB32)); };
    img_normal = load();
    img_highlight = load();
    img_disabled = load();
    icon_width = img_normal->width();
    create_images();
}

void button_dark::img_highlighter::create_images()
{
    // An unreadable file leaves null images, which the paint function skips.
    if (img_normal->isNull())
        return;
    const size_t n = word_count(*img_normal);
    pixel_argb* normal = words(*img_normal);
    pixel_argb* high = words(*img_highlight);
    pixel_argb* disabled = words(*img_disabled);
    if (!multicolor) {
        const pixel_argb rgb_normal = color_normal & 0x00FFFFFFu;
        const pixel_argb rgb_high = color_highlight & 0x00FFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            // Single-colour mode uses the file only as a stencil: alpha is kept and the colour is
            // replaced entirely.
            const pixel_argb a = normal[i] & 0xFF000000u;
            normal[i] = a | rgb_normal;
            high[i] = a | rgb_high;
            // Halves the opacity, 255 becoming 127. The mask removes the alpha bit that the shift
            // pushes into the red byte.
            disabled[i] = ((a >> 1) & 0xFF000000u) | rgb_normal;
        }
        return;
    }
    // The icon's colour nearest to the normal colour; the highlight shifts
    // every colour by the distance from it to the highlight colour.
    pixel_argb match = 0;
    // 765 is 3 times 255, the largest possible distance. Alpha is not considered, so transparent
    // pixels can match too, and an exact match ends the search.
    int best = 765;
    for (size_t i = 0; i < n && best > 0; ++i) {
        const pixel_argb p = normal[i];
        const int d = std::abs(red(p) - red(color_normal)) + std::abs(green(p) - green(color_normal)) +
                      std::abs(blue(p) - blue(color_normal));
        if (d < best) {
            best = d;
            match = p;
        }
    }
    // If the icon contains the normal colour 0x818885 and the highlight is 0xF0F0F0, the shifts
    // are 111, 104 and 107. Applied to every pixel, they keep the differences between the icon's
    // colours until a channel reaches its limit.
    const int dr = red(color_highlight) - red(match);
    const int dg = green(color_highlight) - green(match);
    const int db = blue(color_highlight) - blue(match);
    // Without the limit a channel above 255 would spill into the neighbouring byte when the word
    // is put together.
    auto clamp = [](int v) { return pixel_argb(std::min(255, std::max(0, v))); };
    for (size_t i = 0; i < n; ++i) {
        const pixel_argb p = high[i];
        high[i] = (p & 0xFF000000u) | clamp(red(p) + dr) << 16 | clamp(green(p) + dg) << 8 | clamp(blue(p) + db);
        const pixel_argb q = disabled[i];
        disabled[i] = ((q >> 1) & 0xFF000000u) | (q & 0x00FFFFFFu);
    }
}

std::function<void(QPainter&, QPushButton*)> button_dark::img_highlighter::get_custom_paint_ex(int x, int y) const
{
    // The function keeps a pointer to this set, not a copy. The set must stay in place as long as
    // the function is in use, and images loaded later appear without a new function.
    const img_highlighter* set = this;
    return [set, x, y](QPainter& painter, QPushButton* target) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        KIV_ASSERT(qobject_cast<QPushButton*>(target) != nullptr);
        // Null for a push button of another class, which then gets the unscaled icon and no
        // checked highlight or frame.
        const auto* dark = qobject_cast<button_dark*>(target);
        const bool checked_on = target->isCheckable() && target->isChecked();
        const QImage* img = nullptr;
        // Disabled is tested first, so it wins over hovering and being checked.
        if (!target->isEnabled())
            img = set->img_disabled.get();
        else if (target->underMouse() || (dark && dark->checked_highlight && checked_on))
            img = set->img_highlight.get();
        else
            img = set->img_normal.get();
        const int w = target->width();
        const int h = target->height();
        if (img && !img->isNull()) {
            if (!dark || !dark->icon_scaled) {
                // A coordinate of -1 centres the icon on that axis; each axis is decided on its
                // own.
                const int left = x == -1 ? (w - img->width()) / 2 : x;
                const int top = y == -1 ? (h - img->height()) / 2 : y;
                painter.drawImage(QPoint(left, top), *img);
            } else if (w > 0 && h > 0) {
                const int s = dark->icon_scaled_width;
                if (s < 1) {
                    painter.drawImage(QRect(0, 0, w, h), *img);
                } else {
                    // The height follows the button's proportions, not the image's. A 40 by 20
                    // button with a scaled width of 30 gets a 30 by 15 icon at (5,3). The size
                    // test above keeps the division from meeting a zero width.
                    const int scaled_h = int(std::lround(float(h) * float(s) / float(w)));
                    painter.drawImage(QRect(w / 2 - s / 2, h / 2 - scaled_h / 2, s, scaled_h), *img);
                }
            }
        }
        if (dark && dark->checked_frame && checked_on) {
            painter.setPen(QPen(QColor(129, 136, 133), 2, Qt::SolidLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(0, 0, w, h));
        }
    };
}

button_dark::button_dark(QWidget* parent) : button_dark(QString(), parent) {}

button_dark::button_dark(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // The first rule is left open here so that the optional padding can be added before the brace
    // that closes it.
    style_base = QStringLiteral(
        "QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;"
        "border-image:url(:/gui/button/%1_normal.png) 3 stretch;text-align:%2;%3;background:transparent;");
    if (enable_padding)
        style_base += QStringLiteral("padding: 0.25em 1em;");
    style_base += QStringLiteral("}QPushButton::hover{color:#f0f0f0;}") + tooltip_rule;
    style_disabled = QStringLiteral("QPushButton::disabled{color:rgba(129,136,133,50%);}");
    style_disabled_colored = QStringLiteral("QPushButton::disabled{color:rgba(%1,%2,%3,50%);}");
    style_checked = QStringLiteral(
        "QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 stretch;}");
    style_pressed = QStringLiteral(
        "QPushButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/%1_pressed.png) 3 stretch;}");
    style_padding = QStringLiteral("padding-left: %1px; padding-right: %1px;");
    update_stylesheet();
    setFocusPolicy(Qt::NoFocus);
}

void button_dark::set_type(const QString& type_word)
{
    // The word becomes part of the image names: "blank" selects blank_normal.png, and
    // blank_pressed.png for the checked and pressed rules.
    type = type_word;
    update_stylesheet();
}

void button_dark::set_text_align(const QString& align)
{
    text_align = align;
    update_stylesheet();
}

void button_dark::set_extra_padding(int pixels)
{
    extra_padding = pixels;
    update_stylesheet();
}

void button_dark::set_text_color(const pixel_argb& color)
{
    text_color = color;
    use_text_color = true;
    update_stylesheet();
}

void button_dark::reset_text_color()
{
    // The colour itself is kept; only its use is switched off.
    use_text_color = false;
    update_stylesheet();
}

void button_dark::set_style(bool frame, bool border, bool highlight, bool pressed)
{
    checked_frame = frame;
    checked_border = border;
    checked_highlight = highlight;
    pressed_border = pressed;
    update_stylesheet();
}

void button_dark::update_stylesheet()
{
    // Starts from the template every time, so switching an option off leaves no trace. The pressed
    // rule follows the checked one, and between equally specific rules the later wins, so a
    // checked button being pressed takes the pressed rule.
    QString s = style_base;
    if (checked_border)
        s += style_checked;
    if (pressed_border)
        s += style_pressed;
    // These replacements must come before the coloured disabled rule is appended. Its %1, %2 and
    // %3 stand for red, green and blue and would otherwise receive the type and alignment.
    s.replace(QLatin1String("%1"), type);
    s.replace(QLatin1String("%2"), text_align);
    QString extra;
    if (extra_padding != 0)
        extra += QString(style_padding).replace(QLatin1String("%1"), QString::number(extra_padding));
    if (use_text_color) {
        // This lands behind the template's own colour within the same rule and so overrides it.
        extra += QStringLiteral("color:rgba(%1,%2,%3,%4);")
                     .arg(red(text_color)).arg(green(text_color)).arg(blue(text_color)).arg(alpha(text_color));
        s += QString(style_disabled_colored).arg(red(text_color)).arg(green(text_color)).arg(blue(text_color));
    } else {
        s += style_disabled;
    }
    s.replace(QLatin1String("%3"), extra);
    setStyleSheet(s);
}

void button_dark::load_icon(img_highlighter& set, const QString& path, const pixel_argb& highlight,
                            const pixel_argb& normal)
{
    // The colours must be in place before update(), which tints the images with them.
    set.color_highlight = highlight;
    set.color_normal = normal;
    // A missing file is only logged. Loading goes on, leaves null images and sets icon_width to 0.
    if (!QFile::exists(path))
        qDebug() << "Can't open icon" << path;
    set.path = path;
    set.update();
}

void button_dark::set_icon(const QString& path, int x, int y, const pixel_argb& highlight, const pixel_argb& normal)
{
    load_icon(icon_normal, path, highlight, normal);
    // Replaces whatever paint function was installed, so a checked or pressed icon has to be set
    // after the normal one. Of those two, the one set last is in effect.
    custom_paint_ex = icon_normal.get_custom_paint_ex(x, y);
    update();
}

void button_dark::set_multicolor_icon(const QString& path, int x, int y, const pixel_argb& highlight,
                                      const pixel_argb& normal)
{
    // Must precede the loading, which reads the flag. It stays on, so a later plain set_icon() on
    // this button shifts colours as well.
    icon_normal.multicolor = true;
    set_icon(path, x, y, highlight, normal);
}

void button_dark::set_checked_icon(const QString& path, int x, int y, const pixel_argb& highlight,
                                   const pixel_argb& normal)
{
    load_icon(icon_checked, path, highlight, normal);
    checked_border = false;
    auto when_checked = icon_checked.get_custom_paint_ex(x, y);
    // The normal icon is drawn at this call's x and y too, not at those given to set_icon().
    auto otherwise = icon_normal.get_custom_paint_ex(x, y);
    custom_paint_ex = [when_checked, otherwise](QPainter& painter, QPushButton* target) {
        (target && target->isChecked() ? when_checked : otherwise)(painter, target);
    };
    update();
}

void button_dark::set_multicolor_checked_icon(const QString& path, int x, int y, const pixel_argb& highlight,
                                              const pixel_argb& normal)
{
    icon_checked.multicolor = true;
    set_checked_icon(path, x, y, highlight, normal);
}

void button_dark::set_pressed_icon(const QString& path, int x, int y, const pixel_argb& highlight,
                                   const pixel_argb& normal)
{
    load_icon(icon_pressed, path, highlight, normal);
    // isDown() stays false for a hold-to-check press, which bypasses Qt's handling, so such a
    // press keeps the other icon.
    auto when_down = icon_pressed.get_custom_paint_ex(x, y);
    auto otherwise = icon_normal.get_custom_paint_ex(x, y);
    custom_paint_ex = [when_down, otherwise](QPainter& painter, QPushButton* target) {
        (target && target->isDown() ? when_down : otherwise)(painter, target);
    };
    update();
}

void button_dark::set_multicolor_pressed_icon(const QString& path, int x, int y, const pixel_argb& highlight,
                                              const pixel_argb& normal)
{
    icon_pressed.multicolor = true;
    set_pressed_icon(path, x, y, highlight, normal);
}

void button_dark::adjust_width_to_icon(int a, int b)
{
    // Call this after set_icon(), which determines icon_width. A 16 pixel icon with 4 and 4 gives
    // a width of 24.
    setFixedWidth(a + b + icon_normal.icon_width);
}

void button_dark::paintEvent(QPaintEvent* event)
{
    if (paint_base)
        QPushButton::paintEvent(event);
    if (!custom_paint_ex && !custom_paint)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint_guarded("button_dark::paintEvent", [&] {
        // Paint order is base face, icon, then custom_paint, so the owner's hook draws on top.
        if (custom_paint_ex)
            custom_paint_ex(painter, this);
        if (custom_paint)
            custom_paint(painter);
    });
}

void button_dark::mousePressEvent(QMouseEvent* event)
{
    // Kept until the release, so that slots run by a click can still ask which keys were held at
    // the press.
    last_modifiers = event->modifiers();
    if (isCheckable() && hold_to_check &&
        (event->button() == Qt::RightButton || event->button() == Qt::LeftButton)) {
        hold_press_ = true;
        // A left press checks the button only while held, since the left release unchecks it. A
        // right press toggles, and its release changes nothing, so the state stays until the next
        // press.
        setChecked(event->button() == Qt::RightButton ? !isChecked() : true);
        return;
    }
    QPushButton::mousePressEvent(event);
}

void button_dark::mouseReleaseEvent(QMouseEvent* event)
{
    QButtonGroup* owner = group();
    if (owner && owner->exclusive() && uncheck_in_group && owner->checkedButton() == this && isChecked()) {
        // Only a completed click unchecks; a release of another mouse button
        // or outside the button leaves the group as it is.
        const bool click = isDown() && event->button() == Qt::LeftButton && hitButton(event->pos());
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
        // around the release. The click that first checks a button does not come here, because
        // isChecked() is still false at its release.
        owner->setExclusive(false);
        QPushButton::mouseReleaseEvent(event);
        if (click)
            setChecked(false);
        owner->setExclusive(true);
        // Here the hook runs after Qt's handling and sees the final state, whereas on the ordinary
        // path below it runs before.
        if (custom_release)
            custom_release(event);
        return;
    }
    const bool held = hold_press_;
    // Cleared before the hook and the slots run, so that nothing they trigger finds a stale press.
    hold_press_ = false;
    if (isCheckable() && isChecked() && hold_to_check && event->button() == Qt::LeftButton)
        setChecked(false);
    if (custom_release)
        custom_release(event);
    QPushButton::mouseReleaseEvent(event);
    // A hold-to-check press bypassed Qt's press handling, so Qt sees no click
    // at the release; owners still learn about the change through clicked.
    if (held)
        emit clicked(isChecked());
    last_modifiers = Qt::NoModifier;
}

void button_dark::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts whatever is dragged in, since Qt sends the drop only after an accepted enter.
    // Choosing what to use is left to custom_drop.
    event->acceptProposedAction();
}

void button_dark::dropEvent(QDropEvent* event)
{
    if (custom_drop)
        custom_drop(event);
    else
        QWidget::dropEvent(event);
}

button_dark_flat::button_dark_flat(const QString& text, QWidget* parent) : button_dark(text, parent)
{
    // This template has no placeholders, so type, alignment, extra padding and the normal text
    // colour do not show on a flat button. A colour from set_text_color() still reaches the
    // disabled rule.
    style_base = QStringLiteral(
        "QPushButton{color:rgb(146,152,148);border-style:none;border-width:3px;"
        "border-image:url(:/gui/button/blank_normal.png) 3 stretch;font-size:12px;}"
        "QPushButton::hover{color:#d0d0d0;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);"
        "color:rgb(228,228,228);font-size:10px;}");
    style_checked = QStringLiteral("QPushButton::checked      {color:rgb(228,228,228);}"
                                   "QPushButton::checked:hover{color:rgb(255,255,255);}");
    style_pressed = QStringLiteral("QPushButton::checked      {color:rgb(228,228,228);}");
    setContentsMargins(0, 0, 0, 0);
    // Built at once, so a flat button never shows the dark face.
    update_stylesheet();
}

button_dark_round::button_dark_round(const QString& text, QWidget* parent) : button_dark_flat(text, parent)
{
    // The frame is drawn with border and background colours instead of an image. The hover rule
    // follows the checked one and is equally specific, so hovering wins where both apply.
    style_base = QStringLiteral(
        "QPushButton{color:rgb(146,152,148);border:1px solid rgb(75,75,75);background-color:rgb(68,68,68);"
        "border-radius:5px;font-size:12px;}"
        "QPushButton::checked{color:#d0d0d0;border:1px solid rgb(120,120,120);background-color:rgb(113,113,113);}"
        "QPushButton::hover{color:#d0d0d0;border:1px solid rgb(120,120,120);background-color:rgb(133,133,133);}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);"
        "color:rgb(228,228,228);font-size:10px;}");
    // The base constructors have already applied their own sheets, so the new template needs
    // another build to show.
    update_stylesheet();
}

button_dark* make_button_with_icon(const QString& path)
{
    // The button has no parent, so the caller must give it one or delete it.
    auto* b = new button_dark(nullptr);
    // An empty path gives a plain button. Otherwise the icon is centred: 16 by 16 pixels sit at
    // (3,3) in the 23 by 22 button.
    if (!path.isEmpty())
        b->set_icon(path, -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    b->setFixedSize(23, 22);
    return b;
}

} // namespace kiv
