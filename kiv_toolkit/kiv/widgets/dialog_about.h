#pragma once
#include <QDialog>
#include <functional>

class QVBoxLayout;

namespace kiv {

// The application's about dialog: logo band, version, web site, a link to the
// library credits and a closing line.
class dialog_about : public QDialog {
    Q_OBJECT
public:
    // Parent, an unused flag, the band's style sheet, the band height and the
    // logo's margin inside the band.
    dialog_about(QWidget* parent, bool, const QString& band_style, int band_height, int logo_margin);

    // Runs the dialog modally, centred on `widget` when that keeps it on the screen.
    int exec_centered_on(QWidget* widget);

    // Sets the credits: `tools` adds the metadata tool, `libraries` the image,
    // colour-management and compression libraries.
    void default_3rdparty_libs(bool tools, bool libraries);

    // The logo label's size for an image of the given size in a band of the
    // given height and margin (empty when there is nothing to show).
    static QSize logo_size(QSize image, int band_height, int logo_margin);

    QVBoxLayout* layout_outer = nullptr;
    std::function<void(QWidget*)> credits;
};

// The list of libraries the application uses, each with a description and
// optionally a licence text.
class dialog_3rd_part_lib_info : public QDialog {
    Q_OBJECT
public:
    explicit dialog_3rd_part_lib_info(QWidget* parent = nullptr);

    // An empty licence path adds no licence text.
    void add_library(const QString& name, const QString& description, const QString& license_path);

    int exec() override;

    QVBoxLayout* layout_main = nullptr;
};

} // namespace kiv
