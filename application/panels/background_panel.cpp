/*
 * Builds the controls for choosing a background and routes their clicks. build() creates the
 * widgets, stores the ones used later in the shared controls struct and connects them; the loading
 * and switching itself is left to the host, while the blur fader asks the engine directly for new
 * images. Opening a file and stepping to a neighbour both end in a simulated click on the image
 * type button, so that the checked button and the host's background type change along one path.
 */
#include "panels/background_panel.h"
#include "kiv/base/event_turns.h"
#include "engine/keying_engine.h"
#include "kiv/base/profiling_timer.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/combobox.h"
#include "kiv/widgets/fader.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/widget_fold.h"
#include "panels/panel_rows.h"
#include "window/wrap_in_panel.h"
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One type button's resource path and its untranslated tip, which build() translates when it makes
// the button.
struct type_button {
    const char* icon;
    const char* tip;
};

// The index is the type number given to the host: 0 transparent, 1 white, 2 black, 3 image.
// Reordering the rows would change what a click means. The macro only marks the tips for
// translation; its context must stay equal to the class name that tr() looks them up under.
const type_button type_buttons[4] = {
    {":/images/button_bg_transparent.png", QT_TRANSLATE_NOOP("background_panel", "Set background to transparent")},
    {":/images/button_bg_white.png", QT_TRANSLATE_NOOP("background_panel", "Set background to white")},
    {":/images/button_bg_black.png", QT_TRANSLATE_NOOP("background_panel", "Set background to black")},
    {":/images/button_bg_image.png", QT_TRANSLATE_NOOP("background_panel", "Set background to loaded image")},
};

} // namespace

void background_panel::build(QVBoxLayout* column)
{
    background_panel_controls& c = controls_;
    c.background_fold = add_panel_cell(column, tr("Background")).fold;

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 0, 15, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(1, 1);

    auto* group = new QButtonGroup(&window_);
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
        // White is type 1 but has group id 2, and black is type 2 but has id 1. Code that asks the
        // group for its checked id must therefore not use it as a type number.
        group->addButton(b, group_ids[type]);
        grid->addWidget(b, 0, type);
        // Connected to clicked, not toggled, so the setChecked call below marks the transparent
        // button without calling the host.
        QObject::connect(b, &QPushButton::clicked, &window_, [this, type] { host_.background_type_clicked(type); });
        c.background_type_buttons[type] = b;
    }
    c.background_image_button = c.background_type_buttons[3];
    c.background_type_buttons[0]->setChecked(true);
    // The image button starts hidden. Qt's click() still works on a hidden button as long as it is
    // enabled, so the handlers below can use it.
    c.background_type_buttons[3]->hide();

    kiv::button_dark* open = make_panel_icon_button(":/images/icon_open.png", false, false);
    open->setToolTip(tr("Load background image"));
    auto* path = new kiv::lineedit(nullptr);
    path->setReadOnly(true);
    path->setFixedHeight(22);
    c.background_path_edit = path;
    kiv::button_dark* previous = make_panel_icon_button(":/images/icon_arrow_left.png", false, false);
    previous->setToolTip(tr("Load previous background (alphabetically)"));
    kiv::button_dark* next = make_panel_icon_button(":/images/icon_arrow_right.png", false, false);
    next->setToolTip(tr("Load next background (alphabetically)"));
    grid->addWidget(open, 0, 4);
    grid->addWidget(path, 0, 5);
    grid->addWidget(previous, 0, 6);
    grid->addWidget(next, 0, 7);

    QObject::connect(open, &QPushButton::clicked, &window_, [this] { open_background_file(); });
    // The host steps first, then the click selects the image type. Stepping while white is active
    // thus also switches from white to the picture.
    QObject::connect(previous, &QPushButton::clicked, &window_, [this] {
        host_.background_previous();
        controls_.background_type_buttons[3]->click();
    });
    QObject::connect(next, &QPushButton::clicked, &window_, [this] {
        host_.background_next();
        controls_.background_type_buttons[3]->click();
    });

    auto* blur_label = new kiv::label(tr("Blur: "));
    auto* blur_edit = new kiv::lineedit(nullptr);
    blur_edit->setText(QStringLiteral("0"));
    blur_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    blur_edit->setValidator(new strict_int_validator(0, 100, blur_edit));
    blur_edit->setToolTip(tr("Blur the background image"));
    blur_edit->setFixedSize(30, 20);
    c.background_blur_edit = blur_edit;
    auto* blur = new kiv::fader_normal(0, 100, 5, false, false);
    blur->setToolTip(tr("Blur the background image"));
    // Dragging only rewrites the number, for example 5 as "5" and 12.5 as "12.5". The images are
    // updated once, when the slider is released, rather than at every step of the drag.
    blur->value_changed_hook = [blur_edit](float v) { blur_edit->setText(QString::number(double(v), 'g', 6)); };
    QObject::connect(blur, &QSlider::sliderReleased, &window_, [this] { engine_.update_images(); });
    c.background_blur_fader = blur;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    row->addWidget(blur_label);
    row->addWidget(blur_edit);
    row->addWidget(blur, 1, Qt::AlignLeft);
    grid->addLayout(row, 1, 0, 1, 8, Qt::AlignLeft);
    // These three widgets are collected so that they can be shown and hidden together.
    c.image_only_widgets.insert(c.image_only_widgets.end(), {blur_label, blur_edit, blur});

    // The fold takes its height from the rows it holds now: the blur row is
    // counted before it is hidden, so the panel has room for it once a
    // picture is chosen.
    c.background_fold->set_content_layout(grid);
    for (QWidget* w : c.image_only_widgets)
        w->hide();
}

// Starts the file dialog in the folder stored under path_background, else the one under
// photo_path, else the pictures folder. The pictures folder also replaces a stored folder that no
// longer exists, such as one on an unplugged drive.
void background_panel::open_background_file()
{
    kiv::profiling_timer timer("open background", true);
    QString start = settings_.value(QStringLiteral("path_background"),
                                    settings_.value(QStringLiteral("photo_path"), pictures_folder()).toString())
                        .toString();
    if (!QDir(start).exists())
        start = pictures_folder();
    const QString file = ask_image_file(&window_, tr("Open Background"), start);
    // When the host refuses the change, the type buttons stay as they are.
    if (!host_.open_background(file))
        return;
    kiv::let_events_run();
    // The click is delayed so that it runs from the event loop after this function has returned.
    // With the window as context object, Qt drops the pending call if the window is destroyed
    // first.
    QTimer::singleShot(5, &window_, [this] { controls_.background_type_buttons[3]->click(); });
}
