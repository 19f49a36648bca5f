#pragma once
// The files that deleting the current photo removes: the photo, its brush
// file and the results its output stem names (the stem, an optional
// background part, one of the written extensions; compared without case).
// Only names that a save of this photo produces are taken: "IMG_1" never
// takes "IMG_10.png", and nothing but regular files is listed.
#include <QString>
#include <QStringList>

// background_name: the loaded background image's base name, empty when none.
QStringList results_of_stem(const QString& stem, const QString& background_name);

QStringList deletion_list(const QString& photo, const QString& stem, const QString& background_name);
