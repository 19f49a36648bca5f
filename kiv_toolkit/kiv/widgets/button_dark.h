#pragma once
#include "kiv/image/pixel.h"

#include <QImage>
#include <QPushButton>
#include <functional>
#include <memory>

class QDropEvent;

namespace kiv {

// The standard dark button: nine-slice border images chosen by a type word
// ("dark", "header", "blank"), text alignment, padding, text colour, and icons
// re-tinted from one PNG for the normal, hover/checked and disabled states.
class button_dark : public QPushButton {
    Q_OBJECT
public:
    // One icon in three tints.
    struct img_highlighter {
        pixel_argb color_normal = 0xFF000000u;
        pixel_argb color_highlight = 0xFF000000u;
        QString path;
        std::unique_ptr<QImage> img_normal;
        std::unique_ptr<QImage> img_highlight;
        std::unique_ptr<QImage> img_disabled;
        int icon_width = 0;
        // Keep the icon's own colours and shift them instead of recolouring.
        bool multicolor = false;

        // Reloads and re-tints the three images (nothing when the path is empty).
        void update();
        // Draws this set's icon at (x, y) on the given button; -1 centres on that axis.
        std::function<void(QPainter&, QPushButton*)> get_custom_paint_ex(int x, int y) const;

    private:
        void create_images();
    };

    explicit button_dark(QWidget* parent = nullptr);
    explicit button_dark(const QString& text, QWidget* parent = nullptr);

    void set_type(const QString& type_word);
    void set_text_align(const QString& align);
    void set_extra_padding(int pixels);
    void set_text_color(const pixel_argb& color);
    void reset_text_color();
    void set_style(bool checked_frame, bool checked_border, bool checked_highlight, bool pressed_border);
    void update_stylesheet();

    // Icon arguments: path, x, y (-1 centres), highlight colour, normal colour.
    void set_icon(const QString& path, int x, int y, const pixel_argb& highlight, const pixel_argb& normal);
    void set_multicolor_icon(const QString& path, int x, int y, const pixel_argb& highlight, const pixel_argb& normal);
    void set_checked_icon(const QString& path, int x, int y, const pixel_argb& highlight, const pixel_argb& normal);
    void set_multicolor_checked_icon(const QString& path, int x, int y, const pixel_argb& highlight,
                                     const pixel_argb& normal);
    void set_pressed_icon(const QString& path, int x, int y, const pixel_argb& highlight, const pixel_argb& normal);
    void set_multicolor_pressed_icon(const QString& path, int x, int y, const pixel_argb& highlight,
                                     const pixel_argb& normal);

    // Fixed width of a + b + the normal icon's width.
    void adjust_width_to_icon(int a, int b);
    Qt::KeyboardModifiers modifiers() const { return last_modifiers; }

    // Read by the constructor only: adds "padding: 0.25em 1em;" to the base rule.
    static bool enable_padding;

    QString style_base;
    QString style_disabled;
    QString style_disabled_colored;
    QString style_checked;
    QString style_pressed;
    QString style_padding;

    QString type = QStringLiteral("dark");
    QString text_align = QStringLiteral("center");

    img_highlighter icon_normal;
    img_highlighter icon_checked;
    img_highlighter icon_pressed;

    bool checked_frame = false;
    bool checked_highlight = true;
    bool checked_border = true;
    bool pressed_border = true;

    // A click on the checked member of an exclusive QButtonGroup unchecks it.
    bool uncheck_in_group = false;
    // Checkable buttons: checked only while the left button is held; the right
    // button toggles.
    bool hold_to_check = false;

    int extra_padding = 0;
    pixel_argb text_color = 0xFF000000u;
    bool use_text_color = false;

    Qt::KeyboardModifiers last_modifiers = Qt::NoModifier;

    std::function<void(QPainter&)> custom_paint;
    std::function<void(QPainter&, QPushButton*)> custom_paint_ex;
    std::function<void(QDropEvent*)> custom_drop;
    std::function<void(QMouseEvent*)> custom_release;

    bool icon_scaled = false;
    int icon_scaled_width = 0;
    bool paint_base = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void load_icon(img_highlighter& set, const QString& path, const pixel_argb& highlight, const pixel_argb& normal);
    // Set while a hold-to-check press changed the state itself, so that its
    // release still reports a click.
    bool hold_press_ = false;
};

// Grey text on the blank border image.
class button_dark_flat : public button_dark {
    Q_OBJECT
public:
    explicit button_dark_flat(const QString& text, QWidget* parent = nullptr);
};

// Rounded, drawn by the style sheet alone.
class button_dark_round : public button_dark_flat {
    Q_OBJECT
public:
    explicit button_dark_round(const QString& text, QWidget* parent = nullptr);
};

// A parentless 23 x 22 dark button with the icon at `path` (none when empty),
// light grey on hover; the caller owns it.
button_dark* make_button_with_icon(const QString& path);

} // namespace kiv
