// The navigation panel: the overview of the main view, the brightness around
// the picture, the external view and colour pick buttons and the zoom
// controls, with the read-out that follows every zoom of the main view.
#include "panels/navigation_panel.h"
#include "kiv/base/global_storage.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/dial.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_rows.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/kiv_graphics_view_navigation.h"
#include "window/view_members.h"
#include "window/scene_image.h"
#include "window/wrap_in_panel.h"
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <iostream>

// The percentage cut to a whole number only picks the decimals; the text shows the full value. A
// scale of 0.05 gives 5.00%, 0.5 gives 50.0%, and 1.0 gives 100% with a leading space, as the
// field is 4 wide. Just under a limit the text can be longer: 0.09999 is 9.999 percent, takes two
// decimals and reads 10.00%.
QString zoom_readout_text(double scale)
{
    double percent = scale * 100.0;
    if (!std::isfinite(percent))
        percent = 100.0;
    // Converting a double beyond the range of int is undefined, so the value is held within 1e9
    // either way first. Both limits lie far from 10 and 100, so the choice of decimals is
    // unaffected.
    const int whole = static_cast<int>(std::min(std::max(percent, -1e9), 1e9));
    const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    return QStringLiteral("%1%").arg(percent, 4, 'f', decimals);
}

namespace {

// A tool tip takes over the style sheet of its widget, so each sheet set on a zoom control below
// adds this rule to give the tip its own look.
const char* const tip_style =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";

} // namespace

