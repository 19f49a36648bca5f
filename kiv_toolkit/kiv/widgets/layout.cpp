/*
 * Places widgets on a grid of fixed and flexible columns and rows, sized from the parent widget.
 * The add() templates end in add_(), which stores a copy of the cell in a map, gives its widget
 * the layout's parent and lets recalc_spannings() fill covered and empty positions. setGeometry()
 * later walks that map once, row by row, and moves content and backgrounds directly. The map's
 * nodes do not move, so the static lookup table and the click handlers can hold plain pointers to
 * stored cells.
 */
#include "kiv/widgets/layout.h"
#include "kiv/base/exception.h"
#include <algorithm>

namespace kiv::qt {

std::map<QWidget*, cell*> layout::widgets_in_cells;
cell* layout::current_cell = nullptr;

namespace {
// Never shrinks the list and ignores a negative index. New entries are 0, which means flexible:
// size 2 with index 4 becomes size 5.
void grow(std::vector<int>& list, int index)
{
    if (index >= 0 && int(list.size()) < index + 1)
        list.resize(size_t(index) + 1, 0);
}
} // namespace

layout::layout(int n, bool column_first_flag) : QLayout(), column_first(column_first_flag), line_length(n)
{
    // Geometry comes from the parent's whole size; Qt's margins would only
    // distort the minimum size it derives from ours.
    setContentsMargins(0, 0, 0, 0);
}

layout::layout(QWidget* parent, int n, bool column_first_flag)
    : QLayout(parent), column_first(column_first_flag), line_length(n)
{
    setContentsMargins(0, 0, 0, 0);
}

layout::~layout()
{
    // The statics must not lead into the cells that die with this layout.
    for (auto it = widgets_in_cells.begin(); it != widgets_in_cells.end();) {
        if (it->second && it->second->owner == this)
            it = widgets_in_cells.erase(it);
        else
            ++it;
    }
    // current_cell outlives the click that set it, so it too must be cleared.
    if (current_cell && current_cell->owner == this)
        current_cell = nullptr;
    // The backgrounds are ours; left behind they would keep covering the
    // parent. Copies share them, so each goes once.
    std::vector<QWidget*> backgrounds;
    for (auto& entry : cells)
        if (QWidget* b = entry.second.background())
            if (std::find(backgrounds.begin(), backgrounds.end(), b) == backgrounds.end())
                backgrounds.push_back(b);
    for (QWidget* b : backgrounds)
        delete b;
}

// An empty filler counts as free, so a later add can take its place; span placeholders do not.
bool layout::occupied(const cell_position& pos) const
{
    const auto it = cells.find(pos);
    return it != cells.end() && (it->second.content || it->second.spanned);
}

// With line_length 3 and rows first, column 2 of row 0 is followed by column 0 of row 1. A
// line_length of 0 never wraps.
void layout::advance(cell_position& pos) const
{
    if (!column_first) {
        ++pos.column;
        if (line_length != 0 && pos.column >= line_length) {
            ++pos.row;
            pos.column = 0;
        }
    } else {
        ++pos.row;
        if (line_length != 0 && pos.row >= line_length) {
            ++pos.column;
            pos.row = 0;
        }
    }
}

void layout::adopt(QWidget* widget)
{
    QWidget* parent = parentWidget();
    // Re-parenting hides a shown widget, and a layout not yet on a widget has
    // no parent to give (setLayout hands its items over later).
    if (!widget || !parent || widget->parentWidget() == parent)
        return;
    // A new widget that was never shown is hidden too; the attribute tells it from one hidden by
    // an explicit call, which must stay hidden.
    const bool hidden_on_purpose = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    widget->setParent(parent);
    // Under a parent that is not yet visible no call is needed: showing the parent shows its
    // children.
    if (!hidden_on_purpose && parent->isVisible())
        widget->show();
}

cell& layout::store(const cell_position& pos, const cell& c)
{
    auto it = cells.find(pos);
    if (it == cells.end())
        return cells.emplace(pos, c).first->second;
    // The replaced entry's background would stay on screen, stale, unless
    // another entry still shows it.
    QWidget* old_background = it->second.background();
    if (old_background && old_background != c.background()) {
        bool shared = false;
        for (const auto& entry : cells)
            if (&entry.second != &it->second && entry.second.background() == old_background)
                shared = true;
        if (!shared)
            delete old_background;
    }
    // Assigned in place rather than erased and inserted, so pointers to this position stay valid
    // and now lead to the new cell.
    it->second = c;
    return it->second;
}

void layout::remember_widget(cell& stored)
{
    QWidget* widget = stored.content.data();
    if (!widget)
        return;
    widgets_in_cells[widget] = &stored;
    // The unique connection keeps a widget that is added twice from calling forget() twice.
    connect(widget, &QObject::destroyed, this, &layout::forget, Qt::UniqueConnection);
}

// Runs while the widget is being destroyed and only its QObject part is left. The pointer serves
// as a key and must not be dereferenced; a qobject_cast would already fail.
void layout::forget(QObject* widget)
{
    // A new widget at the same address must not find the old one's cell.
    widgets_in_cells.erase(static_cast<QWidget*>(widget));
}

// Fills the cursor's position, or the next free one, and leaves the cursor on a free position for
// the following call.
void layout::add_(cell c)
{
    adopt(c.content);
    c.owner = this;
    while (occupied(cursor))
        advance(cursor);
    c.column = cursor.column;
    c.row = cursor.row;
    const cell_position pos = cursor;
    remember_widget(store(pos, c));
    recalc_spannings();
    // Written after recalc_spannings(), which adds its placeholders through the other add_() and
    // so moves last_position. connect_click() relies on it naming the cell just added.
    last_position = pos;
    grow(column_widths, pos.column);
    grow(row_heights, pos.row);
    // Only a positive width is taken over: after 120, a cell with 0 in the same column leaves it
    // at 120.
    if (c.column_width > 0)
        column_widths[size_t(pos.column)] = c.column_width;
    if (c.row_height > 0)
        row_heights[size_t(pos.row)] = c.row_height;
    // The new line replaces the normal step rather than adding to it, so a newline on the last
    // cell of a full line leaves no blank line behind.
    if (c.newline) {
        if (!column_first) {
            ++cursor.row;
            cursor.column = 0;
        } else {
            ++cursor.column;
            cursor.row = 0;
        }
    } else {
        advance(cursor);
    }
    // The next position may lie under a span: below a cell at column 0 with row_span 2, the cursor
    // moves on to column 1.
    while (occupied(cursor))
        advance(cursor);
}

void layout::add_(cell c, unsigned int column, unsigned int row, bool skip_recalculation)
{
    adopt(c.content);
    c.owner = this;
    c.column = int(column);
    c.row = int(row);
    const cell_position pos{int(column), int(row)};
    remember_widget(store(pos, c));
    // recalc_spannings() passes true here; without that the two would call each other without end.
    if (!skip_recalculation)
        recalc_spannings();
    grow(column_widths, pos.column);
    grow(row_heights, pos.row);
    last_position = pos;
}

void layout::recalc_spannings()
{
    // Positions first: storing placeholders while walking the map would walk
    // into them.
    std::vector<cell_position> covered;
    for (const auto& entry : cells) {
        const cell& c = entry.second;
        if (c.row_span < 1 || c.column_span < 1)
            continue;
        // A cell at column 1, row 0 spanning two by two covers (1,1), (2,0) and (2,1) as column
        // and row; its own position is left out.
        for (int i = 0; i < c.column_span; ++i)
            for (int j = 0; j < c.row_span; ++j)
                if (i != 0 || j != 0)
                    covered.push_back({c.column + i, c.row + j});
    }
    for (const cell_position& pos : covered) {
        const auto it = cells.find(pos);
        // A placeholder already there stays: making a new one on every add
        // would only pile up background widgets.
        if (it != cells.end() && it->second.spanned)
            continue;
        cell placeholder;
        placeholder.spanned = true;
        // A span may reach past the grid, and add_() then grows it: three columns from column 1 in
        // a grid of two make four.
        add_(placeholder, unsigned(pos.column), unsigned(pos.row), true);
    }
    // Runs after the placeholders, so that positions they have taken get no filler.
    for (int c = 0; c < int(column_widths.size()); ++c)
        for (int r = 0; r < int(row_heights.size()); ++r)
            if (cells.find({c, r}) == cells.end())
                add_(cell(), unsigned(c), unsigned(r), true);
}

cell* layout::cell_at(int column, int row)
{
    const auto it = cells.find({column, row});
    return it == cells.end() ? nullptr : &it->second;
}

// Must directly follow the add of the same widget, as it finds the cell through last_position. A
// widget that is no button is left without a handler.
void layout::connect_click(QWidget* widget, const std::function<void()>& on_click)
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    cell* stored = cell_at(last_position.column, last_position.row);
    if (!button || !stored)
        return;
    // With this as context the connection ends with the layout, so stored is not used after its
    // cell is gone. current_cell is set first so that on_click can look up its own cell.
    connect(button, &QAbstractButton::clicked, this, [stored, on_click] {
        current_cell = stored;
        on_click();
    });
}

