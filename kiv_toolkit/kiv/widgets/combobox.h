#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace kiv {

// A dark combo box; with `no_wheel` the mouse wheel neither changes the
// selection nor scrolls the panel under it.
class combobox : public QComboBox {
    Q_OBJECT
public:
    explicit combobox(bool no_wheel = false, QWidget* parent = nullptr);

    bool no_wheel = false;

signals:
    // After every mouse release on the combo box.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// A combo box painted by its hook that opens a panel of its owner's below it.
class button_combobox : public QComboBox {
    Q_OBJECT
public:
    explicit button_combobox(QWidget* parent = nullptr);
    ~button_combobox() override;

    std::function<void(QPainter&)> custom_paint;
    // One-shot: the next showPopup() only clears it.
    bool suppress_popup = false;
    // The drop-down panel; the owner fills it. It is shown in the combo box's
    // window, just below the combo box.
    QWidget* panel() const { return panel_; }

    void showPopup() override;

signals:
    // After every mouse press on the combo box.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> panel_;
};

// A line edit that selects all its text when it gets the focus.
class combobox_lineedit : public QLineEdit {
    Q_OBJECT
public:
    explicit combobox_lineedit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// A dark line edit whose border colour its owner can change.
class lineedit : public QLineEdit {
    Q_OBJECT
public:
    explicit lineedit(QWidget* parent = nullptr);

    QColor border_color_default = QColor(99, 99, 99);
    QColor border_color = QColor(99, 99, 99);
    void update_style();
};

} // namespace kiv
