#pragma once
// The notice strip's one line for files that went wrong, each listed in the
// whole text (the box, the log) as "<file>: <reason>": what happened and how
// many first, then why, then the files by their names. The folders stay in
// the whole text; a long folder would leave no room on the line for the rest.
#include <QString>
#include <QStringList>

// Files that could not be saved.
QString unsaved_files_line(const QStringList& listed);
// Files saved whole but without their tags.
QString untagged_files_line(const QStringList& listed);