// The holder has no parent yet and gets one from adopt(). setLayout() makes it the owner of the
// nested layout.
QWidget* layout::holder_for(QLayout* nested)
{
    auto* holder = new QWidget;
    holder->setLayout(nested);
    return holder;
}

void layout::addItem(QLayoutItem*)
{
    throw kiv::exception("This layout works different. Use add() instead.");
}

Qt::Orientations layout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

// Flexible lines count as 0: widths of 100, 0 and 50 give 150.
QSize layout::minimumSize() const
{
    int w = 0, h = 0;
    for (int v : column_widths)
        w += v;
    for (int v : row_heights)
        h += v;
    return QSize(w, h);
}

// Flexible lines count as 20 pixels here, so widths of 100, 0 and 50 give 170.
QSize layout::sizeHint() const
{
    int w = 0, h = 0;
    for (int v : column_widths)
        w += v > 0 ? v : 20;
    for (int v : row_heights)
        h += v > 0 ? v : 20;
    return QSize(w, h);
}

// Must count exactly the entries that itemAt() walks, so that indices from 0 to count() - 1 each
// find an item.
int layout::count() const
{
    int n = 0;
    for (const auto& entry : cells)
        if (entry.second.content || entry.second.spanned)
            ++n;
    return n;
}

QLayoutItem* layout::itemAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (const auto& entry : cells) {
        if (!entry.second.content && !entry.second.spanned)
            continue;
        if (index-- == 0)
            return const_cast<cell*>(&entry.second);
    }
    return nullptr;
}

