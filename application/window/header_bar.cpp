// The header bar: the top strip (reset, settings, the notice strip's place,
// about, help) and the header row with the five view-mode buttons, delete,
// save, process folder and the logo; and the switch between the view modes.
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/label.h"
#include "kiv/widgets/layout.h"
#include "window/kiv_graphics_view.h"
#include "window/about_changelog.h"
#include "window/main_window.h"
#include "window/problem_notice.h"
#include "window/scene_image.h"
#include <QButtonGroup>
#include <QLabel>
#include <QTimer>
#include <cmath>

namespace p = kiv::qt::property;

namespace {

constexpr unsigned tint_highlight = 0xFFF0F0F0;
constexpr unsigned tint_normal = 0xFF818885;

// The button is made without a parent; the callers here place it with a layout's add(). Both kinds
// of icon get the same two tints.
kiv::button_dark* icon_button(const QString& icon, bool multicolour, bool header, const QString& tooltip)
{
    auto* button = new kiv::button_dark;
    if (header)
        button->set_type(QStringLiteral("header"));
    if (multicolour)
        button->set_multicolor_icon(icon, -1, -1, kiv::pixel_argb(tint_highlight), kiv::pixel_argb(tint_normal));
    else
        button->set_icon(icon, -1, -1, kiv::pixel_argb(tint_highlight), kiv::pixel_argb(tint_normal));
    button->setToolTip(tooltip);
    return button;
}

QLabel* sign_label(const QString& sign)
{
    auto* label = new QLabel(sign);
    label->setStyleSheet(QStringLiteral("font-size:24px;font-weight:bold;color:rgb(215,215,215);"
                                        "background-image:none;background-color:none;text-align:center;"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

// A template, because the engine's pictures need only share width() and height(); a picture with
// either at zero counts as absent.
template <class T>
bool has_pixels(const T& image)
{
    return image.width() > 0 && image.height() > 0;
}

} // namespace

// Without a central layout nothing is built and the button pointers stay as they were, which is
// why check_view_mode_button() and post_click() test for null.
void MainWindow::add_header_bar()
{
    if (!central_layout)
        return;
    // The top strip.
    auto* top = central_layout->add(new kiv::qt::layout(5, false), p::margin_top(5), p::height(27), p::row_height(32));
    reset_button = icon_button(QStringLiteral(":/images/icon_undo.png"), false, false,
                               tr("Reset all values to their defaults"));
    top->add(reset_button, [this] { reset_all_values(); }, p::size(23, 22), p::margin_left(30), p::column_width(52));
    settings_button = icon_button(QStringLiteral(":/images/icon_settings.png"), false, false,
                                  tr("Open the settings dialog"));
    top->add(settings_button, [this] { open_settings_dialog(); }, p::size(23, 22), p::margin_left(10),
             p::column_width(32));
    // The notice strip's place: kept whether it shows or not, off the views,
    // so that nothing moves when it comes or goes and it hides no work.
    notice = problems.build_notice();
    top->add(notice, p::height(problem_notice::line_height()), p::margin_left(10), p::margin_right(10));
    about_button = icon_button(QStringLiteral(":/images/icon_about.png"), false, false,
                               tr("Show information about the application"));
    top->add(about_button, [this] { show_about(this); }, p::size(23, 22), p::margin_right(10), p::column_width(43));
    help_button = icon_button(QStringLiteral(":/images/icon_help.png"), false, false,
                              tr("Show documentation, shortcuts and usage information"));
    top->add(help_button, [this] { show_help(); }, p::size(23, 22), p::margin_right(30), p::column_width(52));

    // The header row.
    auto* header = central_layout->add(
        new kiv::qt::layout(12, false), p::row_height(66),
        p::background_style_sheet(QStringLiteral("background-color:none;background-image:url(:/images/"
                                                 "head_medium_dark_without_shadow.png);")),
        p::style_sheet(QStringLiteral("background-color:none;background-image:none;")));
    struct mode_button {
        const char* icon;
        bool multicolour;
        const char* tooltip;
    };
    // The position in this table is the view mode itself: it becomes the button's id in the group
    // and the number given to switch_view_mode(). QT_TR_NOOP only marks the texts for translation;
    // tr() in the loop below translates them.
    const mode_button modes[5] = {
        {":/images/icon_mode_0.png", false, QT_TR_NOOP("Switch to the photo view")},
        {":/images/icon_mode_1.png", false, QT_TR_NOOP("Switch to the mask view")},
        {":/images/icon_mode_2.png", true, QT_TR_NOOP("Switch to the background view")},
        {":/images/icon_mode_3.png", true, QT_TR_NOOP("Switch to the composite view")},
        // The output view shows the same picture as the composite view.
        {":/images/icon_mode_3.png", true, QT_TR_NOOP("Switch to the output view")},
    };
    // Set after the first three buttons, so the row reads photo + mask + background = composite;
    // no sign stands between the composite and output buttons.
    const char* signs[3] = {"+", "+", "="};
    view_mode_buttons = new QButtonGroup(this);
    view_mode_buttons->setExclusive(true);
    for (int mode = 0; mode < 5; ++mode) {
        kiv::button_dark* button = icon_button(QString::fromLatin1(modes[mode].icon), modes[mode].multicolour, true,
                                               tr(modes[mode].tooltip));
        button->setCheckable(true);
        button->setChecked(mode == 0);
        const auto on_click = [this, mode] { switch_view_mode(mode); };
        // The first button's column is 98 wide, its 68 pixels plus the left margin of 30; the
        // others take 68.
        if (mode == 0)
            header->add(button, on_click, p::size(68, 46), p::margin_left(30), p::background_disable(),
                        p::column_width(98));
        else
            header->add(button, on_click, p::size(68, 46), p::background_disable(), p::column_width(68));
        if (mode < 3)
            header->add(sign_label(QString::fromLatin1(signs[mode])), p::width(24), p::height(30),
                        p::background_disable(), p::column_width(30));
        view_mode_button[mode] = button;
    }
    // The id given here is what check_view_mode_button() looks up, so it must stay equal to the
    // mode.
    for (int mode = 0; mode < 5; ++mode)
        view_mode_buttons->addButton(view_mode_button[mode], mode);
    composite_view_button = view_mode_button[3];

    delete_button = icon_button(QStringLiteral(":/images/icon_trash_big.png"), false, true,
                                tr("Delete the current photo and saved image."));
    header->add(delete_button, [this] { workflow().slot_remove_single(); }, p::size(46, 46), p::margin_left(50),
                p::background_disable(), p::column_width(96));
    save_button = icon_button(QStringLiteral(":/images/icon_save_picture.png"), true, true, tr("Save this photo"));
    header->add(save_button, [this] { workflow().slot_save_single(); }, p::size(90, 46), p::margin_left(10),
                p::background_disable(), p::column_width(100));
    process_folder_button = icon_button(QStringLiteral(":/images/icon_save_folder.png"), false, true,
                                        tr("Process all photos from this folder"));
    header->add(process_folder_button, [this] { workflow().start_save_folder(); }, p::size(90, 46), p::margin_left(10),
                p::background_disable(), p::column_width(100));
    auto* logo = new QWidget;
    logo->setStyleSheet(QStringLiteral(
        "background-repeat:no-repeat;background-image:url(:/images/logo_head.png);background-color:none;"));
    header->add(logo, p::margin_right(10), p::width(217), p::height(49), p::background_disable());
}

// Marks the button of a mode without switching to it: setChecked() emits toggled but not clicked,
// and the exclusive group releases the button checked before. A mode with no button is ignored.
void MainWindow::check_view_mode_button(int mode)
{
    if (!view_mode_buttons)
        return;
    if (QAbstractButton* button = view_mode_buttons->button(mode))
        button->setChecked(true);
}

// Queues the click for the event loop, so it runs after the current handler has returned and sees
// the state that handler leaves. The button is the timer's context, so the click is dropped if the
// button is destroyed first.
void MainWindow::post_click(QAbstractButton* button)
{
    if (button)
        QTimer::singleShot(0, button, &QAbstractButton::click);
}

// Moves the main view from one mode to another so that the picture keeps its size on the screen
// even when the new mode is drawn in other pixels. The old mode and the zoom are read first, since
// the later steps overwrite them.
void MainWindow::switch_view_mode(int mode)
{
    const int old = engine().view_mode;
    const bool background_present = has_pixels(engine().background_work);
    // Type 3 draws the composite and output views in the background's pixels, types up to 2 in the
    // photo's.
    const unsigned char type = main_view ? main_view->background_type : 0;
    // The factor between the two pixel spaces the views can show.
    const float r = photo_to_background_factor();
    // zoom() takes percent, and m11() is the current scale. With r = 2 and a scale of 0.5, going
    // to photo pixels asks for 0.5 * 2 * 100 = 100 %, and going back asks for 1.0 * 0.5 * 100 = 50
    // %.
    const auto zoom_by = [this](double k) {
        if (main_view)
            zoom(float(main_view->transform().m11() * k * 100.0));
    };

    // 1. Leaving a view without an image: fit the next one.
    if ((old == 0 && !has_pixels(engine().working_photo())) || (old == 2 && !background_present) ||
        (old == 3 && !has_pixels(engine().preview)) || (old == 4 && !has_pixels(engine().view_image)))
        post_click(navigation_fit_button);

    // 2. The same screen size across a change of pixel space. The output
    // view is drawn in the pixels the composite is drawn in.
    enum class space_change { none, to_photo, to_background };
    space_change change = space_change::none;
    const bool old_composed = old == 3 || old == 4;
    // The change depends on the spaces at both ends, not on the modes alone: from the background
    // view to a composite of type 3 both are in background pixels and nothing changes, while with
    // type 2 the zoom goes to photo pixels. Only the way to modes 0 and 1 does not ask for a
    // background, so r can be 0 there.
    if (mode <= 1) {
        if (old == 2 || (old_composed && type == 3))
            change = space_change::to_photo;
    } else if (mode == 2) {
        if (background_present && (old <= 1 || (old_composed && type <= 2)))
            change = space_change::to_background;
    } else if (old <= 1 && type == 3 && background_present) {
        change = space_change::to_background;
    } else if (old == 2 && type <= 2 && background_present) {
        change = space_change::to_photo;
    }

    // 3. The scene rectangle of the image shown in the new mode; a change of
    // pixel space takes it with the zoom and the middle of the view.
    const auto rect_of = [](const auto& image) { return QRectF(0, 0, image.width(), image.height()); };
    const QRectF photo_rect = rect_of(engine().working_photo());
    const QRectF background_rect = rect_of(engine().background_work);
    // Mode 2 counts as background space even with no background; shown_rect is then empty, and the
    // branch below does not apply it.
    const bool in_background_space = mode == 2 || (mode >= 3 && type == 3 && background_present);
    const QRectF shown_rect = in_background_space ? background_rect : photo_rect;
    if (change != space_change::none && background_present && r > 0.0f) {
        carry_main_view(change == space_change::to_background, shown_rect);
    } else {
        // Without a background r is 0, and the zoom falls back to 100 %.
        if (change == space_change::to_photo)
            zoom_by(r);
        else if (change == space_change::to_background)
            zoom_by(r != 0.0f ? 1.0 / r : 0.0);
        // For mode 2 the rectangle is set after update_images() instead, and only if there is a
        // background.
        if (mode != 2)
            set_main_scene_rect(shown_rect);
    }

    // 4. Leaving an empty background view.
    if (old == 2 && !background_present) {
        // Posted clicks run in the order they were posted, so the view goes to 1:1 first and the
        // fit has the last word.
        if (mode <= 1) {
            post_click(one_to_one_button);
            post_click(navigation_fit_button);
        } else if (mode >= 3) {
            engine().view_mode = mode;
            on_view_mode_changed(mode);
            post_click(navigation_fit_button);
        }
    }

    // 5.-7.
    engine().view_mode = mode;
    on_view_mode_changed(mode);
    engine().update_images();
    // The size is read again here, not taken from background_rect, which was measured before
    // update_images() ran.
    if (mode == 2 && background_present)
        set_main_scene_rect(rect_of(engine().background_work));
    fit(false);

    // 8. A scale that fitting cannot have given is repaired by fitting.
    if (main_view) {
        // NaN fails every comparison, so it needs its own test. The bounds are scales, not
        // percent: 100.0 is 10000 % and 0.01 is 1 %; a zero or negative scale is caught by the
        // lower one.
        const double s = main_view->transform().m11();
        if (std::isnan(s) || s > 100.0 || s < 0.01)
            post_click(navigation_fit_button);
    }
}
