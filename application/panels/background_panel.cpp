// The background panel: transparent, white, black or the loaded picture as
// background, opening and stepping pictures, and the picture's blur.
#include "kiv/base/profiling_timer.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_rows.h"
#include "window/kiv_graphics_view.h"
#include "window/kiv_graphics_view_external.h"
#include "window/main_window.h"
#include "window/wrap_in_panel.h"
#include "window/scene_image.h"
#include "workflow/folder_listing.h"
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct type_button {
    const char* icon;
    const char* tip;
};

const type_button type_buttons[4] = {
    {":/images/button_bg_transparent.png", QT_TRANSLATE_NOOP("MainWindow", "Set background to transparent")},
    {":/images/button_bg_white.png", QT_TRANSLATE_NOOP("MainWindow", "Set background to white")},
    {":/images/button_bg_black.png", QT_TRANSLATE_NOOP("MainWindow", "Set background to black")},
    {":/images/button_bg_image.png", QT_TRANSLATE_NOOP("MainWindow", "Set background to loaded image")},
};

} // namespace

void MainWindow::add_background_cell(QVBoxLayout* column)
{
    background_fold = add_panel_cell(column, tr("Background")).fold;

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 15, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(1, 1);

    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Ids as the group knows them: transparent 0, black 1, white 2, image 3.
    const int group_ids[4] = {0, 2, 1, 3};
    for (int type = 0; type < 4; ++type) {
        auto* b = new kiv::button_dark(nullptr);
        b->set_multicolor_icon(type_buttons[type].icon, -1, -1, 0xFFF0F0F0u, 0xFF818885u);
        b->set_style(true, true, false, true);
        b->setCheckable(true);
        b->setFixedSize(23, 22);
        b->setToolTip(tr(type_buttons[type].tip));
        group->addButton(b, group_ids[type]);
        grid->addWidget(b, 0, type);
        connect(b, &QPushButton::clicked, this, [this, type] { background_type_clicked(type); });
        background_type_buttons[type] = b;
    }
    background_image_button = background_type_buttons[3];
    background_type_buttons[0]->setChecked(true);
    background_type_buttons[3]->hide();

    kiv::button_dark* open = make_panel_icon_button(":/images/icon_open.png", false, false);
    open->setToolTip(tr("Load background image"));
    auto* path = new kiv::lineedit(nullptr);
    path->setReadOnly(true);
    path->setFixedHeight(22);
    background_path_edit = path;
    kiv::button_dark* previous = make_panel_icon_button(":/images/icon_arrow_left.png", false, false);
    previous->setToolTip(tr("Load previous background (alphabetically)"));
    kiv::button_dark* next = make_panel_icon_button(":/images/icon_arrow_right.png", false, false);
    next->setToolTip(tr("Load next background (alphabetically)"));
    grid->addWidget(open, 0, 4);
    grid->addWidget(path, 0, 5);
    grid->addWidget(previous, 0, 6);
    grid->addWidget(next, 0, 7);

    connect(open, &QPushButton::clicked, this, [this] {
        kiv::profiling_timer timer("open background", true);
        QString start = settings.value(QStringLiteral("path_background"),
                                       settings.value(QStringLiteral("photo_path"), pictures_folder()).toString())
                            .toString();
        if (!QDir(start).exists())
            start = pictures_folder();
        const QString file = ask_image_file(this, tr("Open Background"), start);
        load_background(file, true, true);
        QCoreApplication::processEvents();
        QTimer::singleShot(5, this, [this] { background_type_buttons[3]->click(); });
    });
    connect(previous, &QPushButton::clicked, this, [this] {
        background_previous();
        background_type_buttons[3]->click();
    });
    connect(next, &QPushButton::clicked, this, [this] {
        background_next();
        background_type_buttons[3]->click();
    });

    auto* blur_label = new kiv::label(tr("Blur: "));
    auto* blur_edit = new kiv::lineedit(nullptr);
    blur_edit->setText(QStringLiteral("0"));
    blur_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    blur_edit->setValidator(new strict_int_validator(0, 100, blur_edit));
    blur_edit->setToolTip(tr("Blur the background image"));
    blur_edit->setFixedSize(30, 20);
    background_blur_edit = blur_edit;
    auto* blur = new kiv::fader_normal(0, 100, 5, false, false);
    blur->setToolTip(tr("Blur the background image"));
    blur->value_changed_hook = [blur_edit](float v) { blur_edit->setText(QString::number(double(v), 'g', 6)); };
    connect(blur, &QSlider::sliderReleased, this, [this] { engine().update_images(); });
    background_blur_fader = blur;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    row->addWidget(blur_label);
    row->addWidget(blur_edit);
    row->addWidget(blur, 1, Qt::AlignLeft);
    grid->addLayout(row, 1, 0, 1, 8, Qt::AlignLeft);
    image_only_widgets.insert(image_only_widgets.end(), {blur_label, blur_edit, blur});

    // The fold takes its height from the rows it holds now: the blur row is
    // counted before it is hidden, so the panel has room for it once a
    // picture is chosen.
    background_fold->set_content_layout(grid);
    for (QWidget* w : image_only_widgets)
        w->hide();
}

