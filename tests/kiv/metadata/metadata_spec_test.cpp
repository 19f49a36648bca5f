/*
 * Checks how one metadata spec travels between JSON, its typed variant value, debug text and
 * QVariant, and how a list of specs loads, merges, resets and looks up by code. Most tests walk a
 * table of cases, so a new conversion rule is covered by adding a row. JSON literals go in through
 * the small parsing helpers, and saved values come back as compact text for comparison. The list
 * tests are sequences instead: each step builds on the values the earlier ones left in the list.
 */
#include "kiv/metadata/metadata_spec.h"
#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {

using kiv::metadata_spec;
using kiv::metadata_spec_list;
using kiv::metadata_type;
using kiv::metadata_value;

// Text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up as a spec full of defaults.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

QJsonArray array(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

// A QJsonDocument takes an array or an object at its top level, so a bare value is wrapped in a
// one-element array. A member that is missing prints as [null], the same as one that is null.
std::string compact(const QJsonValue& v)
{
    QJsonArray wrapper{v};
    return QJsonDocument(wrapper).toJson(QJsonDocument::Compact).toStdString();
}

TEST(MetadataSpec, ReadsFieldsAndValuesFromJson)
{
    struct read_case {
        const char* json;
        metadata_type type;
        metadata_value value;
    };
    // The number must be whole to name a type: 2.5 and "2" give invalid, while the unknown 9 is
    // kept as it is. A value that does not fit its type leaves the variant empty: 1e10 is beyond
    // int, and -2.9 is cut to -2. Rectangles come as inclusive corners: 109.7 is cut to 109, so
    // the width is 109 - 10 + 1 = 100 and the height 69 - 20 + 1 = 50. Four numbers out of range
    // still give a colour, an invalid one.
    const read_case cases[] = {
        {R"({"type":1,"value":true})", metadata_type::boolean, true},
        {R"({"type":1,"value":1})", metadata_type::boolean, std::monostate()},
        {R"({"type":2,"value":-2.9})", metadata_type::integer, -2},
        {R"({"type":2,"value":1e10})", metadata_type::integer, std::monostate()},
        {R"({"type":3,"value":0.25})", metadata_type::decimal, 0.25},
        {R"({"type":4,"value":"text"})", metadata_type::string, QString("text")},
        {R"({"type":5,"value":[1,0,0,1]})", metadata_type::color, QColor(255, 0, 0)},
        {R"({"type":5,"value":[1,0,0]})", metadata_type::color, std::monostate()},
        {R"({"type":5,"value":[1,0,"0",1]})", metadata_type::color, std::monostate()},
        {R"({"type":5,"value":[2,0,0,1]})", metadata_type::color, QColor()},
        {R"({"type":6,"value":[10,20,109.7,69]})", metadata_type::rectangle, QRect(10, 20, 100, 50)},
        {R"({"type":6,"value":[10,20,1e12,69]})", metadata_type::rectangle, std::monostate()},
        {R"({"type":2.5,"value":3})", metadata_type::invalid, std::monostate()},
        {R"({"type":"2","value":3})", metadata_type::invalid, std::monostate()},
        {R"({"type":9,"value":3})", static_cast<metadata_type>(9), std::monostate()},
        {R"({"type":2})", metadata_type::integer, std::monostate()},
    };
    for (const read_case& c : cases) {
        const metadata_spec s(object(c.json));
        EXPECT_EQ(s.type, c.type) << c.json;
        // Compared inside EXPECT_TRUE so that the message can show the value through
        // to_debug_string.
        EXPECT_TRUE(s.value == c.value) << c.json << " gives " << kiv::to_debug_string(s.value).toStdString();
    }

    // Members left out keep their defaults, and auto_reset is the one here that defaults to true.
    // The number 1 does not count as a JSON true, so required stays false.
    const metadata_spec defaults(object(R"({"display_name":"Key","code":"k","required":1})"));
    EXPECT_EQ(defaults.display_name, "Key");
    EXPECT_EQ(defaults.code, "k");
    EXPECT_FALSE(defaults.required);
    EXPECT_TRUE(defaults.auto_reset);
    EXPECT_TRUE(defaults.predefined_values.isEmpty());

    const metadata_spec full(object(R"({"read_only":true,"auto_reset":false,
        "use_predefined_values":true,"predefined_values":["a",2,"c"]})"));
    EXPECT_TRUE(full.read_only);
    EXPECT_FALSE(full.auto_reset);
    EXPECT_TRUE(full.use_predefined_values);
    // An element that is no string becomes an empty one instead of being dropped, so the later
    // values keep their positions.
    EXPECT_EQ(full.predefined_values, QStringList({"a", "", "c"}));
}

TEST(MetadataSpec, SavesValuesByType)
{
    struct save_case {
        metadata_type type;
        metadata_value value;
        const char* with_value; // "value" as compact JSON (in a one-element array)
    };
    // A rectangle is saved by its inclusive corners, 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69, the
    // form the reader takes. Without a value, a boolean is saved as false and a string as empty
    // text, while an integer and a colour give null.
    const save_case cases[] = {
        {metadata_type::rectangle, QRect(10, 20, 100, 50), "[[10,20,109,69]]"},
        {metadata_type::color, QColor::fromRgbF(1, 0, 0, 1), "[[1,0,0,1]]"},
        {metadata_type::integer, 7, "[7]"},
        {metadata_type::boolean, std::monostate(), "[false]"},
        {metadata_type::string, std::monostate(), "[\"\"]"},
        {metadata_type::integer, std::monostate(), "[null]"},
        {metadata_type::color, std::monostate(), "[null]"},
    };
    for (const save_case& c : cases) {
        metadata_spec s("Name", "code", c.type);
        s.value = c.value;
        EXPECT_EQ(compact(s.save(true).value("value")), c.with_value);
        const QJsonObject without = s.save(false);
        // Passes for a null member as well as for an absent one; the size check below fixes the
        // number of members at nine for each type.
        EXPECT_EQ(compact(without.value("value")), "[null]");
        EXPECT_EQ(without.size(), 9);
        EXPECT_EQ(without.value("type").toInt(), static_cast<int>(c.type));
        // What is saved reads back as the same spec.
        EXPECT_TRUE(metadata_spec(s.save(true)).valueless_compare(s));
    }
    // A type number outside the named ones survives saving, as it survives reading, so a round
    // trip does not lose it.
    metadata_spec odd("x", "x", static_cast<metadata_type>(9));
    EXPECT_EQ(odd.save(true).value("type").toInt(), 9);
}

TEST(MetadataSpec, TextsOfValues)
{
    // The type name follows from the alternative the variant holds, which is what tells 2.0 from
    // the integer 2, as both print as 2. The colour's alpha of 20 does not appear in the text, and
    // the rectangle shows its corners, not its size.
    const std::pair<metadata_value, const char*> cases[] = {
        {5, "{metadata_type::integer, 5}"},
        {std::monostate(), "{metadata_type::invalid, }"},
        {0.5, "{metadata_type::decimal, 0.5}"},
        {2.0, "{metadata_type::decimal, 2}"},
        {true, "{metadata_type::boolean, true}"},
        {QString("hi"), "{metadata_type::string, hi}"},
        {QColor(255, 0, 16, 20), "{metadata_type::color, #ff0010}"},
        {QRect(10, 20, 100, 50), "{metadata_type::rectangle, {10,20,109,69}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kiv::to_debug_string(c.first).toStdString(), c.second);
}

TEST(MetadataSpec, AssignConvertsThroughTheFramework)
{
    struct assign_case {
        metadata_type type;
        QVariant in;
        bool can;
        metadata_value out;
    };
    // can_assign answers for the kind of conversion, not for the content: "abc" may be assigned to
    // an integer and gives 0. An empty QVariant and the invalid type are refused.
    const assign_case cases[] = {
        {metadata_type::integer, QVariant("12"), true, 12},
        {metadata_type::integer, QVariant("abc"), true, 0},
        {metadata_type::decimal, QVariant(3), true, 3.0},
        {metadata_type::color, QVariant("#00ff00"), true, QColor(0, 255, 0)},
        {metadata_type::color, QVariant(QColor(1, 2, 3)), true, QColor(1, 2, 3)},
        {metadata_type::rectangle, QVariant(QRect(1, 2, 3, 4)), true, QRect(1, 2, 3, 4)},
        {metadata_type::string, QVariant(), false, QString("old")},
        {metadata_type::invalid, QVariant(5), false, QString("old")},
    };
    for (const assign_case& c : cases) {
        metadata_spec s("n", "c", c.type);
        // A string is put in whatever the spec's type is, so a value that assign left alone can be
        // told from a converted one.
        s.value = QString("old");
        EXPECT_EQ(s.can_assign(c.in), c.can) << c.in.toString().toStdString();
        // Called even where can_assign said no: a refused assignment must leave the old value in
        // place.
        s.assign(c.in);
        EXPECT_TRUE(s.value == c.out) << kiv::to_debug_string(s.value).toStdString();
    }
}

TEST(MetadataSpecList, LoadMergesAndKeepsValues)
{
    const QJsonArray described = array(R"([
        {"display_name":"Backdrop","code":"bg","type":5},
        {"display_name":"Count","code":"n","type":2},
        {"display_name":"Note","code":"note","type":4,"value":"from file"}])");
    metadata_spec_list list;
    list.load(described);
    ASSERT_EQ(list.specs.size(), 3);
    list["bg"].value = QColor(10, 20, 30);
    list["n"].value = 4;
    list["note"].value = QString("typed");

    // Loading the same description again keeps the values of entries that bring none, here bg and
    // n. The note's description carries a value, which wins over the typed one.
    list.load(described);
    ASSERT_EQ(list.specs.size(), 3);
    EXPECT_TRUE(list["bg"].value == metadata_value(QColor(10, 20, 30)));
    EXPECT_TRUE(list["n"].value == metadata_value(4));
    EXPECT_TRUE(list["note"].value == metadata_value(QString("from file")));

    // A changed description replaces the entry; a shorter array drops the rest;
    // elements that are no objects are skipped.
    list.load(array(R"([{"display_name":"Backdrop","code":"bg","type":5,"required":true},
                        7, {"display_name":"Count","code":"n","type":2}])"));
    ASSERT_EQ(list.specs.size(), 2);
    EXPECT_TRUE(list["bg"].required);
    // The new required flag makes bg a different description, so its old colour goes with the old
    // entry. The entry for n is unchanged and keeps its 4.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(list["bg"].value));
    EXPECT_TRUE(list["n"].value == metadata_value(4));

    metadata_spec_list copy;
    copy.load(QVariantList{QVariantMap{{"code", "v"}, {"type", 1}, {"value", true}}});
    ASSERT_EQ(copy.specs.size(), 1);
    EXPECT_TRUE(copy["v"].value == metadata_value(true));
    // The copy starts with an entry "v" that the source lacks, so equal saves show that the old
    // contents are replaced and not merged.
    copy.copy_data_from(list);
    EXPECT_EQ(copy.save(true), list.save(true));
}

TEST(MetadataSpecList, AddResetAndLookup)
{
    metadata_spec_list list;
    list.add(metadata_spec("Colour", "c", metadata_type::color));
    list.add("n", metadata_value(3));
    // The code c is already in the list, so this updates that entry: four additions leave three
    // specs, and the display name "Colour" stays.
    list.add_read_only("c", metadata_value(QColor(1, 2, 3)));
    list.add_read_only(metadata_spec("Fixed", "f", metadata_type::string));
    list["f"].auto_reset = false;
    list["f"].value = QString("keep");

    ASSERT_EQ(list.specs.size(), 3);
    EXPECT_TRUE(list["c"].read_only);
    EXPECT_EQ(list["c"].display_name, "Colour");
    // Added by value alone, so the type is derived from the int it was given.
    EXPECT_EQ(list["n"].type, metadata_type::integer);
    EXPECT_TRUE(list["f"].read_only);

    // With false, entries whose auto_reset is off are spared, here f. The others get the default
    // of their type, an invalid colour or 0, not an empty variant.
    list.reset_values(false);
    EXPECT_TRUE(list["c"].value == metadata_value(QColor()));
    EXPECT_TRUE(list["n"].value == metadata_value(0));
    EXPECT_TRUE(list["f"].value == metadata_value(QString("keep")));
    // Both indexes lie outside the three entries; the calls must simply return.
    list.reset_value(99, true);
    list.reset_value(-1, true);
    // True overrides auto_reset, so f loses its text too.
    list.reset_values(true);
    EXPECT_TRUE(list["f"].value == metadata_value(QString()));

    EXPECT_TRUE(list.hasCode("n"));
    EXPECT_FALSE(list.hasCode("missing"));
    const metadata_spec_list& constant = list;
    // The second code has a letter outside ASCII, to check that what() carries the code as UTF-8.
    for (const QString& code : {QString("missing"), QString::fromUtf8("gr\xc3\xbcn")}) {
        try {
            (void)constant[code];
            ADD_FAILURE() << "no exception for " << code.toStdString();
        } catch (const kiv::unknown_metadata& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), code);
        }
        // The non-const operator must throw as well, and not insert an entry as a map would.
        EXPECT_THROW(list[code], kiv::unknown_metadata);
    }
}

} // namespace
