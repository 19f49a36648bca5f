/*
 * Holds what one grid position needs: a content widget, a background shared by all copies of the
 * cell, margins, paddings and a link to the owning layout. The resize methods write new sizes into
 * the owner's lists and then force a new pass over the window. The owner places the widgets
 * itself, so the QLayoutItem geometry methods are only nominal.
 */
#include "kiv/widgets/layout_cell.h"
#include "kiv/widgets/layout.h"
#include <cstdint>

namespace kiv::qt {

bool operator<(const cell_position& a, const cell_position& b)
{
    // Row 1, column 0 gives 4294967296 and so sorts after row 0, column 5, which gives 5.
    // layout::setGeometry() depends on this order.
    const int64_t ka = int64_t(a.row) * (int64_t(1) << 32) + a.column;
    const int64_t kb = int64_t(b.row) * (int64_t(1) << 32) + b.column;
    return ka < kb;
}

bool operator==(const cell_position& a, const cell_position& b)
{
    return a.column == b.column && a.row == b.row;
}

cell::background_holder::~background_holder()
{
    // Runs when the last copy of the cell goes. A background that has a parent by then is left to
    // that parent or to the layout.
    if (widget && !widget->parent())
        delete widget.data();
}

cell::cell() : cell(nullptr) {}

cell::cell(QWidget* content_widget)
    : background_widget(std::make_shared<background_holder>()), content(content_widget)
{
    background_widget->widget = new QWidget;
}

cell::~cell() = default;

QWidget* cell::background() const
{
    return background_widget ? background_widget->widget.data() : nullptr;
}

void cell::margin(float all)
{
    margin_left = margin_right = margin_top = margin_bottom = all;
}

void cell::padding(float all)
{
    padding_left = padding_right = padding_top = padding_bottom = all;
}

namespace {
void grow(std::vector<int>& list, int index)
{
    if (index >= 0 && int(list.size()) < index + 1)
        list.resize(size_t(index) + 1, 0);
}
} // namespace

void cell::relayout_window(bool repaint)
{
    QWidget* parent = owner ? owner->parentWidget() : nullptr;
    if (!parent)
        return;
    QWidget* window = parent->window();
    const QSize size = window->size();
    // layout::setGeometry() stops after a few passes at an unchanged size. One extra pixel and the
    // way back give it new sizes to work on.
    window->resize(size.width(), size.height() + 1);
    window->resize(size);
    if (repaint)
        window->repaint();
}

void cell::resize_row(int height_px, float)
{
    if (!owner)
        return;
    // A cell without a row of its own falls back on the position filled last.
    const int r = row >= 0 ? row : owner->last_position.row;
    grow(owner->row_heights, r);
    // The negative test must come first, as it guards the index. An unchanged height returns
    // without a new pass.
    if (r < 0 || owner->row_heights[size_t(r)] == height_px)
        return;
    owner->row_heights[size_t(r)] = height_px;
    relayout_window(true);
}

void cell::resize_column(int width_px, float)
{
    if (!owner)
        return;
    const int c = column >= 0 ? column : owner->last_position.column;
    grow(owner->column_widths, c);
    if (c < 0 || owner->column_widths[size_t(c)] == width_px)
        return;
    owner->column_widths[size_t(c)] = width_px;
    relayout_window(false);
}

void cell::resize_row_column(int width_px, int height_px, float)
{
    if (!owner)
        return;
    const int c = column >= 0 ? column : owner->last_position.column;
    const int r = row >= 0 ? row : owner->last_position.row;
    if (c < 0 || r < 0)
        return;
    grow(owner->column_widths, c);
    grow(owner->row_heights, r);
    if (owner->column_widths[size_t(c)] == width_px && owner->row_heights[size_t(r)] == height_px)
        return;
    // Both sizes are written before the single relayout, so no pass sees only one of them.
    owner->column_widths[size_t(c)] = width_px;
    owner->row_heights[size_t(r)] = height_px;
    relayout_window(false);
}

QSize cell::sizeHint() const
{
    return QSize(100, 100);
}

QSize cell::minimumSize() const
{
    return QSize(100, 100);
}

QSize cell::maximumSize() const
{
    return QSize(100, 100);
}

Qt::Orientations cell::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

void cell::setGeometry(const QRect&) {}

QRect cell::geometry() const
{
    return QRect(0, 0, 100, 100);
}

bool cell::isEmpty() const
{
    // A span placeholder has no widget but still holds its position, so it is not empty.
    return !content && !spanned;
}

QWidget* cell::widget()
{
    return content.data();
}

} // namespace kiv::qt
