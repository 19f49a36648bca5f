/*
 * Describes typed metadata entries and converts their values between a variant, JSON, QVariant and
 * text. The type number equals the index of the alternative held in the variant, and the
 * conversions switch on it. A spec read from JSON takes its type first and then reads its value
 * under that type; what does not fit becomes the empty alternative instead of an error. The list
 * keeps specs in order, looks them up by code with a linear search, and can be reloaded in place
 * without losing values that the new data leaves out.
 */
#include "kiv/metadata/metadata_spec.h"
#include <QCoreApplication>
#include <QtGlobal>
#include <climits>
#include <cmath>

namespace kiv {

namespace {

// read_type lets whole numbers outside the enumeration through, so a type has to be checked before
// it is relied on. The range matches the six alternatives that carry a value.
bool known_type(metadata_type type)
{
    int t = static_cast<int>(type);
    return t >= 1 && t <= 6;
}

// Truncates toward zero; numbers that do not fit an int have no int value.
bool truncate_to_int(double d, int& out)
{
    // NaN and the infinities would pass or confuse the range test below, so they are refused
    // first.
    if (!std::isfinite(d))
        return false;
    double t = std::trunc(d);
    // Checked before the cast, since converting an out-of-range double to int is undefined.
    // 2147483647.9 truncates to INT_MAX and is accepted; 2147483648.0 is refused.
    if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX))
        return false;
    out = static_cast<int>(t);
    return true;
}

// The "type" key: a whole number in int range, anything else reads as 0.
metadata_type read_type(const QJsonValue& json)
{
    if (!json.isDouble())
        return metadata_type::invalid;
    double d = json.toDouble();
    int t = 0;
    // Truncation alone would turn 2.5 into type 2; comparing it with the original number makes it
    // invalid instead.
    if (!truncate_to_int(d, t) || static_cast<double>(t) != d)
        return metadata_type::invalid;
    // A whole number with no enumerator, such as 9, is kept as it is. The switches treat it like
    // an unset type, and save() writes the same number back.
    return static_cast<metadata_type>(t);
}

// On false, out may be partly filled, so callers must not read it then.
bool four_numbers(const QJsonValue& json, double (&out)[4])
{
    if (!json.isArray())
        return false;
    const QJsonArray a = json.toArray();
    if (a.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!a[i].isDouble())
            return false;
        out[i] = a[i].toDouble();
    }
    return true;
}

// Maps to Qt's own type ids, which QVariant needs to tell whether a conversion exists.
int meta_type_id(metadata_type type)
{
    switch (type) {
    case metadata_type::boolean: return QMetaType::Bool;
    case metadata_type::integer: return QMetaType::Int;
    case metadata_type::decimal: return QMetaType::Double;
    case metadata_type::string: return QMetaType::QString;
    case metadata_type::color: return QMetaType::QColor;
    case metadata_type::rectangle: return QMetaType::QRect;
    default: return QMetaType::UnknownType;
    }
}

} // namespace

// what() returns the code that was looked up, in UTF-8.
unknown_metadata::unknown_metadata(const QString& code)
    : std::runtime_error(code.toUtf8().toStdString())
{
}

// Relies on the variant's alternatives standing in the order of the enumeration, with the empty
// one at index 0. Reordering either side would make the std::get calls throw and change the
// meaning of stored type numbers.
metadata_type metadata_type_from_value(const metadata_value& value)
{
    return static_cast<metadata_type>(value.index());
}

// The results for colour and rectangle are an invalid colour and a null rectangle, but they still
// count as values of their type. Only an unknown type yields the empty alternative.
metadata_value default_value_for_type(metadata_type type)
{
    switch (type) {
    case metadata_type::boolean: return false;
    case metadata_type::integer: return 0;
    case metadata_type::decimal: return 0.0;
    case metadata_type::string: return QString();
    case metadata_type::color: return QColor();
    case metadata_type::rectangle: return QRect();
    default: return std::monostate();
    }
}

