#pragma once
// One tile of the theme strip: a preview of the theme's background, the two
// paths it applies, and its apply, "Save" and delete buttons.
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
    widget_theme(const QString& background, const QString& lut);
    ~widget_theme() override;
    // Builds the tile's buttons.
    void init();
    // The preview of an image file read by the image model (EXIF orientation
    // applied) or, with qt_reader, by Qt's reader; black when unreadable.
    static QImage make_preview(const QString& path, bool qt_reader);

    QImage preview;
    QString background_path;
    QString lut_path;
    kiv::button_dark* delete_button = nullptr;
    kiv::button_dark* save_button = nullptr;
    kiv::button_custom* apply_button = nullptr;
};
