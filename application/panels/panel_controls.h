#pragma once
// The panels' controls, one struct per panel: each panel fills its own when it
// is built and is handed nothing else of the others. Until then they are null,
// and a missing control counts as 0 or unchecked (the readers below). The
// window holds them all (panel_controls) for its keys, settings and tools, and
// panel_inputs.cpp turns them into the keying engine's inputs. The controls
// the engine reads are held by their Qt base classes, which is all it uses.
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

struct navigation_panel_controls {
    kiv::widget_fold* navigation_fold = nullptr;
    QAbstractSlider* brightness_dial = nullptr; // thousandths of the grey level
    QAbstractButton* pipette_button = nullptr;
    // "1:1", the zoom list (item data: percent) and the zoom fader.
    QAbstractButton* one_to_one_button = nullptr;
    QComboBox* zoom_list = nullptr;
    kiv::fader* zoom_fader = nullptr;
    // "Fit"; stepping onto a photo of another size clicks it.
    QAbstractButton* navigation_fit_button = nullptr;
};

struct photo_panel_controls {
    kiv::widget_fold* photo_fold = nullptr;
    QLineEdit* photo_path_edit = nullptr;
    QAbstractButton* previous_photo_button = nullptr;
    QAbstractButton* next_photo_button = nullptr;
    QAbstractButton* toggle_detect_newcomer = nullptr;
    QAbstractButton* toggle_auto_save = nullptr; // "Auto Save"
    // "Ignore orientation"; the loaders read it.
    QAbstractButton* toggle_ignore_orientation = nullptr;
    kiv_dial* scale_dial = nullptr; // the photo's scale over an image background, in percent
    QLabel* shift_x_readout = nullptr;
    QLabel* shift_y_readout = nullptr;
    // Hidden by a reset: the scale dial and field, the shift read-outs, the
    // fit-foreground button and the arrows.
    std::vector<QWidget*> photo_placement_controls;
    // The "Shift" and "Scale" labels of the fold's header.
    QWidget* photo_shift_header = nullptr;
    QWidget* photo_scale_header = nullptr;
    // The colour look.
    QAbstractSlider* lut_intensity_dial = nullptr; // slider value = shown value x 1000
    QLineEdit* lut_path_edit = nullptr;
    QAbstractButton* lut_remove_button = nullptr;
    QAbstractButton* lut_enabled_toggle = nullptr;
};

// The view tools' buttons, in the mask panel (brushes, eraser, polygons) and
// the image manipulations panel (the rotation and alignment modes).
struct tool_buttons {
    // Not exclusive: ids 0 black brush, 1 white brush, 2 eraser, 3 black
    // polygon, 4 white polygon, 5 rotation mode, 6 alignment mode.
    QButtonGroup* tool_group = nullptr;
};

struct mask_panel_controls {
    kiv::widget_fold* mask_fold = nullptr;
    QButtonGroup* key_colour_group = nullptr; // exclusive; ids 0 green, 1 blue, 2 red
    kiv::black_white_point_optimizer* bw_point_widget = nullptr;
    QAbstractButton* auto_optimize_box = nullptr;
    // The two colour repair dials, their fields and their header labels.
    QAbstractSlider* recover_colors_dial = nullptr;
    QAbstractSlider* desaturate_key_dial = nullptr;
    kiv_dial_text* recover_colors_edit = nullptr;
    kiv_dial_text* desaturate_key_edit = nullptr;
    QLabel* recover_colors_label = nullptr;
    QLabel* desaturate_key_label = nullptr;
    QAbstractButton* export_lut_button = nullptr;
    // "Shrink Mask" and the aspect ratio of the crop frame.
    QAbstractButton* shrink_mask_box = nullptr;
    QAbstractButton* aspect_ratio_box = nullptr;
    QLineEdit* aspect_numerator_edit = nullptr;
    QLineEdit* aspect_denominator_edit = nullptr;
    // The manual markings: copy, paste and highlight; the border highlight.
    QAbstractButton* copy_markings_button = nullptr;
    QAbstractButton* paste_markings_button = nullptr;
    QAbstractButton* highlight_markings_button = nullptr;
    QAbstractButton* highlight_alpha_button = nullptr;
    kiv::fader* brush_smoothness_fader = nullptr;
    QLineEdit* brush_smoothness_edit = nullptr; // soft edge width in pixels
    QLabel* brush_smoothness_label = nullptr;
    // The refinement rows.
    kiv::fader* dust_fader = nullptr;
    QLineEdit* remove_dust_edit = nullptr;
    QAbstractButton* highlight_stains_button = nullptr;
    kiv::fader* hole_fader = nullptr;
    QLineEdit* remove_holes_edit = nullptr;
    kiv::fader* enlarge_fader = nullptr;
    QLineEdit* mask_enlarge_edit = nullptr;
    kiv::fader* blur_fader = nullptr;
    QLineEdit* mask_blur_edit = nullptr;
    QAbstractButton* blur_in_box = nullptr;
};

