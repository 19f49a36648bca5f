#pragma once
// The stored theme list: a JSON array of {"background", "lut"} path pairs,
// kept as one text setting.
#include <QString>
#include <vector>

struct theme_entry {
    QString background; // background image, may be empty
    QString lut;        // lookup-table file, may be empty
};

// The indented JSON text of the list, members in the order "background", "lut".
// Tabs and other control characters in a path stand as themselves (not as
// escapes the reader would not decode), so every path reads back unchanged.
QString themes_to_json(const std::vector<theme_entry>& themes);

// Reads a stored list. Each element gives its first "background" and first
// "lut" member (a missing one is empty); other members are ignored. Text
// that is not an array of objects with string paths yields false and the
// reason, and no entries: a damaged value must not half-load.
bool themes_from_json(const QString& text, std::vector<theme_entry>& themes, QString& problem);
