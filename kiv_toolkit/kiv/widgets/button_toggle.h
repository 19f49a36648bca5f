#pragma once
#include <QPushButton>
#include <memory>
#include <vector>

namespace kiv {

// A checkable button in a group of toggles that can keep one member checked:
// checking a member unchecks the others, and with `keep_one_checked` the last
// checked member cannot be unchecked.
class button_toggle : public QPushButton {
    Q_OBJECT
public:
    explicit button_toggle(const QString& text = QString(), QWidget* parent = nullptr);
    ~button_toggle() override;

    // Puts the toggles into one shared group (each leaves any group it was in).
    static void make_group(const std::vector<button_toggle*>& members);

    // Hides QAbstractButton::setChecked to apply the group's rules.
    void setChecked(bool checked);

    std::shared_ptr<std::vector<button_toggle*>> group;
    bool keep_one_checked = true;
    bool highlight_follows_checked = true;
    bool highlighted = false;
    QRect highlight_rect;

public slots:
    // Restores the group's rules after Qt changed the state itself (a click).
    void group_integrity_check(bool);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    bool other_member_checked() const;
    void leave_group();
};

// A toggle whose face is one of two background images chosen by its state.
class button_toggle_switch : public button_toggle {
    Q_OBJECT
public:
    explicit button_toggle_switch(QWidget* parent = nullptr);

    QString image_unchecked = QStringLiteral(":/gui/switch/off.png");
    QString image_checked = QStringLiteral(":/gui/switch/on.png");
    bool toggle_on_press = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString face_style() const;
    void apply_face();
};

} // namespace kiv
