// What each layout property does to a cell.
#include "kiv/widgets/layout_cell.h"
#include "kiv/widgets/stylesheet.h"

namespace kiv::qt {

namespace p = kiv::qt::property;

namespace {

// The cast is unchecked: T and N must be those the entry was created with, which is why the
// callers first compare the entry with a known property. The result refers into the entry and is
// valid only as long as the entry is.
template <class T, int N>
const auto& value_of(kiv::property* entry)
{
    return static_cast<kiv::property_type<T, N>*>(entry)->value;
}

int int_of(kiv::property* entry)
{
    return value_of<int, 1>(entry);
}

// setStyleSheet replaces the whole sheet, so the current text is joined with the new one to keep
// earlier rules. A cell without a background is skipped.
void append_background_sheet(QWidget* background, const QString& text)
{
    if (background)
        background->setStyleSheet(join_style_sheets(background->styleSheet(), text));
}

} // namespace

// Entries take effect in list order, so a later one overrides an earlier one: margin {1, 2, 3, 4}
// followed by margin_left 9 leaves 1, 2, 3 and 9. Fields that no entry names keep their values.
// Without a content widget the plain cell fields are still set, while steps that need the widget
// are skipped.
void cell::apply_property_list(const std::vector<kiv::property*>& list)
{
    QWidget* widget = content.data();
    for (kiv::property* e : list) {
        if (!e)
            continue;
        if (e == p::margin) {
            // top, right, bottom, left
            const auto& v = value_of<int, 4>(e);
            margin_top = float(v[0]);
            margin_right = float(v[1]);
            margin_bottom = float(v[2]);
            margin_left = float(v[3]);
        } else if (e == p::margin_top) {
            margin_top = float(int_of(e));
        } else if (e == p::margin_bottom) {
            margin_bottom = float(int_of(e));
        } else if (e == p::margin_left) {
            margin_left = float(int_of(e));
        } else if (e == p::margin_right) {
            margin_right = float(int_of(e));
        } else if (e == p::padding) {
            // Same order as margin: {1, 2, 3, 4} gives top 1, right 2, bottom 3, left 4.
            const auto& v = value_of<int, 4>(e);
            padding_top = float(v[0]);
            padding_right = float(v[1]);
            padding_bottom = float(v[2]);
            padding_left = float(v[3]);
        } else if (e == p::padding_top) {
            padding_top = float(int_of(e));
        } else if (e == p::padding_bottom) {
            padding_bottom = float(int_of(e));
        } else if (e == p::padding_left) {
            padding_left = float(int_of(e));
        } else if (e == p::padding_right) {
            padding_right = float(int_of(e));
        } else if (e == p::width) {
            width = float(int_of(e));
        } else if (e == p::height) {
            height = float(int_of(e));
        } else if (e == p::size) {
            // Unlike width and height, which only record a number in the cell, this also fixes the
            // size of the widget itself.
            const auto& v = value_of<int, 2>(e);
            width = float(v[0]);
            height = float(v[1]);
            if (widget)
                widget->setFixedSize(v[0], v[1]);
        } else if (e == p::style_sheet) {
            if (widget) {
                // Starts from the widget's present sheet, so the new text is set on top of it and
                // the result is applied back.
                stylesheet sheet(widget->styleSheet());
                sheet.set(value_of<QString, 1>(e).toUtf8().toStdString());
                sheet.apply(widget);
            }
        } else if (e == p::background_style_sheet) {
            append_background_sheet(background(), value_of<QString, 1>(e));
        } else if (e == p::background_disable) {
            append_background_sheet(background(), QStringLiteral("background-color:none;background-image:none;"));
        } else if (e == p::row_height) {
            row_height = int_of(e);
        } else if (e == p::row_span) {
            row_span = int_of(e);
        } else if (e == p::column_span) {
            column_span = int_of(e);
        } else if (e == p::column_width) {
            column_width = int_of(e);
        } else if (e == p::hide) {
            // Carries no value and works one way: no entry in a list shows the widget again, and
            // disable below is alike.
            if (widget)
                widget->setVisible(false);
        } else if (e == p::disable) {
            if (widget)
                widget->setEnabled(false);
        } else if (e == p::cell_column_width) {
            cell_column_width = int_of(e);
        } else if (e == p::newline) {
            newline = true;
        } else if (e == p::offset_x) {
            offset_x = int_of(e);
        } else if (e == p::offset_y) {
            offset_y = int_of(e);
        } else if (e == p::offset) {
            const auto& v = value_of<int, 2>(e);
            offset_x = v[0];
            offset_y = v[1];
        } else if (e == p::widget_size || e == p::widget_size_as_cell_column_width) {
            // Reads the size the widget has at this moment, so a size entry counts only if it
            // comes earlier in the list. A widget of 80 x 24 gives width 80 and height 24, and the
            // second property also sets cell_column_width to 80.
            if (widget) {
                width = float(widget->width());
                height = float(widget->height());
                if (e == p::widget_size_as_cell_column_width)
                    cell_column_width = widget->width();
            }
        }
    }
}

} // namespace kiv::qt
