#pragma once
// The header bar's buttons: the top strip (reset, settings, about, help) and
// the header row (the five view modes, delete, save, process folder). Null
// until the window builds the bar (header_bar.cpp).
class QAbstractButton;
class QButtonGroup;

struct header_bar_buttons {
    // "Switch to the composite view"; a loaded photo clicks it on the next
    // turn of the event loop.
    QAbstractButton* composite_view_button = nullptr;
    QButtonGroup* view_mode_buttons = nullptr; // exclusive, ids 0-4 in mode order
    QAbstractButton* view_mode_button[5] = {};
    QAbstractButton* reset_button = nullptr;
    QAbstractButton* settings_button = nullptr;
    QAbstractButton* about_button = nullptr;
    QAbstractButton* help_button = nullptr;
    QAbstractButton* delete_button = nullptr;
    QAbstractButton* save_button = nullptr;
    QAbstractButton* process_folder_button = nullptr;
};
