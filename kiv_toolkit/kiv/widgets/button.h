#pragma once
#include <QPushButton>
#include <QRect>
#include <functional>

class QDropEvent;

namespace kiv {

// Declarations "key:value;" merged into the widget's own style sheet: a key
// already present has its declaration replaced, a new key is appended.
void merge_style_sheet(QWidget& widget, QString declarations);

// A push button that shows a short highlight after each click: a frame along
// `highlight_rect` when that is valid, else a light border through the style
// sheet, removed 200 ms later.
class button : public QPushButton {
    Q_OBJECT
public:
    explicit button(const QString& text, QWidget* parent = nullptr);
    // A text-less button whose highlight frame is `rect` moved in by 4 pixels at
    // the left and top and out by 1 pixel at the right and bottom.
    button(QWidget* parent, QRect rect);

    bool highlight = false;
    QRect highlight_rect;

public slots:
    void deaktivate_highlight();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A button whose face is a rich-text document rendered into its icon.
class button_html : public button {
    Q_OBJECT
public:
    explicit button_html(const QString& html, QWidget* parent = nullptr);
    explicit button_html(QWidget* parent = nullptr);
};

// A button painted only by its paint hook (nothing at all without one), with a
// drop hook; it accepts every drag.
class button_custom : public QPushButton {
    Q_OBJECT
public:
    explicit button_custom(const QString& text, QWidget* parent = nullptr);

    std::function<void(QPainter&)> custom_paint;
    std::function<void(QDropEvent*)> custom_drop;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace kiv
