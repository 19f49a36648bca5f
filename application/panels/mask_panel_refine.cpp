// The mask panel's crop switches ("Shrink Mask", the aspect ratio) and the
// refinement rows: dust and hole removal, mask enlarge and mask blur.
#include "engine/keying_engine.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "panels/mask_panel.h"
#include "panels/panel_rows.h"
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QSettings>

namespace {

// Shared by the dust and the hole row. The context string has to match the class name that
// mask_panel's tr() uses, or the translation is not found.
const char* const stain_tip = QT_TRANSLATE_NOOP(
    "mask_panel", "Masks small groups of pixels to be fully transparent or opaque depending on whether they are inside "
                  "or outside the subject. Pixel groups up to this size will be removed.");

// What make_refine_row() hands back: the callers put fader and edit into the panel's controls and
// return the box, after adding widgets of their own in the dust and blur rows.
struct refine_row {
    QHBoxLayout* box;
    kiv::fader* fader;
    QLineEdit* edit;
};

// Label, slider and field of a logarithmic row: the slider writes the number
// it stands for into the field (at most `cap`), and the field refreshes.
refine_row make_refine_row(QWidget& window, QSettings& settings, keying_engine& engine, const QString& text,
                           kiv::fader* fader, int cap, const QString& tip, const char* key)
{
    auto* label = new kiv::label(text);
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    // Set before textChanged is connected, so building the row does not start a refresh.
    edit->setText(QStringLiteral("0"));
    // The validator belongs to the field and is deleted with it. It limits typing only: setText()
    // bypasses validators, which is why the slider's hook passes the cap to log_row_text() itself.
    edit->setValidator(new strict_int_validator(0, cap, edit));
    fader->setToolTip(tip);
    edit->setToolTip(tip);
    // The slider does not refresh the image directly. It sets the text, and textChanged does the
    // rest, so a small move that leaves the same number in the field costs no refresh. The key is
    // kept as a bare pointer and has to stay valid as long as the slider, as the string literals
    // passed here do.
    fader->value_changed_hook = [&settings, edit, cap, key](float v) {
        edit->setText(log_row_text(v, cap));
        // Saves the slider's position, not the number shown in the field. Rows with a null key
        // save nothing here.
        if (key)
            settings.setValue(QLatin1String(key), v);
    };
    QObject::connect(edit, &QLineEdit::textChanged, &window, [&engine] { engine.update_images(); });
    auto* box = new QHBoxLayout;
    box->addWidget(label);
    box->addWidget(fader);
    box->addWidget(edit);
    return {box, fader, edit};
}

QLineEdit* ratio_edit(QWidget& window, QSettings& settings, keying_engine& engine, const char* key,
                      const char* fallback)
{
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    auto* validator = new QDoubleValidator(0.1, 100, 6, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    // The stored text goes in before the connection is made, so it causes neither a refresh nor a
    // write back to the settings.
    edit->setText(settings.value(QLatin1String(key), QString::fromLatin1(fallback)).toString());
    // Runs on each change of the text, so also between two keystrokes. The key is captured as a
    // pointer and has to be a literal or live equally long.
    QObject::connect(edit, &QLineEdit::textChanged, &window, [&settings, &engine, key](const QString& text) {
        engine.update_images();
        settings.setValue(QLatin1String(key), text.toDouble());
    });
    return edit;
}

} // namespace

QWidget* mask_panel::make_shrink_mask_box()
{
    auto* box =
        new kiv::checkbox(tr("Shrink Mask"), nullptr, settings_.value(QStringLiteral("shrink_mask"), false).toBool());
    box->setToolTip(tr("Crop the photo by treating all pixels outside the red rectangle as fully transparent.\nThe "
                       "cropping area can be adjusted by dragging the rectangle borders in the viewport."));
    // clicked comes from the user's clicks and not from setChecked(), so code can set the box
    // without resetting the crop rectangle in shrink_mask_clicked().
    QObject::connect(box, &QCheckBox::clicked, &window_, [this] { shrink_mask_clicked(); });
    controls_.shrink_mask_box = box;
    return box;
}

QHBoxLayout* mask_panel::make_aspect_row()
{
    mask_panel_controls& c = controls_;
    auto* box = new kiv::checkbox(tr("Aspect Ratio:"), nullptr,
                                  settings_.value(QStringLiteral("cb_aspect_ratio"), false).toBool());
    box->setToolTip(tr("Sets and keeps the shrink rect size at this specified aspect ratio."));
    QObject::connect(box, &QCheckBox::clicked, &window_, [this](bool checked) {
        engine_.update_images();
        settings_.setValue(QStringLiteral("cb_aspect_ratio"), checked);
    });
    c.aspect_ratio_box = box;
    // Without stored values the ratio starts as 4:3. Both fields stay editable while the box is
    // off, and their changes refresh and are saved all the same.
    c.aspect_numerator_edit = ratio_edit(window_, settings_, engine_, "aspect_ratio_numerator", "4");
    c.aspect_denominator_edit = ratio_edit(window_, settings_, engine_, "aspect_ratio_denominator", "3");
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(c.aspect_numerator_edit);
    row->addWidget(new kiv::label(QStringLiteral(":")));
    row->addWidget(c.aspect_denominator_edit);
    row->addStretch(1);
    return row;
}

QHBoxLayout* mask_panel::make_dust_row()
{
    // The dust size is stored with the other panel values, not by the slider.
    refine_row r = make_refine_row(window_, settings_, engine_, tr("Dust remover:"),
                                   new kiv::fader_normal(0, 3000, 0, false, false), 999, tr(stain_tip), nullptr);
    controls_.dust_fader = r.fader;
    controls_.remove_dust_edit = r.edit;

    kiv::button_dark* stains = make_panel_icon_button(":/images/icon_stain_on.png", true, true);
    stains->set_multicolor_checked_icon(":/images/icon_stain_off.png", -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    stains->set_style(false, false, false, true);
    // Checked before the connection is made; clicked would not fire for it in any case, so the
    // stored setting stays untouched.
    stains->setChecked(true);
    QObject::connect(stains, &QPushButton::clicked, &window_, [this](bool checked) {
        settings_.setValue(QStringLiteral("b_show_stain_remover"), checked);
        engine_.update_images();
    });
    controls_.highlight_stains_button = stains;
    // The row already holds label, slider and field, so the button lands at its right end.
    r.box->addWidget(stains);
    return r.box;
}

QHBoxLayout* mask_panel::make_hole_row()
{
    // Same slider range and cap of 999 as the dust row, but this one gives a key, so its slider
    // position is saved on each change.
    refine_row r = make_refine_row(window_, settings_, engine_, tr("Hole remover:"),
                                   new kiv::fader_normal(0, 3000, 0, false, false), 999, tr(stain_tip), "hole_remover");
    controls_.hole_fader = r.fader;
    controls_.remove_holes_edit = r.edit;
    return r.box;
}

QHBoxLayout* mask_panel::make_enlarge_row()
{
    // The cap is 100 here and in the blur row, against 999 for dust and holes; it limits both the
    // typed number and the one the slider writes.
    refine_row r = make_refine_row(
        window_, settings_, engine_, tr("Mask enlarge:"), new kiv::fader_normal(0, 2000, 0, false, false), 100,
        tr("Increases the size of the mask / transparent areas. Can be used to remove unwanted artifacts at "
           "the edges."),
        "mask_enlarge");
    controls_.enlarge_fader = r.fader;
    controls_.mask_enlarge_edit = r.edit;
    return r.box;
}

QHBoxLayout* mask_panel::make_blur_row()
{
    refine_row r = make_refine_row(window_, settings_, engine_, tr("Mask blur:"),
                                   new kiv::fader_medium(0, 2000, 0, false), 100,
                                   tr("Blurs the mask. Can be used to smooth sharp edges."), "mask_blur");
    controls_.blur_fader = r.fader;
    controls_.mask_blur_edit = r.edit;
    // Starts unchecked on each build: its state is not kept in the settings, and a click only
    // refreshes the image.
    auto* in = new kiv::checkbox(tr("In"), nullptr, false);
    in->setToolTip(tr("Activates the alternate blur mode which only blurs towards opaque areas.\nUseful to smooth out "
                      "the edge without making fully transparent pixels semi transparent again."));
    QObject::connect(in, &QCheckBox::clicked, &window_, [this] { engine_.update_images(); });
    controls_.blur_in_box = in;
    r.box->addWidget(in);
    r.box->addSpacing(1);
    return r.box;
}

// Runs after the box has changed, so it reads the new state.
void mask_panel::shrink_mask_clicked()
{
    keying_engine& engine = engine_;
    // The rectangle goes back to the whole photo whether the box was switched on or off; a 6000 x
    // 4000 photo gives {0, 0, 6000, 4000}. This has to come before mask_shrink(), or it would
    // overwrite what that call sets up.
    engine.crop_rect = {0, 0, static_cast<double>(engine.working_photo().width()),
                        static_cast<double>(engine.working_photo().height())};
    const bool on = is_checked(controls_.shrink_mask_box);
    // Skipped when the box goes off or the engine has crop_placed set; the rectangle then stays at
    // the whole photo.
    if (on && !engine.crop_placed)
        engine.mask_shrink();
    // Comes after the rectangle is settled, so one refresh is enough.
    engine.update_images();
    settings_.setValue(QStringLiteral("shrink_mask"), on);
}
