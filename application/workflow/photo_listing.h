#pragma once
// The photos of a folder as the workflow lists them: files only, no symbolic
// links, no hidden files, the 48 picture patterns (case-insensitive, no camera
// RAW), brush files removed, sorted by full path.
#include <QString>
#include <QStringList>

QStringList list_photo_folder(const QString& folder);

// The photo after `current` in the sorted listing: the next entry, the first
// after the last, the first when `current` is not listed; `folder` when the
// listing is empty.
QString photo_after(const QStringList& listing, const QString& current, const QString& folder);
