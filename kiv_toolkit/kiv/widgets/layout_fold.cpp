/*
 * Folds the grid row holding this widget by resizing that row, without animation. The constructor
 * builds an inner grid with the button and title above the content, then leaves one step to the
 * event loop, since the row's height can be read only once the enclosing grid has placed the
 * widget. Toggling looks the widget's cell up anew through the layout's shared map; just the open
 * height is remembered between a fold and the next unfold.
 */
#include "kiv/widgets/layout_fold.h"
#include <QLabel>
#include <QTimer>

namespace kiv::qt {

namespace p = kiv::qt::property;

widget_fold::widget_fold(QString title_text, QPushButton* given, double, int header_h)
    : main(new kiv::qt::layout(2, false)), header_height(header_h), title(new kiv::qt::layout(1, false)),
      content(new kiv::qt::layout(1, false)), button(given)
{
    if (!button) {
        button = new QPushButton("fold");
        button_made_here = true;
    }
    main->add(button, [this] { toggle(); }, p::row_height(header_height));
    // A button hint of 90 gives a column of 70. A hint of 20 or less would leave no width, so the
    // header height stands in.
    int button_column = button->sizeHint().width() - 20;
    if (button_column <= 0)
        button_column = header_height;
    main->column_widths[0] = button_column;

    auto* title_holder = new QWidget;
    title_holder->setLayout(title);
    main->add_(cell(title_holder), 1, 0, false);
    if (!title_text.isEmpty())
        title->add(new QLabel(title_text));

    main->add(content, p::column_span(2), p::height(400), p::margin_top(0));

    // The enclosing grid places this fold only after construction.
    QTimer::singleShot(0, this, [this] { deferred_setup(); });
    QTimer::singleShot(0, this, [this] { deferred_setup(); });
    setLayout(main);
    QWidget* top = window();
    const QSize size = top->size();
    top->resize(size.width(), size.height() + 1);
    top->resize(size);
    top->repaint();
}

cell* widget_fold::own_cell() const
{
    const auto it = kiv::qt::layout::widgets_in_cells.find(const_cast<widget_fold*>(this));
    return it == kiv::qt::layout::widgets_in_cells.end() ? nullptr : it->second;
}

int widget_fold::own_row_height() const
{
    const cell* c = own_cell();
    if (!c || !c->owner || c->row < 0 || c->row >= int(c->owner->row_heights.size()))
        return 0;
    return c->owner->row_heights[size_t(c->row)];
}

void widget_fold::deferred_setup()
{
    // Outside a grid there is no row to follow; the content keeps its height.
    if (!own_cell())
        return;
    if (cell* c = main->cell_at(0, 1))
        c->height = float(own_row_height());
}

void widget_fold::toggle()
{
    folded_now = !folded_now;
    int target;
    if (folded_now) {
        // Save the height before the resize below overwrites it: a row at 180 folds to 25 and
        // later returns to 180.
        open_height = own_row_height();
        target = header_height;
        if (button_made_here)
            button->setText("unfold");
    } else {
        target = open_height;
        if (button_made_here)
            button->setText("fold");
    }
    // Outside a grid the fold only changes its state.
    if (cell* c = own_cell())
        c->resize_row(target);
    emit folded(folded_now);
}

} // namespace kiv::qt
