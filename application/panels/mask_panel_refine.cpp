// The mask panel's crop switches ("Shrink Mask", the aspect ratio) and the
// refinement rows: dust and hole removal, mask enlarge and mask blur.
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/checkbox.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "panels/mask_panel_parts.h"
#include "panels/panel_rows.h"
#include "panels/mask_panel.h"
#include "window/main_window.h"
#include <QDoubleValidator>
#include <QHBoxLayout>

namespace {

const char* const stain_tip = QT_TRANSLATE_NOOP(
    "MainWindow", "Masks small groups of pixels to be fully transparent or opaque depending on whether they are inside "
                  "or outside the subject. Pixel groups up to this size will be removed.");

struct refine_row {
    QHBoxLayout* box;
    kiv::fader* fader;
    QLineEdit* edit;
};

// Label, slider and field of a logarithmic row: the slider writes the number
// it stands for into the field (at most `cap`), and the field refreshes.
refine_row make_refine_row(MainWindow& w, const QString& text, kiv::fader* fader, int cap, const QString& tip,
                           const char* key)
{
    auto* label = new kiv::label(text);
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    edit->setText(QStringLiteral("0"));
    edit->setValidator(new strict_int_validator(0, cap, edit));
    fader->setToolTip(tip);
    edit->setToolTip(tip);
    fader->value_changed_hook = [&w, edit, cap, key](float v) {
        edit->setText(log_row_text(v, cap));
        if (key)
            w.settings.setValue(QLatin1String(key), v);
    };
    QObject::connect(edit, &QLineEdit::textChanged, &w, [&w] { w.engine().update_images(); });
    auto* box = new QHBoxLayout;
    box->addWidget(label);
    box->addWidget(fader);
    box->addWidget(edit);
    return {box, fader, edit};
}

QLineEdit* ratio_edit(MainWindow& w, const char* key, const char* fallback)
{
    auto* edit = new kiv::lineedit(nullptr);
    edit->setFixedWidth(30);
    auto* validator = new QDoubleValidator(0.1, 100, 6, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    edit->setText(w.settings.value(QLatin1String(key), QString::fromLatin1(fallback)).toString());
    QObject::connect(edit, &QLineEdit::textChanged, &w, [&w, key](const QString& text) {
        w.engine().update_images();
        w.settings.setValue(QLatin1String(key), text.toDouble());
    });
    return edit;
}

} // namespace

QWidget* make_shrink_mask_box(MainWindow& w)
{
    auto* box = new kiv::checkbox(MainWindow::tr("Shrink Mask"), nullptr,
                                  w.settings.value(QStringLiteral("shrink_mask"), false).toBool());
    box->setToolTip(MainWindow::tr("Crop the photo by treating all pixels outside the red rectangle as fully "
                                   "transparent.\nThe cropping area can be adjusted by dragging the rectangle borders "
                                   "in the viewport."));
    QObject::connect(box, &QCheckBox::clicked, &w, [&w] { shrink_mask_clicked(w); });
    w.shrink_mask_box = box;
    return box;
}

QHBoxLayout* make_aspect_row(MainWindow& w)
{
    auto* box = new kiv::checkbox(MainWindow::tr("Aspect Ratio:"), nullptr,
                                  w.settings.value(QStringLiteral("cb_aspect_ratio"), false).toBool());
    box->setToolTip(MainWindow::tr("Sets and keeps the shrink rect size at this specified aspect ratio."));
    QObject::connect(box, &QCheckBox::clicked, &w, [&w](bool checked) {
        w.engine().update_images();
        w.settings.setValue(QStringLiteral("cb_aspect_ratio"), checked);
    });
    w.aspect_ratio_box = box;
    w.aspect_numerator_edit = ratio_edit(w, "aspect_ratio_numerator", "4");
    w.aspect_denominator_edit = ratio_edit(w, "aspect_ratio_denominator", "3");
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(w.aspect_numerator_edit);
    row->addWidget(new kiv::label(QStringLiteral(":")));
    row->addWidget(w.aspect_denominator_edit);
    row->addStretch(1);
    return row;
}

QHBoxLayout* make_dust_row(MainWindow& w)
{
    // The dust size is stored with the other panel values, not by the slider.
    refine_row r = make_refine_row(w, MainWindow::tr("Dust remover:"), new kiv::fader_normal(0, 3000, 0, false, false),
                                   999, MainWindow::tr(stain_tip), nullptr);
    w.dust_fader = r.fader;
    w.remove_dust_edit = r.edit;

    kiv::button_dark* stains = make_panel_icon_button(":/images/icon_stain_on.png", true, true);
    stains->set_multicolor_checked_icon(":/images/icon_stain_off.png", -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    stains->set_style(false, false, false, true);
    stains->setChecked(true);
    QObject::connect(stains, &QPushButton::clicked, &w, [&w](bool checked) {
        w.settings.setValue(QStringLiteral("b_show_stain_remover"), checked);
        w.engine().update_images();
    });
    w.highlight_stains_button = stains;
    r.box->addWidget(stains);
    return r.box;
}

QHBoxLayout* make_hole_row(MainWindow& w)
{
    refine_row r = make_refine_row(w, MainWindow::tr("Hole remover:"), new kiv::fader_normal(0, 3000, 0, false, false),
                                   999, MainWindow::tr(stain_tip), "hole_remover");
    w.hole_fader = r.fader;
    w.remove_holes_edit = r.edit;
    return r.box;
}

QHBoxLayout* make_enlarge_row(MainWindow& w)
{
    refine_row r = make_refine_row(
        w, MainWindow::tr("Mask enlarge:"), new kiv::fader_normal(0, 2000, 0, false, false), 100,
        MainWindow::tr("Increases the size of the mask / transparent areas. Can be used to remove unwanted artifacts at "
                       "the edges."),
        "mask_enlarge");
    w.enlarge_fader = r.fader;
    w.mask_enlarge_edit = r.edit;
    return r.box;
}

QHBoxLayout* make_blur_row(MainWindow& w)
{
    refine_row r = make_refine_row(w, MainWindow::tr("Mask blur:"), new kiv::fader_medium(0, 2000, 0, false), 100,
                                   MainWindow::tr("Blurs the mask. Can be used to smooth sharp edges."), "mask_blur");
    w.blur_fader = r.fader;
    w.mask_blur_edit = r.edit;
    auto* in = new kiv::checkbox(MainWindow::tr("In"), nullptr, false);
    in->setToolTip(MainWindow::tr("Activates the alternate blur mode which only blurs towards opaque areas.\nUseful to "
                                  "smooth out the edge without making fully transparent pixels semi transparent again."));
    QObject::connect(in, &QCheckBox::clicked, &w, [&w] { w.engine().update_images(); });
    w.blur_in_box = in;
    r.box->addWidget(in);
    r.box->addSpacing(1);
    return r.box;
}

void shrink_mask_clicked(MainWindow& w)
{
    w.engine().crop_rect = {0, 0, static_cast<double>(w.engine().working_photo().width()), static_cast<double>(w.engine().working_photo().height())};
    const bool on = is_checked(w.shrink_mask_box);
    if (on && !w.engine().crop_placed)
        w.engine().mask_shrink();
    w.engine().update_images();
    w.settings.setValue(QStringLiteral("shrink_mask"), on);
}
