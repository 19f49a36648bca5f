#pragma once
// Loading a colour look from a ".cube", ".3dl" or ".kivlut" file into the
// window's table and its full table.
#include "engine/lut_rgba_variable.h"
#include "engine/lut_words.h"
#include <QDateTime>
#include <QString>

namespace kiv {

// Where the current look came from: the text of the LUT path field and the
// modification time of the file last read (taken from the field's file at the
// first load when not known yet).
struct lut_source {
    QString path;
    QDateTime modified;
    bool modified_known = false;
};

enum class lut_load_result {
    unchanged, // no such file, or the same file unchanged since it was read
    loaded,
    failed, // the file could not be read; the look, its path and time are as before
};

// Reads the file at `path` with the reader its ending names (".kivlut",
// ".cube", anything else ".3dl"; compared exactly) and, once it has been read
// completely, makes it the look: `lut`, its expansion `lut_full`, the source's
// path and modification time. A damaged file changes nothing; the reader's
// text goes to `error` (when given) for the caller to report.
lut_load_result load_lut(const QString& path, lut_source& source, lut_rgba_variable& lut, lut_words& lut_full,
                         QString* error = nullptr);

} // namespace kiv
