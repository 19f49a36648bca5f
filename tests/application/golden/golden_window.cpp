/*
 * Drives a real MainWindow for the golden program, through its buttons, edits and dials where it
 * can and by writing engine and workflow state where it cannot. Opening and saving wait until the
 * window's state shows the work has ended, and return the result of that wait. Brush, polygon and
 * crop edits bypass the widgets, so they set brush_modified and call update_images themselves.
 * Callers run settle() before they save or take view_image(), so the result includes work that was
 * still posted.
 */
#include "golden_window.h"
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "window/widget_theme.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

// Upper limit of each wait, one minute; the waiting methods pass on the result of the wait, so
// callers must check it.
constexpr int long_wait_ms = 60000;

// A null edit is skipped without a sign to the caller. Setting the text an edit already holds
// emits no textChanged, so it brings no refresh.
void set_text(QLineEdit* edit, const QString& text)
{
    if (edit)
        edit->setText(text); // its textChanged refreshes
}

} // namespace

golden_window::golden_window() : window_(std::make_unique<MainWindow>())
{
    window_->show();
    window_->keep_original_size_radio->click();
}

// Defaulted here and not in the header, because unique_ptr needs the complete MainWindow to delete
// it and the header only declares the class.
golden_window::~golden_window() = default;

QWidget& golden_window::widget()
{
    return *window_;
}

bool golden_window::open_photo(const QString& path)
{
    MainWindow& w = *window_;
    w.workflow().load_photo(path, true, true, true);
    return kiv_test::wait_for(
        [&] {
            // The path shows that the right photo is loaded, the equal sizes that its mask has
            // been made. Without the test for a width above 0, an empty mask beside an empty photo
            // would pass as ready.
            return w.workflow().loaded_photo_path == path && w.engine().key_mask.width > 0 && w.engine().key_mask.width == w.engine().working_photo().width() &&
                   w.engine().key_mask.height == w.engine().working_photo().height();
        },
        long_wait_ms);
}

void golden_window::key_green()
{
    window_->key_colour_group->button(0)->click();
}

void golden_window::set_output_folder(const QString& folder)
{
    // Callers pass the folder without a trailing slash. The file name is set again after the
    // folder changes, so the order matters.
    window_->workflow().save_folder = folder + "/";
    window_->workflow().set_output_filename();
}

void golden_window::keep_original_size()
{
    window_->keep_original_size_radio->click();
}

void golden_window::background_type(int type)
{
    // The index is not checked: type must be 0 to 3.
    window_->background_type_buttons[type]->click();
}

bool golden_window::load_background(const QString& path)
{
    window_->load_background(path, true, false);
    return window_->engine().background.width() > 0;
}

bool golden_window::apply_theme(const QString& background, const QString& look)
{
    window_->themes.add(background, look);
    const QList<widget_theme*> tiles = window_->findChildren<widget_theme*>();
    if (tiles.isEmpty())
        return false;
    // The last tile found is taken as the one just added. It gets init() first, then its signal is
    // emitted directly in place of a mouse click.
    widget_theme* tile = tiles.back();
    tile->init();
    emit tile->apply_clicked();
    return window_->engine().lut_file.path == look && window_->engine().background.width() > 0;
}

void golden_window::view_mode(int mode)
{
    // A mode may have no button; its entry is then null and the window is switched directly.
    if (QAbstractButton* button = window_->view_mode_button[mode])
        button->click();
    else
        window_->switch_view_mode(mode);
}

