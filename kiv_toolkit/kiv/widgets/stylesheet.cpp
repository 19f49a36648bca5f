/*
 * Parses style sheet text into ordered rules of name and value pairs, merges further text into
 * them and writes them out again. set strips the comments, cuts the text at its braces and hands
 * each body to set_pairs, which files the pairs under their selector through rule. A repeated
 * selector therefore lands in its existing entry, where a repeated name replaces the old value.
 * to_text reads the same list, and apply gives its result to a widget.
 */
#include "kiv/widgets/stylesheet.h"
#include "kiv/base/split.h"
#include <QWidget>

namespace kiv::qt {

namespace {

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string without_comments(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t open = text.find("/*", pos);
        if (open == std::string::npos)
            break;
        out.append(text, pos, open - pos);
        // Searching from two characters on keeps the star of the opening mark from also closing
        // it. A comment that is not closed drops the rest of the text.
        const size_t close = text.find("*/", open + 2);
        if (close == std::string::npos)
            return out;
        pos = close + 2;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace

stylesheet::stylesheet(const QString& text)
{
    // Creates the entry for the bare pairs first, so it exists even for an empty sheet.
    rule("");
    set(text.toUtf8().toStdString());
}

// Finds the selector's pairs or appends an empty set at the end, which keeps the rules in order of
// first appearance. The reference points into the vector, so it must not be held across a call
// that may add a rule.
std::map<std::string, std::string>& stylesheet::rule(const std::string& selector)
{
    for (auto& r : rules)
        if (r.first == selector)
            return r.second;
    rules.emplace_back(selector, std::map<std::string, std::string>{});
    return rules.back().second;
}

void stylesheet::set_pairs(const std::string& selector, const std::string& body)
{
    if (body.empty())
        return;
    auto& pairs = rule(selector);
    for (const std::string& piece : split(body, ';')) {
        const std::vector<std::string> name_value = split(piece, ':', 1);
        if (name_value.size() < 2)
            continue;
        // Surrounding blanks and line breaks are not part of a name; keeping
        // them would store one property twice under two spellings.
        const std::string name = trimmed(name_value[0]);
        if (name.empty() || name_value[1].empty())
            continue;
        pairs[name] = name_value[1];
    }
}

void stylesheet::set(const std::string& raw)
{
    const std::string text = without_comments(raw);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        if (open == std::string::npos) {
            set_pairs("", text.substr(pos));
            return;
        }
        // Before the brace: bare pairs, then the selector after the last ';'.
        const std::string head = text.substr(pos, open - pos);
        // For "color:red;QLabel{...}" the head is "color:red;QLabel": the part up to the semicolon
        // goes to the bare pairs, and QLabel is the selector.
        const size_t last_semicolon = head.rfind(';');
        std::string selector = head;
        if (last_semicolon != std::string::npos) {
            set_pairs("", head.substr(0, last_semicolon + 1));
            selector = head.substr(last_semicolon + 1);
        }
        size_t close = text.find('}', open + 1);
        // Without a closing brace the body runs to the end of the text, and the position set below
        // then ends the loop.
        if (close == std::string::npos)
            close = text.size();
        const std::string body = text.substr(open + 1, close - open - 1);
        selector = trimmed(selector);
        if (selector.empty())
            set_pairs("", body);
        else
            set_pairs(selector, body);
        pos = close + 1;
    }
}

std::string stylesheet::to_text() const
{
    std::string out;
    // Bare pairs first: a rule written before them would swallow them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& r : rules) {
            // The first pass takes only the empty selector, the second only the named ones. A rule
            // without pairs is not written.
            if (r.second.empty() || r.first.empty() != (pass == 0))
                continue;
            if (!r.first.empty())
                out += r.first + "{";
            for (const auto& pair : r.second)
                out += pair.first + ":" + pair.second + ";";
            if (!r.first.empty())
                out += "}\n";
        }
    }
    return out;
}

void stylesheet::apply(QWidget* widget) const
{
    if (widget)
        widget->setStyleSheet(QString::fromStdString(to_text()));
}

QString join_style_sheets(const QString& first, const QString& second)
{
    const QString end = first.trimmed();
    if (end.isEmpty())
        return second;
    // The test uses the trimmed copy, so trailing blanks do not hide a closing mark. "a:1" and
    // "b:2" join to "a:1;b:2".
    if (end.endsWith(QLatin1Char(';')) || end.endsWith(QLatin1Char('}')))
        return first + second;
    return first + QLatin1Char(';') + second;
}

} // namespace kiv::qt