void MainWindow::background_type_clicked(int type)
{
    const int old = main_view_background_type();
    if (type == 3 && !engine().background_work)
        return;
    auto finish = [this] {
        fit(false);
        refit_external_view();
        set_output_text();
        if (engine().view_mode == 4)
            engine().update_images();
        refit_external_view();
        update();
    };
    auto centre_point = [this] {
        const QRect r = main_view->viewport()->rect();
        return main_view->mapToScene(QPoint((r.right() - r.left() - 9) / 2, (r.bottom() - r.top() - 9) / 2));
    };
    const float r = main_item && engine().working_photo() && main_item->photo_scale > 0
                        ? static_cast<float>(engine().background_work.width()) /
                              (static_cast<float>(engine().working_photo().width()) / main_item->photo_scale)
                        : 1.0f;
    if (type < 3) {
        if (type != 2 && main_view)
            main_view->update();
        for (QWidget* w : photo_placement_controls)
            w->hide();
        for (QWidget* w : {photo_shift_header, photo_scale_header})
            if (w)
                w->hide();
        for (QWidget* w : plain_background_widgets)
            w->show();
        for (QWidget* w : image_only_widgets)
            w->hide();
        if (engine().view_mode == 3 && old == 3 && main_view && main_item && r > 0) {
            const QPointF c = (centre_point() - QPointF(main_item->painted_shift)) / r;
            zoom(static_cast<float>(main_view->transform().m11() * r * 100.0));
            set_main_scene_rect(QRectF(0, 0, engine().working_photo().width(), engine().working_photo().height()));
            main_view->centerOn(c);
        }
        if (main_view)
            main_view->background_type = static_cast<unsigned char>(type);
        finish();
        return;
    }
    for (QWidget* w : photo_placement_controls)
        w->show();
    if (main_view) {
        main_view->background_type = 3;
        display_shift_scale(photo_fold ? !photo_fold->is_folded() : true);
        main_view->background_type = static_cast<unsigned char>(old);
    }
    for (QWidget* w : plain_background_widgets)
        w->hide();
    for (QWidget* w : image_only_widgets)
        w->show();
    // The output then takes the background's size: the subject-relative
    // sizes do not apply to an image background.
    for (QAbstractButton* b : {keep_subject_radio, center_subject_radio, padding_px_button, padding_percent_button,
                               margin_px_button, margin_percent_button})
        if (is_checked(b)) {
            if (keep_original_size_radio)
                keep_original_size_radio->setChecked(true);
            break;
        }
    if (engine().view_mode == 3 && old != 3 && main_view && main_item && r > 0) {
        const QPointF c = centre_point() * r + QPointF(main_item->painted_shift);
        zoom(static_cast<float>(main_view->transform().m11() / r * 100.0));
        set_main_scene_rect(QRectF(0, 0, engine().background_work.width(), engine().background_work.height()));
        main_view->centerOn(c);
        QTimer::singleShot(0, this, [this] { background_type_buttons[3]->click(); });
    }
    if (main_view)
        main_view->background_type = 3;
    finish();
}
