#pragma once
// Pieces the control panels share: the numbers their slider rows show, the
// fields' validator, the icon buttons, the dials' raster and the open dialog
// for pictures.
#include <QIntValidator>
#include <QString>

class kiv_dial;
class QWidget;
namespace kiv {
class button_dark;
}

// The text of a logarithmic slider row for slider value v: "0" at 0, else
// the integer part of 10^(v / 1000), at most `cap`.
QString log_row_text(float v, int cap);
// The brush's soft edge width for the smoothness slider value v: the integer
// part of 10^(v / 1000), within 1..100.
int smoothness_width(float v);

// An integer validator that refuses a number above its top as it is typed
// (Qt's own lets it stand as "intermediate" text, which the refresh would
// read), so a field never shows more than its row allows.
class strict_int_validator : public QIntValidator {
public:
    strict_int_validator(int bottom, int top, QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// A 23 x 22 dark button with an icon tinted like every panel icon
// (0xFFF0F0F0 on hover, 0xFF818885 otherwise); two-colour icons keep their colours.
kiv::button_dark* make_panel_icon_button(const QString& icon, bool two_colour, bool checkable);
// The raster behind a panel dial, with the knob moved 2 pixels left.
void set_dial_raster(kiv_dial* dial);

// The user's Pictures folder with a slash at the end: where the open dialogs
// start when no folder of theirs is remembered.
QString pictures_folder();
// The open dialog for a photo or a background picture, in `folder` (ending in
// a slash), offering every type the loader reads; the events it left behind
// are handled before it returns. The chosen file, or empty when cancelled.
QString ask_image_file(QWidget* parent, const QString& title, const QString& folder);
