#pragma once
// The settings dialog: application-wide options that are not part of a panel.
// It reads every option from the settings store when built and writes them all
// back only when "Ok" is pressed and the entries pass its checks; the memory
// line counts the recent images the photo workflow keeps.
#include <QColor>
#include <QDialog>
#include <cstdint>
#include <functional>

class QSettings;
class recent_image_buffer;
class QRadioButton;

namespace kiv {
class checkbox;
class combobox;
class fader;
class label;
class lineedit;
class button_dark;
} // namespace kiv

namespace lfgui {
class qt_hybrid;
}

class sv_dialog_settings : public QDialog {
    Q_OBJECT
public:
    sv_dialog_settings(QWidget* parent, QSettings& settings, const recent_image_buffer& recent);

    // The memory line under the buffer field, from the buffer field's text.
    void update_memory_stats();
    // "Ok": checks, writes, closes with accept; false when a check refused.
    bool accept_settings();
    // Asked first by "Ok": true when the settings may not change now (the
    // window has said why); nothing is written and the dialog stays open
    // with the person's entries.
    std::function<bool()> refused;

    // The memory-statistics text for the given figures (bytes), buffer field
    // text and bytes of the images buffered now.
    static QString memory_stats_text(uint64_t physical, uint64_t available, uint64_t used,
                                     const QString& buffer_text, uint64_t buffered_bytes);
    // A stored or typed worker count, brought into 1..100 (a count that is
    // not a whole number of at least 1 is the hardware thread count).
    static int valid_core_count(const QVariant& value);

    QSettings* settings;
    const recent_image_buffer& recent;

    kiv::checkbox* png_box;
    kiv::lineedit* png_compression_edit;
    kiv::fader* png_compression_fader;
    kiv::checkbox* tiff_box;
    kiv::checkbox* jpeg_box;
    kiv::lineedit* jpeg_quality_edit;
    kiv::fader* jpeg_quality_fader;
    kiv::checkbox* bmp_box;
    kiv::lineedit* postfix_edit;
    kiv::checkbox* reopen_box;
    kiv::checkbox* append_background_box;
    kiv::checkbox* keep_brush_box;
    kiv::lineedit* wheel_speed_edit;
    kiv::fader* wheel_speed_fader;
    kiv::checkbox* custom_core_box;
    kiv::lineedit* core_count_edit;
    kiv::checkbox* white_brush_box;
    QRadioButton* srgb_radio;
    QRadioButton* adobe_radio;
    kiv::checkbox* auto_save_on_load_box;
    kiv::combobox* language_combo;
    kiv::lineedit* fallback_brush_edit;
    kiv::button_dark* fallback_open_button;
    kiv::button_dark* fallback_clear_button;
    kiv::lineedit* grid_size_edit;
    kiv::fader* grid_size_fader;
    QColor grid_color_1;
    QColor grid_color_2;
    lfgui::qt_hybrid* grid_swatch_1;
    lfgui::qt_hybrid* grid_swatch_2;
    kiv::checkbox* fill_transparent_box;
    kiv::checkbox* companion_box;
    kiv::combobox* companion_combo;
    kiv::lineedit* buffer_edit;
    kiv::label* memory_stats_label = nullptr; // absent when no memory figures can be read
    kiv::button_dark* ok_button;

private:
    void fill_companion_fields();
    void choose_fallback_brush();
    lfgui::qt_hybrid* make_swatch(QColor& colour);
};
