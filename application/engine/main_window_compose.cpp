// The window's side of the composition: what the Save and Background panels,
// the settings and the main scene say, handed to the composition steps
// (engine/compose.h); the output view's picture and the picture a save writes.
#include "engine/compose.h"
#include "window/main_window.h"
#include <QButtonGroup>
#include <QComboBox>
#include <cmath>
#include <iostream>

namespace {

// The first checked of the size radio buttons, in the order that decides.
size_mode checked_size_mode(const QButtonGroup* group)
{
    // Without a button group, or with another button checked, the photo keeps its original size.
    if (!group)
        return size_mode::keep_original;
    const std::pair<const char*, size_mode> order[] = {{"X:", size_mode::specific},
                                                        {"Keep size of subject", size_mode::keep_subject},
                                                        {"Keep size, only center subject", size_mode::center_subject}};
    // The table is the outer loop, so its order decides and not the order of the buttons in the
    // group. Buttons are matched by their exact text: a changed label must be changed in the table
    // too, or its mode is no longer found.
    for (const auto& entry : order)
        for (const QAbstractButton* button : group->buttons())
            if (button->isChecked() && button->text() == entry.first)
                return entry.second;
    return size_mode::keep_original;
}

QString text_of(const QLineEdit* edit)
{
    return edit ? edit->text() : QString();
}

} // namespace

save_size_panel MainWindow::save_size_state() const
{
    // Reads the widgets afresh on each call and hands the texts on unparsed. A missing line edit
    // gives an empty text.
    save_size_panel p;
    p.mode = checked_size_mode(size_mode_buttons);
    p.x_text = text_of(size_x_edit);
    p.y_text = text_of(size_y_edit);
    // Index 1 of the combo box means fill; any other index, or no combo box, means not.
    p.fill = fit_fill_combo && fit_fill_combo->currentIndex() == 1;
    p.padding_text = text_of(padding_edit);
    p.padding_percent = is_checked(padding_percent_button);
    p.margin_text = text_of(margin_edit);
    p.margin_percent = is_checked(margin_percent_button);
    p.use_crop_as_subject_box = is_checked(use_crop_as_subject_box);
    return p;
}

compose_state MainWindow::composition_state() const
{
    compose_state s;
    s.background_type = main_view_background_type();
    s.size = save_size_state();
    // A key that is not stored counts as true here, but as false for the white fill on the next
    // line.
    s.append_background_name = const_cast<QSettings&>(settings).value("settings_append_background_name", true).toBool();
    s.fill_transparent_with_white = const_cast<QSettings&>(settings).value("fill_transparent_with_white", false).toBool();
    s.subject_box = subject_box;
    s.crop_rect = QRectF(crop_rect.x, crop_rect.y, crop_rect.width, crop_rect.height);
    // This and working_photo below are addresses of the window's own members, not copies, so the
    // state should be used at once and not kept beyond a change of either picture or the life of
    // the window.
    s.background = &background;
    // QSize() is -1 x -1, an invalid size, which stands for no working background.
    s.background_work_size = background_work ? QSize(background_work.width(), background_work.height()) : QSize();
    s.background_blur = slider_value(background_blur_fader);
    s.photo_width = photo ? photo.width() : 0;
    s.photo_scale = main_photo_scale();
    s.photo_shift = main_photo_shift();
    s.background_path = text_of(background_path_edit);
    s.working_photo = &photo_rotated;
    return s;
}

template <class T>
compose_result MainWindow::save_with_background(T& output, QString& name, const image_qt& composite)
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes
    // three arguments, and not the free function that takes the state as well.
    return ::save_with_background(output, name, composite, composition_state());
}

template <class T>
compose_result MainWindow::save_without_background(T& output, QString& name, const image_qt& composite)
{
    return ::save_without_background(output, name, composite, composition_state());
}

