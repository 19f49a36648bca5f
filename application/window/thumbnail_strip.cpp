/*
 * Draws one thumbnail button and passes its clicks to the workflow. The constructor fixes size,
 * label and click handler, while painting looks the picture up in the workflow's map each time, so
 * a changed thumbnail needs just a repaint. The window pointer may be null: the button then shows
 * its name and a click does nothing.
 */
#include "window/thumbnail_strip.h"
#include "kiv/widgets/label.h"
#include "window/kiv_graphics_view.h"
#include "window/main_window.h"
#include "workflow/brush_record.h"
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <set>

namespace {

// Behind transparent thumbnail parts while the main view does not exist.
const QPixmap& fallback_checker_tile()
{
    // Built at the first call and not at program start, since a QPixmap needs the application
    // object. The two light squares lie on one diagonal, so the repeated tile forms a
    // checkerboard.
    static const QPixmap tile = [] {
        QPixmap p(16, 16);
        p.fill(QColor(102, 102, 102));
        QPainter painter(&p);
        painter.fillRect(0, 0, 8, 8, QColor(153, 153, 153));
        painter.fillRect(8, 8, 8, 8, QColor(153, 153, 153));
        return p;
    }();
    return tile;
}

} // namespace

QSize widget_thumbnail::drawn_size(int w, int h)
{
    // A button shows a thumbnail in the bound it was rendered for.
    return brush_thumbnail_bound(w, h);
}

widget_thumbnail::widget_thumbnail(MainWindow* window, const QString& photo, const QString& second, QWidget* parent)
    : QPushButton(parent), photo_path(photo), second_path(second), window_(window)
{
    setFixedSize(85, 76);
    setToolTip(tr("Load this photo and mask combination."));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(2, 2, 2, 2);

    // baseName ends at the first dot: "beach.v2.png" is shown as "beach".
    const QString name = QFileInfo(photo_path).baseName();
    auto* label = new kiv::label(name, this);
    // The weight is set before the name is measured below, as it changes the width. It is decided
    // once, so a later change of the recent photos does not show on this button.
    if (window_ && window_->workflow().recent.holds_photo(photo_path)) {
        QFont font = label->font();
        font.setWeight(75);
        label->setFont(font);
    }
    // Below 76 means at most 75 pixels, the label's fixed width.
    if (QFontMetrics(label->font()).horizontalAdvance(name) < 76) {
        label->setAlignment(Qt::AlignCenter);
        layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter | Qt::AlignVCenter);
    } else {
        // The end of a long name stays visible.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
    label->setFixedSize(75, 20);
    label->setToolTip(name);
    layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignHCenter | Qt::AlignVCenter);

    connect(this, &QPushButton::clicked, this, [window = window_, path = photo_path] {
        if (window)
            window->workflow().thumbnail_clicked(path);
    });
}

widget_thumbnail::~widget_thumbnail() = default;

void widget_thumbnail::paintEvent(QPaintEvent* event)
{
    // Calling QWidget's handler and not QPushButton's leaves out the standard button face.
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (!window_)
        return;
    // The frame comes before the thumbnail lookup, so the current photo is marked even while it
    // has no picture.
    if (photo_path == window_->workflow().photo_path) {
        painter.setPen(QPen(QColor(198, 213, 210), 2));
        painter.drawRect(rect());
    }
    QBrush brush;
    switch (window_->main_view_background_type()) {
    case 1: brush = QBrush(Qt::white); break;
    case 2: brush = QBrush(Qt::black); break;
    // An image background (3) ends up here too and gets the checker.
    default:
        if (window_->main_view && !window_->main_view->checker_tile().isNull())
            brush = QBrush(window_->main_view->checker_tile());
        else
            brush = QBrush(fallback_checker_tile());
        break;
    }
    painter.setPen(Qt::NoPen);
    const auto entry = window_->workflow().thumbnails.find(thumbnail_key(second_path));
    if (entry == window_->workflow().thumbnails.end() || entry->second.width() <= 0 || entry->second.height() <= 0)
        return;
    const QSize size = drawn_size(entry->second.width(), entry->second.height());
    // The extra 10 moves the picture down from the centre to make room for the name: 75 x 50 on
    // the 85 x 76 button lands at x 5, y 13 + 10 = 23.
    const QRect place((width() - size.width()) / 2, (height() - size.height()) / 2 + 10, size.width(),
                      size.height());
    painter.fillRect(place, brush);
    painter.drawImage(place, entry->second);
}
