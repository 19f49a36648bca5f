#pragma once
// Layout property kinds and property lists. A kind is identified by the
// number its object took when it was made; copies keep it, so a value handed
// to the layout is recognised by comparing it with the kind globals.
#include <QString>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kiv {

class property {
public:
    property();
    property(const property&) = default;
    property& operator=(const property&) = default;

    // Appends this property's address to the list.
    std::vector<property*> operator,(std::vector<property*> list);

    int kind_id;
};

// Same kind.
bool operator==(property* a, property b);

// A kind whose value is N values of T.
//
// Calling a kind gives it its value and returns a one-entry list for the
// layout: layout->add(w, margin(15, 10), width(40)). The list points at the
// kind itself, so it must be applied before the kind is called again: make a
// widget whose constructor uses the layout before the add, not inside its
// arguments, whose order of evaluation C++ leaves open.
template <class T, int N>
class property_type : public property {
public:
    std::array<T, N> value{};

    // Fewer than N values repeat the last one: margin(15, 10) is top 15 and
    // 10 on the other three sides.
    template <class... A>
    std::vector<property*> operator()(A... values)
    {
        static_assert(sizeof...(A) >= 1 && sizeof...(A) <= N, "one to N values");
        const T given[] = {T(values)...};
        for (int i = 0; i < N; ++i)
            value[i] = given[std::min(i, int(sizeof...(A)) - 1)];
        return {this};
    }
};

template <class T>
class property_type<T, 1> : public property {
public:
    T value{};

    std::vector<property*> operator()(T v)
    {
        value = std::move(v);
        return {this};
    }
};

// A kind without a value: a flag.
template <>
class property_type<void, 1> : public property {
public:
    std::vector<property*> operator()() { return {this}; }
};

std::vector<property*> _convert_to_property_vector(property_type<void, 1>& flag);
std::vector<property*> _convert_to_property_vector(std::vector<property*> list);

inline std::vector<property*> make_property_vector()
{
    return {};
}

// Flags and lists joined in the order given.
template <class First, class... Rest>
std::vector<property*> make_property_vector(First&& first, Rest&&... rest)
{
    std::vector<property*> result = _convert_to_property_vector(std::forward<First>(first));
    std::vector<property*> tail = make_property_vector(std::forward<Rest>(rest)...);
    result.insert(result.end(), tail.begin(), tail.end());
    return result;
}

namespace qt::property {

// Four values are top, right, bottom, left; two are width, height or x, y.
extern property_type<int, 4> margin;
extern property_type<int, 1> margin_top;
extern property_type<int, 1> margin_bottom;
extern property_type<int, 1> margin_left;
extern property_type<int, 1> margin_right;
extern property_type<int, 4> padding;
extern property_type<int, 1> padding_top;
extern property_type<int, 1> padding_bottom;
extern property_type<int, 1> padding_left;
extern property_type<int, 1> padding_right;
extern property_type<int, 1> width;
extern property_type<int, 1> height;
extern property_type<int, 2> size;
extern property_type<QString, 1> style_sheet;
extern property_type<QString, 1> background_style_sheet;
extern property_type<void, 1> background_disable;
extern property_type<int, 1> row_height;
extern property_type<int, 1> row_span;
extern property_type<int, 1> column_span;
extern property_type<int, 1> column_width;
extern property_type<void, 1> hide;
extern property_type<void, 1> disable;
extern property_type<int, 1> cell_column_width;
extern property_type<void, 1> newline;
extern property_type<int, 1> offset_x;
extern property_type<int, 1> offset_y;
extern property_type<int, 2> offset;
extern property_type<void, 1> widget_size;
extern property_type<void, 1> widget_size_as_cell_column_width;

} // namespace qt::property

} // namespace kiv
