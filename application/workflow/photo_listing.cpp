/*
 * Picks the listing entry that follows a given photo.
 */
#include "workflow/photo_listing.h"

QString photo_after(const QStringList& listing, const QString& current, const QString& folder)
{
    if (listing.isEmpty())
        return folder;
    const int at = listing.indexOf(current);
    // Unlisted (-1) or last, as index 2 of 3, wraps to the first.
    if (at < 0 || at + 1 >= listing.size())
        return listing.front();
    return listing[at + 1];
}