QLayoutItem* layout::takeAt(int)
{
    // The items are values inside the map, and a caller would delete what it takes. Null ends the
    // usual take-and-delete loop at once.
    return nullptr;
}

namespace {

// Start and length of content inside a span of length `span` at `start`,
// after margins (negative: unset) and paddings; `fixed` > 0 fixes the length.
void place(float start, float span, float fixed, float m_before, float m_after, float p_before, float p_after,
           float& edge, float& length)
{
    // For a fixed 50 in a span of 200 starting at 100: with both margins unset it is centred at
    // 175, with only an after margin of 10 it starts at 240, with only a before margin of 10 at
    // 110.
    if (fixed > 0) {
        length = fixed;
        if (m_before < 0 && m_after < 0)
            edge = start + 0.5f * span - 0.5f * fixed;
        else if (m_before < 0)
            edge = start + span - fixed - m_after;
        else if (m_after < 0)
            edge = start + m_before;
        else
            edge = start;
    } else {
        // A span of 200 at 100 with a before margin of 10, the other unset and paddings of 5 gives
        // length 180 at 115. The max() keeps a negative unset margin from adding length. The
        // length can fall below 0, so the caller clamps it.
        length = span - std::max(m_before, 0.f) - std::max(m_after, 0.f) - p_before - p_after;
        edge = start + std::max(m_before, 0.f) + p_before;
    }
}

} // namespace