struct background_panel_controls {
    kiv::widget_fold* background_fold = nullptr;
    // Type buttons in the order transparent, white, black, image.
    QAbstractButton* background_type_buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    QAbstractButton* background_image_button = nullptr;
    QLineEdit* background_path_edit = nullptr;
    QAbstractSlider* background_blur_fader = nullptr; // value = blur radius
    QLineEdit* background_blur_edit = nullptr;
    // Shown only for an image background.
    std::vector<QWidget*> image_only_widgets;
};

// The image manipulations panel.
struct modifications_panel_controls {
    kiv::widget_fold* manipulations_fold = nullptr;
    QAbstractSlider* rotation_dial = nullptr; // thousandths of a degree
    kiv_dial_text* rotation_edit = nullptr;
    QAbstractButton* interpolated_pixels_box = nullptr;
    QAbstractButton* auto_correct_box = nullptr;
    QAbstractButton* rotation_mode_button = nullptr;
    QAbstractButton* alignment_mode_button = nullptr;
    QAbstractButton* shadow_box = nullptr;
    QLineEdit* shadow_intensity_edit = nullptr;
    QLineEdit* shadow_blur_edit = nullptr;
    QLineEdit* shadow_offset_edit = nullptr;
    kiv::fader* shadow_intensity_fader = nullptr;
    kiv::fader* shadow_blur_fader = nullptr;
    kiv::fader* shadow_offset_fader = nullptr;
};

struct save_panel_controls {
    kiv::widget_fold* save_fold = nullptr;
    QLineEdit* output_name_edit = nullptr; // the output folder and stem
    QAbstractButton* keep_original_size_radio = nullptr;
    QAbstractButton* fixed_size_radio = nullptr; // "X:"
    QAbstractButton* keep_subject_radio = nullptr;
    QAbstractButton* center_subject_radio = nullptr;
    QButtonGroup* size_mode_buttons = nullptr;
    QLineEdit* size_x_edit = nullptr;
    QLineEdit* size_y_edit = nullptr;
    QComboBox* fit_fill_combo = nullptr;
    QLineEdit* padding_edit = nullptr;
    QAbstractButton* padding_px_button = nullptr;
    QAbstractButton* padding_percent_button = nullptr; // "%" of the padding (else "px")
    QLineEdit* margin_edit = nullptr;
    QAbstractButton* margin_px_button = nullptr;
    QAbstractButton* margin_percent_button = nullptr; // "%" of the margin (else "px")
    QAbstractButton* use_crop_as_subject_box = nullptr;
    QAbstractButton* show_subject_box_button = nullptr;
    // Shown for a plain background and hidden for a background image.
    std::vector<QWidget*> plain_background_widgets;
};

// Every panel's controls, as the window holds them.
struct panel_controls : navigation_panel_controls,
                        photo_panel_controls,
                        tool_buttons,
                        mask_panel_controls,
                        background_panel_controls,
                        modifications_panel_controls,
                        save_panel_controls {};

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
