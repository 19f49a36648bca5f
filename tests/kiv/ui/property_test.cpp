/*
 * Checks that layout properties are told apart by kind and that helper functions join them into
 * lists in the right order. A kind belongs to the property object created for it and travels with
 * its copies, while the lists hold plain pointers to the shared objects.
 */
#include "kiv/ui/property.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace p = kiv::qt::property;
using list = std::vector<kiv::property*>;

TEST(Property, KindsAreDistinctAndCopiesKeepTheirKind)
{
    std::vector<kiv::property*> kinds = {&p::margin, &p::margin_top, &p::padding, &p::width, &p::height,
                                         &p::size, &p::style_sheet, &p::background_style_sheet, &p::row_span,
                                         &p::column_span, &p::hide, &p::disable, &p::newline, &p::offset,
                                         &p::widget_size};
    // Compares each kind with all of them, itself included, so two kinds that were mixed up would
    // fail in both directions.
    for (size_t i = 0; i < kinds.size(); ++i)
        for (size_t j = 0; j < kinds.size(); ++j)
            EXPECT_EQ(kinds[i] == *kinds[j], i == j) << i << " " << j;

    // A value of a kind, as the layout receives it, is recognised as that kind.
    kiv::property_type<int, 4> margin_value = p::margin;
    // The copy has its own address and a changed value, so neither may take part in the
    // comparison.
    margin_value.value = {15, 10, 10, 10};
    EXPECT_TRUE(&margin_value == p::margin);
    EXPECT_FALSE(&margin_value == p::padding);

    // A new object is a new kind.
    kiv::property fresh;
    for (kiv::property* k : kinds)
        EXPECT_FALSE(k == fresh);
}

TEST(Property, Lists)
{
    struct cas {
        const char* what;
        list built;
        list expected;
    };
    const list two = {&p::width, &p::height};
    // In the comma row the left operand goes to the end: size joined with a list holding margin
    // gives margin, then size.
    const cas cases[] = {
        {"nothing", kiv::make_property_vector(), {}},
        {"flag then list", kiv::make_property_vector(p::hide, two), {&p::hide, &p::width, &p::height}},
        {"list then flags", kiv::make_property_vector(two, p::newline, p::disable),
         {&p::width, &p::height, &p::newline, &p::disable}},
        {"list unchanged", kiv::_convert_to_property_vector(two), two},
        {"comma appends", (p::size, list{&p::margin}), {&p::margin, &p::size}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.built, c.expected);
    }
}

} // namespace
