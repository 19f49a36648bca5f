#pragma once
// The panels' values the window keeps between runs: written with its other
// values (save_settings), read back at start (restore_settings). Keys the
// panels' own slots write at each change are not repeated here.
struct background_panel_controls;
struct mask_panel_controls;
struct modifications_panel_controls;
struct navigation_panel_controls;
struct photo_panel_controls;
struct save_panel_controls;
class QSettings;

void write_navigation_panel_values(const navigation_panel_controls& c, QSettings& store);
void read_navigation_panel_values(navigation_panel_controls& c, QSettings& store);
// type: the main view's background type (0 transparent, 1 white, 2 black, 3 image).
void write_background_panel_values(const background_panel_controls& c, int type, QSettings& store);
// The stored type is applied by clicking its button, as a user would.
void read_background_panel_values(background_panel_controls& c, QSettings& store);
void write_photo_panel_values(const photo_panel_controls& c, QSettings& store);
// The scale and shift come back only with the last files (restore_photo_placement).
void read_photo_panel_values(photo_panel_controls& c, QSettings& store);
void write_save_panel_values(const save_panel_controls& c, QSettings& store);
void read_save_panel_values(save_panel_controls& c, QSettings& store);
// key_colour: the engine's (1 red, 2 green, 3 blue).
void write_mask_panel_values(const mask_panel_controls& c, int key_colour, QSettings& store);
void read_mask_panel_values(mask_panel_controls& c, QSettings& store);
void write_modifications_panel_values(const modifications_panel_controls& c, QSettings& store);
void read_modifications_panel_values(modifications_panel_controls& c, QSettings& store);
