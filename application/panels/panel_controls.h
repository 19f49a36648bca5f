#pragma once
// The panel controls the keying engine reads. The panels make them; until then
// they are null, and a missing control counts as 0 or unchecked (the readers
// below). They are held by their Qt base classes, which is all the engine uses.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QVBoxLayout;
class kiv_dial_text;
namespace kiv {
class black_white_point_optimizer;
class fader;
class widget_fold;
} // namespace kiv
class kiv_dial;

struct panel_controls {
    // Photo panel.
    QAbstractSlider* lut_intensity_dial = nullptr; // slider value = shown value x 1000
    QLineEdit* lut_path_edit = nullptr;
    QAbstractButton* lut_remove_button = nullptr;
    QAbstractButton* toggle_auto_save = nullptr; // "Auto Save"
    // The buttons and fields that the window's keys, the header's reset and
    // the view-mode switch reach (null until the panel that owns them exists).
    QAbstractButton* previous_photo_button = nullptr;
    QAbstractButton* next_photo_button = nullptr;
    QAbstractButton* toggle_detect_newcomer = nullptr;
    kiv_dial* scale_dial = nullptr; // the photo's scale over an image background, in percent
    QLabel* shift_x_readout = nullptr;
    QLabel* shift_y_readout = nullptr;
    // Hidden by a reset: the "Shift" and "Scale" labels, the scale dial and
    // field, the shift read-outs, the fit-foreground button and the arrows.
    std::vector<QWidget*> photo_placement_controls;
    // Navigation panel: "1:1" and the zoom list (item data: percent).
    QAbstractButton* one_to_one_button = nullptr;
    QComboBox* zoom_list = nullptr;
    // Background panel: the image-background button.
    QAbstractButton* background_image_button = nullptr;
    // Mask panel: copy and paste of the manual markings.
    QAbstractButton* copy_markings_button = nullptr;
    QAbstractButton* paste_markings_button = nullptr;

    // Mask panel.
    kiv::black_white_point_optimizer* bw_point_widget = nullptr;
    QAbstractSlider* recover_colors_dial = nullptr;
    QAbstractSlider* desaturate_key_dial = nullptr;
    QAbstractButton* shrink_mask_box = nullptr;
    QAbstractButton* auto_optimize_box = nullptr;
    QAbstractButton* aspect_ratio_box = nullptr;
    QLineEdit* aspect_numerator_edit = nullptr;
    QLineEdit* aspect_denominator_edit = nullptr;
    QLineEdit* mask_enlarge_edit = nullptr;
    QLineEdit* mask_blur_edit = nullptr;
    QAbstractButton* blur_in_box = nullptr;
    QLineEdit* remove_dust_edit = nullptr;
    QLineEdit* remove_holes_edit = nullptr;
    QAbstractButton* highlight_alpha_button = nullptr;
    QAbstractButton* highlight_markings_button = nullptr;
    QAbstractButton* highlight_stains_button = nullptr;

    // Background panel.
    QAbstractSlider* background_blur_fader = nullptr; // value = blur radius
    QLineEdit* background_path_edit = nullptr;

    // Image Manipulations panel.
    QAbstractSlider* rotation_dial = nullptr; // thousandths of a degree
    QAbstractButton* interpolated_pixels_box = nullptr;
    QAbstractButton* auto_correct_box = nullptr;
    QAbstractButton* shadow_box = nullptr;
    QLineEdit* shadow_intensity_edit = nullptr;
    QLineEdit* shadow_blur_edit = nullptr;
    QLineEdit* shadow_offset_edit = nullptr;

    // Save panel.
    QAbstractButton* keep_original_size_radio = nullptr;
    QAbstractButton* fixed_size_radio = nullptr; // "X:"
    QAbstractButton* keep_subject_radio = nullptr;
    QAbstractButton* center_subject_radio = nullptr;
    QAbstractButton* padding_px_button = nullptr;
    QAbstractButton* margin_px_button = nullptr;
    QButtonGroup* size_mode_buttons = nullptr;
    QLineEdit* size_x_edit = nullptr;
    QLineEdit* size_y_edit = nullptr;
    QComboBox* fit_fill_combo = nullptr;
    QLineEdit* padding_edit = nullptr;
    QAbstractButton* padding_percent_button = nullptr; // "%" of the padding (else "px")
    QLineEdit* margin_edit = nullptr;
    QAbstractButton* margin_percent_button = nullptr; // "%" of the margin (else "px")
    QAbstractButton* use_crop_as_subject_box = nullptr;
    QAbstractButton* show_subject_box_button = nullptr;
};

// Control readers: a missing control is 0 or unchecked, text that is not a
// number is 0.
inline bool is_checked(const QAbstractButton* box)
{
    return box && box->isChecked();
}
inline int int_value(const QLineEdit* edit)
{
    return edit ? edit->text().toInt() : 0;
}
inline float float_value(const QLineEdit* edit)
{
    return edit ? edit->text().toFloat() : 0.0f;
}
inline int slider_value(const QAbstractSlider* slider)
{
    return slider ? slider->value() : 0;
}
