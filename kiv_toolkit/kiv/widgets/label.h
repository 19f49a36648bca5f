#pragma once
#include <QLabel>
#include <functional>

namespace kiv {

// A label with the dark tooltip; a paint hook, when set, replaces its painting.
class label : public QLabel {
    Q_OBJECT
public:
    explicit label(const QString& text = QString(), QWidget* parent = nullptr);
    ~label() override;

    std::function<void(QPainter&)> paint_hook;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label that emits clicked() on a left press and, when clickable, is
// underlined while the mouse is over it.
class clickable_label : public QLabel {
    Q_OBJECT
public:
    explicit clickable_label(const QString& text = QString(), bool clickable = true, QWidget* parent = nullptr);
    ~clickable_label() override;

    // true: the hovered (underlined) look.
    void apply_style(bool hovered);
    // The keyboard modifiers of the last press; 0 after a release.
    int modifiers() const { return modifiers_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool clickable_;
    int modifiers_ = 0;
};

} // namespace kiv
