/*
 * Defines the layout property kinds and the helpers that turn them into lists. Each global takes
 * the next number when it is constructed, and lists carry pointers to those globals, not copies of
 * their values.
 */
#include "kiv/ui/property.h"

namespace kiv {

namespace {
// Zero before any dynamic initialisation, so the globals below may use it.
int next_kind_id = 0;
} // namespace

// Only this constructor takes a number; the defaulted copy constructor keeps the source's, so a
// copy still compares as the same kind.
property::property() : kind_id(next_kind_id++) {}

// The left operand lands behind the list on its right: a flag before width(40) gives width, then
// the flag.
std::vector<property*> property::operator,(std::vector<property*> list)
{
    list.push_back(this);
    return list;
}

// A null pointer matches no kind, and values are not compared.
bool operator==(property* a, property b)
{
    return a && a->kind_id == b.kind_id;
}

std::vector<property*> _convert_to_property_vector(property_type<void, 1>& flag)
{
    return {&flag};
}

std::vector<property*> _convert_to_property_vector(std::vector<property*> list)
{
    return list;
}

// One unit, so the kinds are made in this order.
namespace qt::property {
property_type<int, 4> margin;
property_type<int, 1> margin_top;
property_type<int, 1> margin_bottom;
property_type<int, 1> margin_left;
property_type<int, 1> margin_right;
property_type<int, 4> padding;
property_type<int, 1> padding_top;
property_type<int, 1> padding_bottom;
property_type<int, 1> padding_left;
property_type<int, 1> padding_right;
property_type<int, 1> width;
property_type<int, 1> height;
property_type<int, 2> size;
property_type<QString, 1> style_sheet;
property_type<QString, 1> background_style_sheet;
property_type<void, 1> background_disable;
property_type<int, 1> row_height;
property_type<int, 1> row_span;
property_type<int, 1> column_span;
property_type<int, 1> column_width;
property_type<void, 1> hide;
property_type<void, 1> disable;
property_type<int, 1> cell_column_width;
property_type<void, 1> newline;
property_type<int, 1> offset_x;
property_type<int, 1> offset_y;
property_type<int, 2> offset;
property_type<void, 1> widget_size;
property_type<void, 1> widget_size_as_cell_column_width;
} // namespace qt::property

} // namespace kiv
