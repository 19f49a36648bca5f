#pragma once
// The ".kivlut" export of the current key and look: for each of the 2^24
// colours the composite the keying makes of it, with the key mask's value as
// alpha.
#include "engine/keying_members.h"
#include <QString>
#include <functional>

class QSettings;
class QWidget;
class keying_engine;

// The alpha the export gives the colour (r, g, b): the key excess over the
// other two channels turned into a mask value by the tone curve's points
// (key 1 red, 2 green, any other value blue).
unsigned char lut_export_mask_value(int r, int g, int b, int key_color, const tone_curve_points& points);

// Where the export's file dialog starts: the last export, else the last look
// file, the output folder, the photo folder, the user's pictures folder.
QString lut_export_start_path(const QSettings& settings);

// Asks for a file and exports the engine's current key and look there; the
// file dialog, and the box when the file cannot be written, are over `window`.
// The settings keep the file for the next export's start. refused, when
// given, is asked once the file is chosen: true when the export may not run
// now (it has told the person why).
void export_lut(QWidget& window, QSettings& settings, keying_engine& engine,
                const std::function<bool()>& refused = {});
// Writes the ".kivlut" file of the engine's current key and look; works with
// or without a photo. False when it could not be written.
bool export_lut_to(keying_engine& engine, const QString& path);