// The template bodies stand in this source file, so other sources can link only against the
// picture types instantiated here. A further type needs its own lines.
template compose_result MainWindow::save_with_background(image_qt&, QString&, const image_qt&);
template compose_result MainWindow::save_with_background(image_photo&, QString&, const image_qt&);
template compose_result MainWindow::save_without_background(image_qt&, QString&, const image_qt&);
template compose_result MainWindow::save_without_background(image_photo&, QString&, const image_qt&);

template <class T>
T MainWindow::center_image(T& image, int dx, int dy) const
{
    return ::center_image(image, dx, dy, canvas_colour(main_view_background_type()));
}

template <class T>
T MainWindow::add_border(T& image)
{
    const compose_state s = composition_state();
    // One state serves both the width and the fill of the border. A negative width counts as 0, so
    // -3 adds no border.
    const int b = ::border_size(subject_box, s.size);
    return ::add_border(image, b < 0 ? 0 : b, s.background_type, s.fill_transparent_with_white);
}

template image_qt MainWindow::center_image(image_qt&, int, int) const;
template image_photo MainWindow::center_image(image_photo&, int, int) const;
template image_qt MainWindow::add_border(image_qt&);
template image_photo MainWindow::add_border(image_photo&);

int MainWindow::border_size(QRect box) const
{
    return ::border_size(box, save_size_state());
}

void MainWindow::compose_output_view()
{
    QString name;
    // Composes from the preview into view_image. The name is filled in only because the calls ask
    // for it, and is dropped here.
    const compose_result r = main_view_background_type() == background_image
                                 ? save_with_background(view_image, name, preview)
                                 : save_without_background(view_image, name, preview);
    if (!r.ok)
        std::cerr << "output view: " << r.error.toStdString() << std::endl;
}

compose_result MainWindow::compose_for_save(image_photo& output, QString& name)
{
    // Leaves before any size is read or a refresh started; output and name stay untouched.
    if (!photo)
        return {false, QString::fromUtf8(compose_error_no_photo)};
    const int W = photo_rotated.width(), H = photo_rotated.height();
    // The request carries the address of this local picture, which is composed from at the end, so
    // the refresh must have finished with it when update_images() returns.
    image_qt target(W, H, true);
    auto request = default_update_request();
    request->area = QRect(0, 0, W, H);
    request->target = &target;
    // Position and size are rounded separately, halves away from zero: x 10.5 and width 20.4
    // become 11 and 20.
    request->crop_x = std::round(crop_rect.x);
    request->crop_y = std::round(crop_rect.y);
    request->crop_width = std::round(crop_rect.width);
    request->crop_height = std::round(crop_rect.height);
    request->overlays = false;
    request->view_mode = 3;
    {
        // The refresh would end with a coarse measurement; the exact one below
        // gives the box the picture is cut to.
        subject_box_hold hold(*this);
        // The request is moved away and must not be used afterwards. The hold ends with this
        // block, so it no longer applies when border_shrink() measures.
        update_images(std::move(request));
    }
    // Measured on the key mask this refresh made: a photo loaded without a
    // refresh (the folder batch steps so) must not be cut at the box of the
    // photo before it.
    border_shrink(false, true);
    // An x of -1 in the last subject point marks that no subject was found. This is only logged
    // and the save goes on; when the original size is kept or the crop serves as the box, nothing
    // is logged.
    const save_size_panel size = save_size_state();
    if (size.mode != size_mode::keep_original && !size.use_crop_as_subject_box && subject_points[3].x == -1)
        qInfo("No subject found in '%s': the whole photo (or its crop) stands for the subject box.",
              qUtf8Printable(photo_path));
    // Both calls take composition_state() themselves, so they read subject_box as it stands after
    // the measurement above. Moved ahead of it, they would work with the earlier box.
    return main_view_background_type() == background_image ? save_with_background(output, name, target)
                                                            : save_without_background(output, name, target);
}

void MainWindow::reset_subject_box()
{
    // The box starts again from the whole rotated photo before it is measured. Without a photo it
    // keeps its value, and the two calls below still run.
    if (photo_rotated)
        subject_box = QRect(0, 0, photo_rotated.width(), photo_rotated.height());
    border_shrink(false, false);
    update_images();
}
