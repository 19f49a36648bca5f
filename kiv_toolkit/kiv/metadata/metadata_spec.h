#pragma once
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <stdexcept>
#include <variant>

namespace kiv {

// Numbers are stored in settings; a stored number outside 1..6 is kept but
// behaves as invalid.
enum class metadata_type : int {
    invalid = 0,
    boolean = 1,
    integer = 2,
    decimal = 3,
    string = 4,
    color = 5,
    rectangle = 6,
};

// monostate means "no value".
using metadata_value = std::variant<std::monostate, bool, int, double, QString, QColor, QRect>;

// Thrown when a list is asked for a code it does not hold; the message is the code.
class unknown_metadata : public std::runtime_error {
public:
    explicit unknown_metadata(const QString& code);
};

metadata_type metadata_type_from_value(const metadata_value& value);
metadata_value default_value_for_type(metadata_type type);
QJsonValue metadata_value_to_json(const metadata_value& value);
metadata_value metadata_value_from_json(const QJsonValue& json, const metadata_type& type);
QString to_debug_string(const metadata_value& value);

// Description of one metadata field of the companion application.
class metadata_spec {
public:
    QString display_name;
    QString code;
    bool required = false;
    bool read_only = false;
    bool auto_reset = true;
    metadata_type type = metadata_type::invalid;
    metadata_value value;
    bool use_predefined_values = false;
    QStringList predefined_values;

    metadata_spec() = default;
    explicit metadata_spec(const QJsonObject& json);
    metadata_spec(const QString& display_name, const QString& code, metadata_type type);

    QJsonObject save(bool with_value) const;
    bool can_assign(const QVariant& v) const;
    void assign(const QVariant& v);

    static const char* type_str(metadata_type type);
    static QString type_name(metadata_type type);

    // Compares the description only: display name, code, required, read only and type.
    bool valueless_compare(const metadata_spec& other) const;
    bool operator==(const metadata_spec& other) const;
};

class metadata_spec_list : public QObject {
    Q_OBJECT
public:
    explicit metadata_spec_list(QObject* parent = nullptr);

    QVector<metadata_spec> specs;

    // Merges: an entry whose description is unchanged and whose new object
    // carries no value keeps its current value.
    void load(const QJsonArray& array);
    void load(const QList<QVariant>& list);
    QJsonArray save(bool with_values) const;
    void copy_data_from(const metadata_spec_list& other);
    bool hasCode(const QString& code) const;
    void reset_values(bool force);
    void reset_value(int index, bool force);
    void add(metadata_spec spec);
    void add(const QString& code, const metadata_value& value);
    void add_read_only(metadata_spec spec);
    void add_read_only(const QString& code, const metadata_value& value);

    // Throw unknown_metadata when no entry has the code; ask hasCode first.
    metadata_spec& operator[](const QString& code);
    const metadata_spec& operator[](const QString& code) const;
};

// Text form of a value (found by argument-dependent lookup as to_string(value)).
QString to_string(const metadata_value& value);

} // namespace kiv
