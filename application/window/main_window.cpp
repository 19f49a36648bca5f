// The window's construction in its fixed order and its destruction. Each
// place that another concern fills is one call here.
#include "window/main_window.h"

#include "engine/lut_icc.h"
#include "kiv/base/global_storage.h"
#include "kiv/ui/application_information_box.h"
#include "kiv/ui/application_log.h"
#include "kiv/widgets/black_white_point_optimizer.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/colorpicker.h"
#include "kiv/widgets/fonts.h"
#include "kiv/ui/scrollbars.h"
#include "window/batch_input_guard.h"
#include "window/kiv_graphics_view.h"
#include "window/startup_arguments.h"
#include "window/wrap_in_panel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsScene>
#include <QIcon>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

QPointer<MainWindow> MainWindow::instance;

void MainWindow::report_problem(QMessageBox::Icon icon, const QString& title, const QString& text,
                                const QString& line)
{
    problems.report(icon, title, text, line);
}

std::function<QRect(QWidget*)> available_screen_area = [](QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
};

namespace {

namespace p = kiv::qt::property;

// The window's size for the available area of its screen (the minimum size
// may still widen it).
QSize window_size_for(const QRect& available)
{
    return QSize(std::min(available.width(), 1300) - 20, std::min(available.height(), 940) - 60);
}

// Ctrl+Shift+L and Ctrl+Shift+R open the application log (or raise it when open).
void add_log_shortcuts(kiv::application_log* log, QWidget* widget)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_L),
                                     QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_R)}) {
        auto* shortcut = new QShortcut(keys, widget);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, log, &kiv::application_log::open_log_window);
    }
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : kiv::main_window(parent)
    , remote_server(std::make_unique<kiv::ipc_v2_server>())
{
    connect_engine();
    connect_workflow();
    engine().icc_lut = kiv::make_icc_lut();
    colour_picker = new kiv::colorpicker(this);
    install_deletion_guard();
    auto* guard = new batch_input_guard(*this, workflow(), problems);
    // What the person holds ends where their presses are refused, and when
    // a photo nobody at the window asked for (the companion's, a newcomer)
    // replaces the one it was held on: a key, a button on a panel's knot or
    // fader, a colour pick. A photo the person asked for (opened, stepped
    // to, a folder batch's next) ends only a drag held on the window or its
    // external view, as the view ends a stroke: a held Ctrl+Right steps on,
    // a held Cancel in the saving window still ends the batch.
    const auto cut_held = [this, guard](bool every_window) {
        guard->cut_held_input(every_window);
        if (colour_picker && colour_picker->is_picking())
            colour_picker->abort_picking();
    };
    connect(&flow, &photo_workflow::presses_refused, guard,
            [this, cut_held] { cut_held(!flow.batch_running()); });
    connect(&flow, &photo_workflow::working_photo_changed, guard, [this, guard, cut_held] {
        if (flow.unasked_load_running())
            cut_held(true);
        else
            guard->end_held_drag();
    });
    connect(&flow, &photo_workflow::batch_input_due, guard, [guard] { guard->give_kept_input(); });

    kiv::button_dark::enable_padding = false;

    if (kiv::application_log* log = kiv::application_log::instance()) {
        add_log_shortcuts(log, this);
        log->register_command(QStringLiteral("multithreading"), [this](QString) { toggle_multithreading(); },
                              false);
    }

    engine().lut = kiv::lut_rgba_variable::identity(17);
    engine().calc_lut_full();

    kiv::add_application_fonts();
    QApplication::setFont(QFont(QStringLiteral("FreeSans"), 12));

    if (remote_mode_requested(QCoreApplication::arguments()))
        start_remote_mode();

    instance = this;
    problems.take_over_critical_boxes();

    const QRect available = available_screen_area(this);
    resize(window_size_for(available));
    setMinimumSize(1130, 400);
    if (available.width() < 1130)
        move(10, 10);

    auto* central = new QWidget(this);
    central->setStyleSheet(QStringLiteral("background-color:rgb(47,47,47);color:rgb(184,196,191);"
                                          "border-color:rgb(99,99,99);font-size:12px;"));
    central_layout = new kiv::qt::layout(central, 1, false);
    setCentralWidget(central);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MV.ico")));

    restore_save_folder();

    display_profile = kiv::monitor_profile_helper::get_primary_display_profile();

    add_header_bar();

    body_layout = central_layout->add(new kiv::qt::layout(2, false));
    view_column = body_layout->add(new QVBoxLayout);
    view_column->setContentsMargins(0, 0, 0, 0);
    view_column->setSpacing(0);
    build_views(view_column);
    if (main_view)
        kiv::style_scrollbars(main_view);
    build_thumbnail_strip(view_column);
    build_panel_column();

    add_button_shortcuts();
    connect(colour_picker, &kiv::colorpicker::picked, this, &MainWindow::colour_picked);
    kiv::application_information_box::install(this, {});
    add_remaining_shortcuts();

    // The first desktop open-file event always counts as a new photo.
    file_open_timer.start -= std::chrono::seconds(100);

    restore_settings();
    themes.restore();
    open_startup_files(QCoreApplication::arguments());
    if (bw_point_widget)
        bw_point_widget->update_value_midrange_by_value();
    workflow().refresh_detect_newcomer_list();
    app_nap.start_user(QStringLiteral("Moravel"));

    if (settings.contains(QStringLiteral("window_geometry")))
        restoreGeometry(settings.value(QStringLiteral("window_geometry")).toByteArray());

    if (remote_server->is_listening()) {
        qDebug("Staring IPC queue processing.");
        remote_server->resume_command_queue();
    }

    construction_complete = true;

    half_second_timer = new QTimer(this);
    connect(half_second_timer, &QTimer::timeout, &flow, &photo_workflow::qtimer_every_half_second);
    half_second_timer->start(500);

    QTimer::singleShot(1, this, [this] { scroll_to_current_thumbnail(); });
}

