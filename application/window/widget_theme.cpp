/*
 * Shows one theme as a tile of fixed size whose contents come late. The constructor only stores
 * the two paths and fixes the size, which built_size() measures on a throwaway prototype. The
 * first paintEvent() posts init(), which fills the grid and passes the buttons' clicks on as the
 * tile's signals. From then on the apply button's paint callback draws what preview_image() holds,
 * and that calls make_preview() while nothing is held. apply_button doubles as the "built" flag
 * for both paintEvent() and init().
 */
#include "window/widget_theme.h"
#include "kiv/base/regular_file.h"
#include "kiv/image/image_freeimage.h"
#include "kiv/image/image_unified.h"
#include "kiv/widgets/button.h"
#include "kiv/widgets/button_dark.h"
#include <QGridLayout>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

// The box a preview must fit, not its exact size: the aspect is kept, so a 300x300 picture becomes
// 50x50.
constexpr int preview_width = 75;
constexpr int preview_height = 50;

// Returns a deep copy, since the pixels reached through the access structure belong to the local
// image. Any failure gives a null QImage, which make_preview() turns into black.
QImage image_model_read(const QString& path)
{
    kiv::image_unified<kiv::image_freeimage> image;
    if (!image.load(path, false, false, true) || image.width() <= 0)
        return QImage();
    image.convert_to_32_bits();
    const kiv::image_access_argb32 a = image.to_image_access_argb32();
    if (!a.data || a.width <= 0 || a.height <= 0)
        return QImage();
    QImage out(a.width, a.height, QImage::Format_ARGB32);
    // Rows are copied one by one because the two images may pad them differently: the source steps
    // by width plus row_gap, the target by its own scan line.
    for (int y = 0; y < a.height; ++y)
        std::memcpy(out.scanLine(y), a.data + std::size_t(y) * std::size_t(a.width + a.row_gap),
                    std::size_t(a.width) * 4);
    return out;
}

} // namespace

widget_theme::widget_theme(const QString& background, const QString& lut)
    : background_path(background), lut_path(lut)
{
    std::printf("background_path: %s lut_path: %s \n", qUtf8Printable(background), qUtf8Printable(lut));
    std::fflush(stdout);
    // The strip lays out thousands of unbuilt tiles at the size they will have.
    setFixedSize(built_size());
}

// Must not set the size: built_size() runs this constructor while its static is being initialised,
// and asking for the size here would enter that initialisation again.
widget_theme::widget_theme(prototype_tag) {}

QSize widget_theme::built_size()
{
    static const QSize size = [] {
        widget_theme prototype{prototype_tag{}};
        prototype.init();
        return prototype.sizeHint();
    }();
    return size;
}

void widget_theme::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Painted means shown: the buttons are built on the next turn of the
    // event loop, outside this paint.
    if (!apply_button && !init_posted) {
        // Several paints can come before the timer fires; the flag keeps them from posting init()
        // again. With the tile as context object, the call is dropped if the tile is destroyed
        // first.
        init_posted = true;
        QTimer::singleShot(0, this, &widget_theme::init);
    }
}

widget_theme::~widget_theme() = default;

QImage widget_theme::make_preview(const QString& path, bool qt_reader)
{
    QImage read;
    std::string why;
    // A device or a pipe named by a theme is never read.
    if (!path.isEmpty() && kiv::regular_file_within(path, kiv::max_picture_file_bytes, why)) {
        QImageReader reader(path);
        reader.setAutoTransform(!qt_reader);
        // A stored size of 6000x4000 is decoded at 150x100. A very flat 30000x20 would come to
        // 150x0, so each side is raised to at least 1.
        const QSize stored = reader.size();
        if (stored.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            // JPEG: decoded at a size near the preview's (twice it, for a smooth
            // final scaling) instead of all of its pixels.
            reader.setScaledSize(stored.scaled(2 * preview_width, 2 * preview_height, Qt::KeepAspectRatio)
                                     .expandedTo(QSize(1, 1)));
            read = reader.read();
        } else {
            read = qt_reader ? QImage(path) : image_model_read(path);
        }
    }
    if (read.isNull()) {
        QImage black(preview_width, preview_height, QImage::Format_ARGB32);
        black.fill(0xFF000000u);
        return black;
    }
    return read.scaled(preview_width, preview_height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

const QImage& widget_theme::preview_image()
{
    // A failed read leaves a black picture here, not a null one, so an unreadable file is not
    // tried again at each paint.
    if (preview.isNull())
        preview = make_preview(background_path, false);
    return preview;
}

void widget_theme::init()
{
    if (apply_button)
        return;
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);

    // The buttons are made without a parent; adding them to the grid makes them children of the
    // tile, which then deletes them.
    apply_button = new kiv::button_custom(QString());
    apply_button->setFixedHeight(50);
    apply_button->setToolTip(tr("Apply theme (loads lookup table and background image)"));
    apply_button->custom_paint = [this](QPainter& p) {
        const int w = apply_button->width(), h = apply_button->height();
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(0, 0, 0));
        // The outline adds a pixel to the right and below: for w = 100 the rectangle spans 0 to 98
        // and the pen reaches 99, so the whole button is covered.
        p.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
        const QImage& image = preview_image();
        p.drawImage((w - image.width()) / 2, (h - image.height()) / 2, image);
    };
    grid->addWidget(apply_button, 0, 0, 1, 2, Qt::AlignTop);

    save_button = new kiv::button_dark(tr("Save"));
    save_button->setFixedHeight(22);
    save_button->setToolTip(tr("Update theme with current lookup table (Photo section) and background image"));
    save_button->setStyleSheet(save_button->styleSheet() +
                               "QPushButton{padding-left:0.25em; padding-right:0.25em;}");
    grid->addWidget(save_button, 1, 0);

    delete_button = new kiv::button_dark(nullptr);
    delete_button->setFixedSize(23, 22);
    delete_button->set_icon(":/images/trash.png", -1, -1, 0xFFF0F0F0u, 0xFF818885u);
    delete_button->setToolTip(tr("Delete theme"));
    grid->addWidget(delete_button, 1, 1);

    connect(apply_button, &QPushButton::clicked, this, &widget_theme::apply_clicked);
    connect(save_button, &QPushButton::clicked, this, &widget_theme::save_clicked);
    connect(delete_button, &QPushButton::clicked, this, &widget_theme::delete_clicked);
}
