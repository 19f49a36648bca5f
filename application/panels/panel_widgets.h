#pragma once
// The panels' own widgets that the window's keys, settings and tools reach,
// beside the controls the engine reads (panel_controls.h). Null until the
// panel that makes them is built.
#include "engine/keying_members.h"
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QWidget;
class kiv_dial_text;
namespace kiv {
class fader;
class widget_fold;
} // namespace kiv

struct panel_widgets {
    // Navigation, background and photo panels.
    kiv::widget_fold* navigation_fold = nullptr;
    kiv::widget_fold* background_fold = nullptr;
    kiv::widget_fold* photo_fold = nullptr;
    QAbstractSlider* brightness_dial = nullptr; // thousandths of the grey level
    kiv::fader* zoom_fader = nullptr;
    QAbstractButton* pipette_button = nullptr;
    // Type buttons in the order transparent, white, black, image.
    QAbstractButton* background_type_buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* background_blur_edit = nullptr;
    // Shown only for an image background.
    std::vector<QWidget*> image_only_widgets;
    QAbstractButton* lut_enabled_toggle = nullptr;
    // "Ignore orientation" of the photo panel; the loaders read it.
    QAbstractButton* toggle_ignore_orientation = nullptr;
    // The navigation panel's "Fit"; stepping onto a photo of another size clicks it.
    QAbstractButton* navigation_fit_button = nullptr;
    // Controls shown for a plain background and hidden for a background image
    // (the save panel adds its own).
    std::vector<QWidget*> plain_background_widgets;

    // Mask and image manipulations panels, and the markings' clipboard.
    kiv::widget_fold* mask_fold = nullptr;
    QButtonGroup* key_colour_group = nullptr; // exclusive; ids 0 green, 1 blue, 2 red
    kiv_dial_text* recover_colors_edit = nullptr;
    kiv_dial_text* desaturate_key_edit = nullptr;
    QLabel* recover_colors_label = nullptr;
    QLabel* desaturate_key_label = nullptr;
    QAbstractButton* export_lut_button = nullptr;
    bool optimizer_busy = false;
    // Not exclusive: ids 0 black brush, 1 white brush, 2 eraser, 3 black
    // polygon, 4 white polygon, 5 rotation mode, 6 alignment mode.
    QButtonGroup* tool_group = nullptr;
    keying_members::image_w8 brush_clipboard;
    std::vector<polygon_item> polygon_clipboard;
    kiv::fader* brush_smoothness_fader = nullptr;
    QLineEdit* brush_smoothness_edit = nullptr; // soft edge width in pixels
    QLabel* brush_smoothness_label = nullptr;
    kiv::fader* dust_fader = nullptr;
    kiv::fader* hole_fader = nullptr;
    kiv::fader* enlarge_fader = nullptr;
    kiv::fader* blur_fader = nullptr;

    kiv::widget_fold* manipulations_fold = nullptr;
    kiv_dial_text* rotation_edit = nullptr;
    QAbstractButton* rotation_mode_button = nullptr;
    QAbstractButton* alignment_mode_button = nullptr;
    kiv::fader* shadow_intensity_fader = nullptr;
    kiv::fader* shadow_blur_fader = nullptr;
    kiv::fader* shadow_offset_fader = nullptr;
};
