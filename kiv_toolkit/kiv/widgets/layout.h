#pragma once
// The toolkit's declarative grid: widgets are appended with add() and land at
// the next free position of a line (a row, or a column when column_first is
// set); columns and rows are fixed in pixels or flexible (0), and every
// geometry derives from the parent widget's size. Qt's addItem is refused.
#include "kiv/widgets/layout_cell.h"
#include <QAbstractButton>
#include <QLayout>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

namespace kiv::qt {

namespace detail {
template <class T>
struct is_property_list_arg
    : std::integral_constant<bool, std::is_convertible<T, std::vector<kiv::property*>>::value ||
                                       std::is_base_of<kiv::property_type<void, 1>, std::decay_t<T>>::value> {
};
template <class... T>
constexpr bool all_property_lists = (is_property_list_arg<T>::value && ...);
} // namespace detail

class layout : public QLayout {
    Q_OBJECT
public:
    layout(int line_length, bool column_first);
    layout(QWidget* parent, int line_length, bool column_first);
    ~layout() override;

    // Places a copy of the cell at the cursor.
    void add_(cell c);
    // Places a copy at (column, row), replacing what stood there; the cursor
    // and the column widths and row heights stay.
    void add_(cell c, unsigned int column, unsigned int row, bool skip_recalculation);
    // Span placeholders over covered positions, empty fillers where the grid
    // has no entry.
    void recalc_spannings();

    template <class W, class... Lists,
              std::enable_if_t<std::is_base_of<QWidget, W>::value && detail::all_property_lists<Lists...>, int> = 0>
    W* add(W* widget, Lists&&... lists)
    {
        cell c(widget);
        c.apply_properties(std::forward<Lists>(lists)...);
        add_(c);
        return widget;
    }

    // As above; on each click of the button the stored cell becomes
    // current_cell, then on_click runs.
    template <class W, class... Lists,
              std::enable_if_t<std::is_base_of<QWidget, W>::value && detail::all_property_lists<Lists...>, int> = 0>
    W* add(W* widget, const std::function<void()>& on_click, Lists&&... lists)
    {
        add(widget, std::forward<Lists>(lists)...);
        if (on_click)
            connect_click(widget, on_click);
        return widget;
    }

    // A nested layout, on a new plain widget of its own.
    template <class L, class... Lists,
              std::enable_if_t<std::is_base_of<QLayout, L>::value && detail::all_property_lists<Lists...>, int> = 0>
    L* add(L* nested, Lists&&... lists)
    {
        cell c(holder_for(nested));
        c.apply_properties(std::forward<Lists>(lists)...);
        add_(c);
        return nested;
    }

    // The stored cell at a position, or null.
    cell* cell_at(int column, int row);

    void addItem(QLayoutItem*) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect&) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;

    // Every content widget added to any layout → its stored cell. Entries go
    // away with their layout or their widget.
    static std::map<QWidget*, cell*> widgets_in_cells;
    // The stored cell of the button whose click function runs (or ran last).
    static cell* current_cell;

    std::map<cell_position, cell> cells;
    std::vector<int> row_heights;   // 0: flexible
    std::vector<int> column_widths; // 0: flexible
    cell_position last_position;
    cell_position cursor;
    int previous_parent_width = -1, previous_parent_height = -1;
    int repeat_counter = 0;
    const bool column_first;
    const int line_length;

private:
    bool occupied(const cell_position& pos) const;
    void advance(cell_position& pos) const;
    cell& store(const cell_position& pos, const cell& c);
    void adopt(QWidget* widget);
    void remember_widget(cell& stored);
    void connect_click(QWidget* widget, const std::function<void()>& on_click);
    QWidget* holder_for(QLayout* nested);
    void forget(QObject* widget);
};

} // namespace kiv::qt