void layout::setGeometry(const QRect&)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int pw = parent->width();
    const int ph = parent->height();
    // Resizing children can trigger another layout pass. At an unchanged parent size four repeats
    // still run, then calls return here until the size changes.
    if (pw == previous_parent_width && ph == previous_parent_height) {
        if (repeat_counter > 3)
            return;
        ++repeat_counter;
    } else {
        repeat_counter = 0;
    }
    previous_parent_width = pw;
    previous_parent_height = ph;
    if (column_widths.empty() || row_heights.empty())
        return;

    int fixed_w = 0, flexible_columns = 0, fixed_h = 0, flexible_rows = 0;
    for (int v : column_widths) {
        fixed_w += v;
        flexible_columns += v == 0;
    }
    for (int v : row_heights) {
        fixed_h += v;
        flexible_rows += v == 0;
    }
    // The flexible columns share what the fixed ones leave: 500 pixels with widths 100, 0 and 0
    // give 200 each. The test avoids a division by zero.
    const float flex_w = flexible_columns ? float(pw - fixed_w) / float(flexible_columns) : 0.f;
    const float flex_h = flexible_rows ? float(ph - fixed_h) / float(flexible_rows) : 0.f;
    auto column_w = [&](int c) {
        return c >= 0 && c < int(column_widths.size()) && column_widths[size_t(c)] > 0
                   ? float(column_widths[size_t(c)])
                   : flex_w;
    };
    auto row_h = [&](int r) {
        return r >= 0 && r < int(row_heights.size()) && row_heights[size_t(r)] > 0 ? float(row_heights[size_t(r)])
                                                                                   : flex_h;
    };

    float y = 0;
    // One iterator serves all rows, which works only because the map is ordered by row first and
    // then by column.
    auto it = cells.begin();
    for (int r = 0; r < int(row_heights.size()); ++r) {
        float x = 0;
        int next_column = 0;
        while (it != cells.end() && it->first.row < r)
            ++it;
        for (; it != cells.end() && it->first.row == r; ++it) {
            cell& c = it->second;
            const int col = it->first.column;
            // A position without an entry (not filled yet) takes its column's
            // room like an empty filler.
            for (; next_column < col; ++next_column)
                x += column_w(next_column);
            next_column = col + 1;
            float span_w = 0, span_h = 0;
            if (c.column_span >= 1) {
                // A cell's own width replaces that of its first column only: 60 over two columns
                // of 100 makes a span of 160.
                span_w = c.cell_column_width > 0 ? float(c.cell_column_width) : column_w(col);
                for (int i = 1; i < c.column_span; ++i)
                    span_w += column_w(col + i);
            }
            if (c.row_span >= 1)
                for (int j = 0; j < c.row_span; ++j)
                    span_h += row_h(r + j);

            float left, content_w, top, content_h;
            place(x, span_w, c.width, c.margin_left, c.margin_right, c.padding_left, c.padding_right, left,
                  content_w);
            place(y, span_h, c.height, c.margin_top, c.margin_bottom, c.padding_top, c.padding_bottom, top,
                  content_h);

            QWidget* content = c.content.data();
            if (content) {
                content->move(int(float(c.offset_x) + left), int(float(c.offset_y) + top));
                content->setFixedSize(std::max(0, int(content_w)), std::max(0, int(content_h)));
            }
            if (QWidget* background = c.background()) {
                // The background is the content's rectangle widened by the paddings: content at
                // 115 with width 180 and paddings of 5 gives 110 and 190. The offsets shift only
                // the content.
                background->move(int(left - c.padding_left), int(top - c.padding_top));
                background->setFixedSize(
                    std::max(0, int(content_w + c.padding_left + c.padding_right)),
                    std::max(0, int(content_h + c.padding_top + c.padding_bottom)));
                // True on the first pass after the background was made; from then on it already
                // lies below its siblings.
                if (background->parentWidget() != parent) {
                    adopt(background);
                    background->lower();
                }
            }
            if (content) {
                adopt(content);
                content->raise();
                x += span_w;
            } else if (!c.spanned) {
                // An empty filler still takes its column's room, so a widget
                // after it stays in its own column.
                x += span_w;
            }
        }
        y += row_h(r);
    }
}

} // namespace kiv::qt