// The main view should exist by now: the navigation view is made from it and the zoom hook is set
// on it, and both are skipped without it. The hooks look up the views at the time they run, so the
// external view may come later.
void navigation_panel::build(QVBoxLayout* column)
{
    navigation_panel_controls& c = controls_;
    view_members& v = views_;
    c.navigation_fold = add_panel_cell(column, tr("Navigator"), 410, /*topless=*/true).fold;

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 15, 10);
    grid->setSpacing(0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(1, 97);

    if (v.main_view && !v.navigation_view) {
        v.navigation_view = new kiv_graphics_view_navigation(v.main_view);
        v.navigation_view->setFixedSize(240, 150);
        v.navigation_view->setStyleSheet(QStringLiteral("border: 2px solid rgb(55,63,61);"));
    }
    // Tested apart from the making above, so that a navigation view from before is placed as well.
    if (v.navigation_view)
        grid->addWidget(v.navigation_view, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignBottom);

    auto* brightness = new kiv_dial(0, 255, 0);
    brightness->setFixedSize(77, 61);
    brightness->setToolTip(tr("Change the background brightness of the viewport"));
    brightness->pre_paint_hook = [](QPainter& painter, int& dx, int& dy) {
        // Static, so the image is read on the first paint and reused on later ones.
        static const QImage background(QStringLiteral(":/gui/poti/background.png"));
        painter.drawImage(0, 0, background);
        dx = 16;
        dy = 0;
    };
    brightness->value_changed_hook = [this](float value) {
        // One arg call fills all three %1, so a value of 47.9 becomes rgb(47,47,47). The rule is
        // added at the end of a view's sheet: the other rules stay, and of several backgrounds the
        // last one wins.
        const QString rule = QStringLiteral("background:rgb(%1,%1,%1);").arg(static_cast<int>(value));
        kiv_graphics_view* main_view = views_.main_view;
        kiv_graphics_view_external* external_view = views_.external_view;
        if (main_view)
            main_view->setStyleSheet(main_view->styleSheet() + rule);
        if (external_view) {
            external_view->setStyleSheet(external_view->styleSheet() + rule);
            external_view->fit();
            external_view->update();
            external_view->fit();
        }
        window_.update();
    };
    c.brightness_dial = brightness;
    grid->addWidget(brightness, 0, 1, Qt::AlignHCenter);

    kiv::button_dark* external = make_panel_icon_button(":/images/icon_external_view.png", false, false);
    external->setFixedSize(31, 31);
    external->setToolTip(tr("Open the external view.\nThe external view is a window that mirrors the viewport. It can be "
                            "used e.g. to display a preview to the customer."));
    QObject::connect(external, &QPushButton::clicked, &window_, [this] {
        kiv_graphics_view_external* external_view = views_.external_view;
        if (!external_view) {
            std::cerr << "window_external_view is nullptr!!" << std::endl;
            return;
        }
        if (external_view->isVisible()) {
            external_view->hide();
        } else {
            external_view->show();
            // fitInView works from the size of the view, so it comes after show().
            external_view->fitInView(external_view->sceneRect(), Qt::KeepAspectRatio);
        }
        external_view->fit();
    });
    grid->addWidget(external, 1, 1, Qt::AlignHCenter);

    auto* pipette = new kiv::button_dark(&window_);
    pipette->set_icon(":/images/pipette.png", -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    pipette->setFixedSize(31, 31);
    pipette->setToolTip(tr("Pick a color for use in Tarnell. Left click to pick, press Escape to abort."));
    // Read once, while building: without the flag the button exists but is disabled and hidden,
    // and a later change of the flag does not by itself bring it back.
    const bool remote = kiv::global_storage<std::string, bool>::get("in_remote_mode", false);
    pipette->setEnabled(remote);
    pipette->setVisible(remote);
    QObject::connect(pipette, &QPushButton::clicked, &window_, [this] { host_.pick_colour(); });
    c.pipette_button = pipette;
    grid->addWidget(pipette, 1, 2, Qt::AlignHCenter);

    auto* list = new kiv::combobox(true, nullptr);
    for (int percent : {1, 2, 5, 10, 25, 50, 100, 150, 200, 500, 1000})
        list->addItem(QStringLiteral("%1%").arg(percent), percent);
    list->setCurrentIndex(-1);
    list->setMaxVisibleItems(20);
    // An editable list can show text that is no entry, such as 37.5%, which the read-out needs;
    // the read-only field keeps a person from typing there.
    list->setEditable(true);
    list->lineEdit()->setReadOnly(true);
    list->setFixedSize(63, 18);
    list->setToolTip(tr("Change the viewport zoom level to the selected percentage"));
    list->setStyleSheet(QStringLiteral(
        "QComboBox{font-size:11px;color:rgb(198,213,210);background-color:rgb(47,47,47);border-style:solid;"
        "border-color:rgb(55,63,61);border-width:0px 2px 2px 2px;selection-background-color:black;}"
        "QComboBox::drop-down{border:none;width:20px;}QComboBox::down-arrow{image:url(:/images/Button_combo.png);}") +
                        tip_style);
    // activated comes only from a person's choice, and also when the same entry is chosen again,
    // so 100% works once more after another zoom. Setting the field's text does not trigger it.
    QObject::connect(list, QOverload<int>::of(&QComboBox::activated), &window_,
                     [this, list](int) { host_.zoom(list->currentData().toFloat()); });
    c.zoom_list = list;

    auto* one = new QPushButton(QStringLiteral("1:1"));
    one->setToolTip(tr("Set the viewport zoom level to 100%\n(each image pixel has the size of a screen pixel, \"1:1\")"));
    one->setStyleSheet(QStringLiteral("QPushButton{font-size:11px;border-style: solid; border-color: rgb(55,63,61); "
                                      "border-width: 0px 2px 2px 0px;}") +
                       tip_style);
    one->setFixedSize(31, 18);
    c.one_to_one_button = one;
    QObject::connect(one, &QPushButton::clicked, &window_, [this] {
        kiv_graphics_view* main_view = views_.main_view;
        if (main_view) {
            const QTransform t = main_view->transform();
            // Only the two scale factors become 1; the other elements stay. This bypasses
            // host_.zoom, and setTransform does not call the read-out, so the hook is run by hand
            // afterwards.
            main_view->setTransform(QTransform(1, t.m12(), t.m13(), t.m21(), 1, t.m23(), t.m31(), t.m32(), t.m33()));
        }
        if (views_.zoom_readout_hook)
            views_.zoom_readout_hook();
    });

    auto* fit_all = new QPushButton(tr("Fit", "Button in Navigator panel"));
    fit_all->setToolTip(tr("Fix the image into the viewport"));
    fit_all->setStyleSheet(QStringLiteral("QPushButton{font-size:11px;border-style: solid; border-color: "
                                          "rgb(55,63,61); border-width: 0px 2px 2px 0px; padding: 0em 0.5em 0em 0.5em;}") +
                           tip_style);
    fit_all->setFixedHeight(18);
    QObject::connect(fit_all, &QPushButton::clicked, &window_, [this] { host_.fit_main_view(); });
    c.navigation_fit_button = fit_all;

    auto* fader = new kiv::fader_small(10, 1000, 100, false);
    fader->setToolTip(tr("Move to change the viewport zoom level"));
    fader->value_changed_hook = [this](float percent) { host_.zoom(percent); };
    c.zoom_fader = fader;

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(list);
    row->addWidget(one);
    row->addWidget(fit_all);
    row->addWidget(fader);
    row->addStretch(1);
    grid->addLayout(row, 2, 0, 1, 4, Qt::AlignLeft | Qt::AlignTop);

    v.zoom_readout_hook = [this] {
        // With nothing to show, the fit of nothing (10000 %) is no zoom a
        // person chose: the field stays empty and the fader at its start.
        const bool empty = views_.main_item && !views_.main_item->shows_image();
        const double s = views_.main_view ? views_.main_view->transform().m11() : 1.0;
        QComboBox* zoom_list = controls_.zoom_list;
        if (zoom_list && zoom_list->lineEdit())
            zoom_list->lineEdit()->setText(empty ? QString() : zoom_readout_text(s));
        if (kiv::fader* zoom_fader = controls_.zoom_fader) {
            const double percent = empty || !std::isfinite(s) ? 100.0 : s * 100.0;
            // Held to the range of 10 to 1000 the fader was made with: a scale of 0.05 puts it at
            // 10 while the field reads 5.00%, and a scale of 25 puts it at 1000 while the field
            // reads 2500%.
            zoom_fader->set_value(static_cast<float>(std::min(std::max(percent, 10.0), 1000.0)), false);
        }
    };
    // The hook is copied, so this has to follow its assignment, and one set later in
    // zoom_readout_hook alone would not reach the main view.
    if (v.main_view)
        v.main_view->zoom_hook = v.zoom_readout_hook;

    c.navigation_fold->set_content_layout(grid);
}
