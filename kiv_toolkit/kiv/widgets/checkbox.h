#pragma once
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QRadioButton>

namespace kiv {

// A dark check box: the indicator comes from images or a plain colour square.
class checkbox : public QCheckBox {
    Q_OBJECT
public:
    explicit checkbox(const QString& text, QWidget* parent = nullptr, bool checked = false);

    // Spacing between indicator and text, indicator colour (transparent black
    // for the default images), checked and unchecked images, text colour.
    void init(int spacing, const QColor& indicator, const QString& checked_image, const QString& unchecked_image,
              const QColor& text_color);
};

// A check box whose indicator is one of three images, drawn over the usual face.
class checkbox_flat : public checkbox {
    Q_OBJECT
public:
    checkbox_flat(const QString& text, const QImage& checked_image, const QImage& unchecked_image,
                  const QImage& disabled_image, QWidget* parent = nullptr);

    QImage img_checked;
    QImage img_unchecked;
    QImage img_disabled;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A dark radio button.
class radio : public QRadioButton {
    Q_OBJECT
public:
    explicit radio(const QString& text, QWidget* parent = nullptr);

    int spacing = 4;
    void init();
};

} // namespace kiv
