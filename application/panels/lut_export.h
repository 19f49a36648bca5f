#pragma once
// The ".kivlut" export of the current key and look: for each of the 2^24
// colours the composite the keying makes of it, with the key mask's value as
// alpha.
#include "engine/keying_members.h"
#include <QString>

class QSettings;

// The alpha the export gives the colour (r, g, b): the key excess over the
// other two channels turned into a mask value by the tone curve's points
// (key 1 red, 2 green, any other value blue).
unsigned char lut_export_mask_value(int r, int g, int b, int key_color, const tone_curve_points& points);

// Where the export's file dialog starts: the last export, else the last look
// file, the output folder, the photo folder, the user's pictures folder.
QString lut_export_start_path(const QSettings& settings);