QImage golden_window::view_image()
{
    QGraphicsScene* scene = window_->main_view->scene();
    const QRectF area = scene->sceneRect();
    // The scene is drawn rather than the widget, so zoom and scroll position play no part. An
    // empty scene still gives a 1 by 1 image, since a painter cannot work on a null one.
    QImage image(area.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene->render(&painter, QRectF(image.rect()), area);
    painter.end();
    return image;
}

bool golden_window::save()
{
    MainWindow& w = *window_;
    w.workflow().slot_save_single();
    // True means that no save is running any more, not that a file was written; golden_outputs
    // checks the folder for that.
    return kiv_test::wait_for([&] { return !w.workflow().is_busy_saving; }, long_wait_ms);
}

bool golden_window::save_folder()
{
    MainWindow& w = *window_;
    // A folder with brush files asks whose settings to use: the brush files'.
    message_box_recorder answer(QMessageBox::No);
    w.workflow().start_save_folder();
    return kiv_test::wait_for(
        [&] {
            // All three must hold at once, so a moment without a running save does not count as
            // the end while a step is still posted.
            const photo_workflow& flow = w.workflow();
            return flow.batch_posted_steps == 0 && flow.batch_start_photo.isEmpty() && !flow.is_busy_saving;
        },
        long_wait_ms);
}

void golden_window::brush_stroke(const QRectF& area, unsigned char value)
{
    MainWindow& w = *window_;
    auto& layer = w.engine().brush_layer;
    // Fractions become layer pixels, clipped to the layer: on a 72 by 54 layer, an area of (0, 0,
    // 0.5, 0.5) fills columns 0 to 35 and rows 0 to 26. An area wholly outside leaves an empty
    // rectangle, and the loop does not run.
    const QRect px = QRectF(area.x() * layer.width, area.y() * layer.height, area.width() * layer.width,
                            area.height() * layer.height)
                         .toRect()
                         .intersected(QRect(0, 0, layer.width, layer.height));
    for (int y = px.top(); y <= px.bottom(); ++y)
        std::memset(layer.data + static_cast<size_t>(y) * layer.width + px.left(), value,
                    static_cast<size_t>(px.width()));
    w.workflow().brush_modified = true;
    w.engine().update_images();
}

void golden_window::polygon(const QPolygonF& points, bool add)
{
    MainWindow& w = *window_;
    polygon_item item;
    item.add = add;
    // Unlike the brush and crop areas, the points stay fractions of the photo.
    for (const QPointF& p : points)
        item.points.push_back({static_cast<float>(p.x()), static_cast<float>(p.y())});
    w.engine().polygons.push_back(item);
    w.engine().polygon_layer_stale = true;
    w.workflow().brush_modified = true;
    w.engine().update_images();
}

void golden_window::stain_removal(int dust, int holes)
{
    set_text(window_->remove_dust_edit, QString::number(dust));
    set_text(window_->remove_holes_edit, QString::number(holes));
}

void golden_window::crop(const QRectF& area)
{
    MainWindow& w = *window_;
    const double pw = w.engine().working_photo().width(), ph = w.engine().working_photo().height();
    // In pixels of the working photo: with a width of 100, x 0.1 and width 0.8 become 10 and 80.
    w.engine().crop_rect = {area.x() * pw, area.y() * ph, area.width() * pw, area.height() * ph};
    w.engine().crop_placed = true;
    w.workflow().brush_modified = true;
    w.engine().update_images();
}

void golden_window::rotation(int thousandths_of_degree)
{
    // 4500 stands for 4.5 degrees. The dial holds the value to its own range.
    window_->rotation_dial->setValue(thousandths_of_degree);
}

bool golden_window::look(const QString& cube_path, int strength_thousandths)
{
    MainWindow& w = *window_;
    w.engine().load_lut(cube_path);
    w.lut_intensity_dial->setValue(strength_thousandths);
    // Called directly because the dial emits nothing when it already has this strength.
    w.engine().update_images();
    return w.engine().lut_file.path == cube_path;
}

void golden_window::shadow(bool on, const QString& intensity, const QString& blur, const QString& offset)
{
    MainWindow& w = *window_;
    set_text(w.shadow_intensity_edit, intensity);
    set_text(w.shadow_blur_edit, blur);
    set_text(w.shadow_offset_edit, offset);
    // A click toggles the box, so it is made only when the state differs.
    if (w.shadow_box->isChecked() != on)
        w.shadow_box->click();
}

void golden_window::enlarge_blur(const QString& enlarge, const QString& blur)
{
    set_text(window_->mask_enlarge_edit, enlarge);
    set_text(window_->mask_blur_edit, blur);
}

void golden_window::recover_colors(int value)
{
    window_->recover_colors_dial->setValue(value);
}

void golden_window::desaturate_key(int value)
{
    window_->desaturate_key_dial->setValue(value);
}

void golden_window::refresh()
{
    window_->engine().update_images();
}

void golden_window::settle()
{
    // The first pass runs what is already posted, the second what the two direct calls post in
    // turn.
    QCoreApplication::processEvents();
    window_->engine().border_shrink(false, true);
    window_->engine().update_images();
    QCoreApplication::processEvents();
}

bool golden_window::save_brush(const QString& path)
{
    return window_->workflow().save_brush(false, path);
}

bool golden_window::load_brush(const QString& path)
{
    MainWindow& w = *window_;
    w.workflow().load_brush(false, path);
    w.engine().update_images();
    return w.workflow().brush_path == path;
}
