#pragma once
// One tile of the theme strip: a preview of the theme's background, the two
// paths it applies, and its apply, "Save" and delete buttons.
//
// A strip may hold thousands of tiles, so a tile costs almost nothing until
// it is first painted (it lies in the visible part of the strip): only then
// are its buttons built and its background decoded.
#include <QImage>
#include <QString>
#include <QWidget>

namespace kiv {
class button_custom;
class button_dark;
} // namespace kiv

class widget_theme : public QWidget {
    Q_OBJECT
public:
    // Nothing is built or decoded here; the tile has its final size at once.
    widget_theme(const QString& background, const QString& lut);
    ~widget_theme() override;
    // Builds the tile's buttons (once; later calls do nothing). The first
    // paint of the tile asks for it.
    void init();
    // The preview of an image file read by the image model (EXIF orientation
    // applied) or, with qt_reader, by Qt's reader; black when unreadable. A
    // JPEG is decoded at about the preview's size, not at its own.
    static QImage make_preview(const QString& path, bool qt_reader);
    // The tile's preview, made from its background the first time it is
    // asked for (the first paint of the tile's apply button).
    const QImage& preview_image();

    QImage preview; // null until made
    QString background_path;
    QString lut_path;
    kiv::button_dark* delete_button = nullptr;
    kiv::button_dark* save_button = nullptr;
    kiv::button_custom* apply_button = nullptr;

signals:
    // The three buttons, once built, report through these.
    void apply_clicked();
    void save_clicked();
    void delete_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct prototype_tag {};
    widget_theme(prototype_tag);
    // The size of a built tile, measured once on a prototype.
    static QSize built_size();
    bool init_posted = false;
};