void MainWindow::build_thumbnail_strip(QVBoxLayout* column)
{
    auto* strip = new QWidget;
    thumbnail_layout = new QHBoxLayout(strip);
    thumbnail_layout->setSpacing(15);
    thumbnail_layout->setContentsMargins(10, 5, 10, 5);
    thumbnail_layout->setAlignment(Qt::AlignLeft);

    thumbnail_scroll_area = new QScrollArea;
    thumbnail_scroll_area->setStyleSheet(QStringLiteral("border-style:none;"));
    thumbnail_scroll_area->setWidgetResizable(true);
    thumbnail_scroll_area->setAlignment(Qt::AlignTop);
    thumbnail_scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thumbnail_scroll_area->setFixedHeight(100);
    thumbnail_scroll_area->setWidget(strip);
    kiv::style_scrollbars(thumbnail_scroll_area);

    thumbnail_panel = new kiv::panel;
    wrap_in_panel(thumbnail_panel, thumbnail_scroll_area, false);
    column->addWidget(thumbnail_panel);
}

void MainWindow::build_panel_column()
{
    panel_scroll_area = new QScrollArea;
    panel_scroll_area->setStyleSheet(QStringLiteral("border-style:none;"));
    panel_scroll_area->setContentsMargins(0, 0, 0, 0);
    panel_scroll_area->setWidgetResizable(true);
    panel_scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel_scroll_area->horizontalScrollBar()->setEnabled(false);
    kiv::style_scrollbars(panel_scroll_area);

    auto* holder = new QWidget;
    panel_column = new QVBoxLayout(holder);
    panel_column->setContentsMargins(0, 0, 0, 0);
    panel_column->setSpacing(0);
    panel_scroll_area->setWidget(holder);
    body_layout->add(panel_scroll_area, p::column_width(panel_column_width));

    navigation_cell.build(panel_column);
    photo_cell.build(panel_column);
    mask_cell.build(panel_column);
    background_cell.build(panel_column);
    modifications_cell.build(panel_column);
    add_theme_cell(panel_column);
    save_cell.build(panel_column);
    panel_column->addStretch(1);
}
