#pragma once
// A small model of style sheet text: name:value pairs, bare or inside
// "selector{...}" rules. Merging two sheets keeps the value given last for a
// name; the bare pairs come first, then the rules in the order they appeared.
#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace kiv::qt {

class stylesheet {
public:
    explicit stylesheet(const QString& text = QString());

    // Merges the pairs and rules of the text into the model.
    void set(const std::string& text);
    std::string to_text() const;
    // The written-out model becomes the widget's style sheet.
    void apply(QWidget* widget) const;

    // Selector ("" for the bare pairs) and its pairs sorted by name.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> rules;

private:
    std::map<std::string, std::string>& rule(const std::string& selector);
    void set_pairs(const std::string& selector, const std::string& body);
};

// Joins two sheets the way text is appended to a widget's sheet: a ';' goes
// between them when the first does not end a pair or a rule, so its last pair
// cannot swallow the first pair of the second.
QString join_style_sheets(const QString& first, const QString& second);

} // namespace kiv::qt
