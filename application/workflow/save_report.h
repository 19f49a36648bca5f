#pragma once
// What one save of the current photo did.
#include <QString>
#include <QStringList>

struct save_report {
    QStringList written; // files now on disk under their final names
    QStringList failed;  // "<file>: <reason>" for each file that could not be written
    QStringList unwritten; // the files it was to write and did not (all of them when refused)
    QStringList untagged; // "<file>: <why>" for each file written whole without its tags
    bool cancelled = false; // Cancel cut the save short
    QString error; // the composition was refused: nothing was written

    bool wrote_anything() const { return !written.isEmpty(); }
};