QJsonValue metadata_value_to_json(const metadata_value& value)
{
    switch (metadata_type_from_value(value)) {
    case metadata_type::boolean: return std::get<bool>(value);
    case metadata_type::integer: return std::get<int>(value);
    case metadata_type::decimal: return std::get<double>(value);
    case metadata_type::string: return std::get<QString>(value);
    case metadata_type::color: {
        const QColor& c = std::get<QColor>(value);
        // Channels are stored as fractions from 0 to 1 in the order red, green, blue, alpha, the
        // form in which metadata_value_from_json reads them.
        return QJsonArray{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
    }
    case metadata_type::rectangle: {
        const QRect& r = std::get<QRect>(value);
        // Stores corners, not a size. QRect's right and bottom are inclusive, so a rectangle at
        // 0,0 that is 10 wide and 5 high becomes [0, 0, 9, 4].
        return QJsonArray{r.left(), r.top(), r.right(), r.bottom()};
    }
    default: return QJsonValue();
    }
}

// The JSON kind must match the type: the string "5" is not read as an integer. A mismatch gives
// the empty alternative, which callers see as no value.
metadata_value metadata_value_from_json(const QJsonValue& json, const metadata_type& type)
{
    switch (type) {
    case metadata_type::boolean:
        if (json.isBool())
            return json.toBool();
        break;
    case metadata_type::integer: {
        int i = 0;
        // Fractions are cut off, so 3.7 becomes 3, while 1e12 does not fit an int and yields no
        // value.
        if (json.isDouble() && truncate_to_int(json.toDouble(), i))
            return i;
        break;
    }
    case metadata_type::decimal:
        if (json.isDouble())
            return json.toDouble();
        break;
    case metadata_type::string:
        if (json.isString())
            return json.toString();
        break;
    case metadata_type::color: {
        double c[4];
        if (!four_numbers(json, c))
            break;
        // One channel outside the range, such as 1.5, gives an invalid colour. That is still a
        // colour value, unlike the empty result for an array of the wrong shape.
        for (double x : c)
            if (!(x >= 0.0 && x <= 1.0))
                return QColor(); // out of range: an invalid colour, as the framework makes it
        return QColor::fromRgbF(c[0], c[1], c[2], c[3]);
    }
    case metadata_type::rectangle: {
        double c[4];
        int r[4];
        if (!four_numbers(json, c))
            break;
        for (int i = 0; i < 4; ++i)
            if (!truncate_to_int(c[i], r[i]))
                return std::monostate();
        // Built from two corner points to mirror the saved form: [0, 0, 9, 4] is again 10 wide and
        // 5 high.
        return QRect(QPoint(r[0], r[1]), QPoint(r[2], r[3]));
    }
    default:
        break;
    }
    return std::monostate();
}

// An integer 5 gives "{metadata_type::integer, 5}".
QString to_debug_string(const metadata_value& value)
{
    return QStringLiteral("{metadata_type::") +
           QString::fromLatin1(metadata_spec::type_str(metadata_type_from_value(value))) +
           QStringLiteral(", ") + kiv::to_string(value) + QStringLiteral("}");
}

metadata_spec::metadata_spec(const QJsonObject& json)
{
    display_name = json.value("display_name").toString();
    code = json.value("code").toString();
    required = json.value("required").toBool(false);
    read_only = json.value("read_only").toBool(false);
    // Missing flags read as false except this one: an entry resets automatically unless the JSON
    // says otherwise.
    auto_reset = json.value("auto_reset").toBool(true);
    // Must come before the value, which is interpreted according to the type.
    type = read_type(json.value("type"));
    value = metadata_value_from_json(json.value("value"), type);
    use_predefined_values = json.value("use_predefined_values").toBool(false);
    const QJsonArray predefined = json.value("predefined_values").toArray();
    // An entry that is not a string becomes an empty string, so positions in the list are kept.
    for (const QJsonValue& v : predefined)
        predefined_values.append(v.toString());
}

metadata_spec::metadata_spec(const QString& display_name_, const QString& code_, metadata_type type_)
    : display_name(display_name_), code(code_), type(type_)
{
}

QJsonObject metadata_spec::save(bool with_value) const
{
    // Stays JSON null when values are not wanted. The key is written even so, and reading null
    // back gives no value.
    QJsonValue v;
    if (with_value) {
        if (!std::holds_alternative<std::monostate>(value))
            v = metadata_value_to_json(value);
        else if (type == metadata_type::boolean)
            v = false;
        else if (type == metadata_type::string)
            v = QString();
    }
    QJsonObject o;
    o.insert("display_name", display_name);
    o.insert("code", code);
    o.insert("required", required);
    o.insert("read_only", read_only);
    o.insert("auto_reset", auto_reset);
    o.insert("type", static_cast<int>(type));
    o.insert("value", v);
    o.insert("use_predefined_values", use_predefined_values);
    o.insert("predefined_values", QJsonArray::fromStringList(predefined_values));
    return o;
}

// Tests whether the two types can be converted, not whether this content can. A text such as "abc"
// may pass for an integer entry, and assign() then stores 0.
bool metadata_spec::can_assign(const QVariant& v) const
{
    return v.isValid() && known_type(type) && v.canConvert(meta_type_id(type));
}

// An invalid variant or an unknown type leaves the old value in place. Neither can_assign() nor
// read_only is consulted here.
void metadata_spec::assign(const QVariant& v)
{
    if (!v.isValid())
        return;
    switch (type) {
    case metadata_type::boolean: value = v.toBool(); break;
    case metadata_type::integer: value = v.toInt(); break;
    case metadata_type::decimal: value = v.toDouble(); break;
    case metadata_type::string: value = v.toString(); break;
    case metadata_type::color: value = v.value<QColor>(); break;
    case metadata_type::rectangle: value = v.toRect(); break;
    default: break;
    }
}

// Fixed untranslated names for debug text; type_name() gives the translated ones.
const char* metadata_spec::type_str(metadata_type type)
{
    switch (type) {
    case metadata_type::boolean: return "boolean";
    case metadata_type::integer: return "integer";
    case metadata_type::decimal: return "decimal";
    case metadata_type::string: return "string";
    case metadata_type::color: return "color";
    case metadata_type::rectangle: return "rectangle";
    default: return "invalid";
    }
}

QString metadata_spec::type_name(metadata_type type)
{
    switch (type) {
    case metadata_type::boolean: return QCoreApplication::translate("metadata_spec", "Boolean");
    // Integer and decimal share one label, so the type cannot be recovered from this text.
    case metadata_type::integer: return QCoreApplication::translate("metadata_spec", "Number");
    case metadata_type::decimal: return QCoreApplication::translate("metadata_spec", "Number");
    case metadata_type::string: return QCoreApplication::translate("metadata_spec", "String");
    case metadata_type::color: return QCoreApplication::translate("metadata_spec", "Color");
    case metadata_type::rectangle: return QCoreApplication::translate("metadata_spec", "Rectangle");
    default: return QCoreApplication::translate("metadata_spec", "Not Set");
    }
}

// Besides the value, auto_reset and the predefined values are left out, so operator== does not see
// differences in them either.
bool metadata_spec::valueless_compare(const metadata_spec& other) const
{
    return display_name == other.display_name && code == other.code &&
           required == other.required && read_only == other.read_only && type == other.type;
}

bool metadata_spec::operator==(const metadata_spec& other) const
{
    return valueless_compare(other) && value == other.value;
}

metadata_spec_list::metadata_spec_list(QObject* parent) : QObject(parent) {}

void metadata_spec_list::load(const QJsonArray& array)
{
    // The write position, which falls behind j when elements are skipped. For [object, 5, object]
    // the third element lands at index 1 and the list ends with 2 entries.
    int w = 0;
    for (int j = 0; j < array.size(); ++j) {
        const QJsonValue element = array.at(j);
        if (!element.isObject()) {
            qDebug("Warning metadata JSON Array entry %d isn't an object but has type id %d", j,
                   static_cast<int>(element.type()));
            continue;
        }
        metadata_spec s(element.toObject());
        if (w < specs.size()) {
            // An incoming entry without a value that matches the one at the same position leaves
            // it untouched, so reloading data saved without values keeps the current ones. The
            // match goes by position, not by a search for the code.
            const bool keep = std::holds_alternative<std::monostate>(s.value) &&
                              specs[w].valueless_compare(s);
            if (!keep)
                specs[w] = s;
        } else {
            specs.append(s);
        }
        ++w;
    }
    // Drops old entries beyond the last one loaded; an empty array empties the list.
    if (w < specs.size())
        specs.resize(w);
}

// Goes through JSON so both forms follow the same rules; variants that do not become JSON objects
// are skipped.
void metadata_spec_list::load(const QList<QVariant>& list)
{
    load(QJsonArray::fromVariantList(list));
}

QJsonArray metadata_spec_list::save(bool with_values) const
{
    QJsonArray a;
    for (const metadata_spec& s : specs)
        a.append(s.save(with_values));
    return a;
}

void metadata_spec_list::copy_data_from(const metadata_spec_list& other)
{
    // Lists that already share their data are equal, so there is nothing to copy.
    if (&other == this || specs.isSharedWith(other.specs))
        return;
    specs = other.specs;
}

bool metadata_spec_list::hasCode(const QString& code) const
{
    for (const metadata_spec& s : specs)
        if (s.code == code)
            return true;
    return false;
}

void metadata_spec_list::reset_values(bool force)
{
    for (int i = 0; i < specs.size(); ++i)
        reset_value(i, force);
}

void metadata_spec_list::reset_value(int index, bool force)
{
    // An index outside the list names no entry; there is nothing to reset.
    if (index < 0 || index >= specs.size())
        return;
    metadata_spec& s = specs[index];
    // An entry with auto_reset off keeps its value unless force is set. The new value is the
    // default of the entry's own type.
    if (s.auto_reset || force)
        s.value = default_value_for_type(s.type);
}

// Replaces the whole entry, flags and display name included, but keeps its position. A code not
// found is appended, so adding this way does not create duplicates.
void metadata_spec_list::add(metadata_spec spec)
{
    for (metadata_spec& s : specs) {
        if (s.code == spec.code) {
            s = std::move(spec);
            return;
        }
    }
    specs.append(std::move(spec));
}

void metadata_spec_list::add(const QString& code, const metadata_value& value)
{
    for (metadata_spec& s : specs) {
        if (s.code == code) {
            // Only type and value change in an existing entry; its name, flags and predefined
            // values stay. A new entry starts with an empty display name.
            s.type = metadata_type_from_value(value);
            s.value = value;
            return;
        }
    }
    metadata_spec s(QString(), code, metadata_type_from_value(value));
    s.value = value;
    specs.append(s);
}

void metadata_spec_list::add_read_only(metadata_spec spec)
{
    spec.read_only = true;
    add(std::move(spec));
}

void metadata_spec_list::add_read_only(const QString& code, const metadata_value& value)
{
    add(code, value);
    // add() leaves the flags of an existing entry alone, so the entry is looked up again to set
    // read_only.
    for (metadata_spec& s : specs) {
        if (s.code == code) {
            s.read_only = true;
            return;
        }
    }
}

// An unknown code throws instead of being inserted. The reference points into the list, so it must
// not be kept across a call that adds, loads or copies entries.
metadata_spec& metadata_spec_list::operator[](const QString& code)
{
    for (metadata_spec& s : specs)
        if (s.code == code)
            return s;
    throw unknown_metadata(code);
}

const metadata_spec& metadata_spec_list::operator[](const QString& code) const
{
    for (const metadata_spec& s : specs)
        if (s.code == code)
            return s;
    throw unknown_metadata(code);
}

} // namespace kiv

QString kiv::to_string(const kiv::metadata_value& value)
{
    switch (kiv::metadata_type_from_value(value)) {
    case kiv::metadata_type::boolean:
        return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
    case kiv::metadata_type::integer:
        return QString::number(std::get<int>(value));
    case kiv::metadata_type::decimal: {
        // Sixteen fixed decimals guarantee a point, which stops the stripping of zeros: 100
        // becomes "100." and then "100", while 0.5 stays "0.5".
        QString s = QString::number(std::get<double>(value), 'f', 16);
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
        return s;
    }
    case kiv::metadata_type::string:
        return std::get<QString>(value);
    case kiv::metadata_type::color:
        // The #RRGGBB form leaves out alpha, so colours that differ only in transparency give the
        // same text.
        return std::get<QColor>(value).name(QColor::HexRgb);
    case kiv::metadata_type::rectangle: {
        const QRect& r = std::get<QRect>(value);
        // Prints the inclusive corners, as in the JSON form, and not width and height.
        return QStringLiteral("{%1,%2,%3,%4}").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
    }
    default:
        return QString();
    }
}
