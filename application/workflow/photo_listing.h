#pragma once
// The neighbour in a folder listing (workflow/folder_listing.h lists folders).
#include "workflow/folder_listing.h"
#include <QString>
#include <QStringList>

// The photo after `current` in the sorted listing: the next entry, the first
// after the last, the first when `current` is not listed; `folder` when the
// listing is empty.
QString photo_after(const QStringList& listing, const QString& current, const QString& folder);
