/*
 * Keeps decoded pictures in a vector that runs from the oldest stored to the newest. Both kinds of
 * add wrap their pixels in an entry and hand it to store_buffered, which makes room from the
 * front; the lookups go through find_buffered, which looks at the file on disk again before it
 * trusts an entry. A lookup does not move its entry, so eviction follows the order of storing, not
 * of use. The kept corrections live in a map of their own, and neither the budget nor eviction
 * touches them.
 */
#include "workflow/recent_images.h"
#include "kiv/base/system_memory.h"
#include <QFileInfo>
#include <algorithm>
#include <limits>

file_stamp file_stamp::of(const QString& path)
{
    file_stamp stamp;
    const QFileInfo info(path);
    // The stamp of a missing file keeps its invalid time and size -1, which find_buffered takes as
    // a miss.
    if (!info.exists())
        return stamp;
    stamp.modified = info.lastModified();
    stamp.size = info.size();
    return stamp;
}

int64_t buffered_image::bytes() const
{
    // Widened before multiplying, so the product is formed in 64 bits: 4000 x 3000 at 4 bytes per
    // pixel gives 48,000,000.
    if (image)
        return static_cast<int64_t>(image.width()) * image.height() * image.bytes_per_pixel();
    if (layer.data && layer.width > 0 && layer.height > 0)
        return static_cast<int64_t>(layer.width) * layer.height;
    return 0;
}

memory_reading system_memory_reading()
{
    const kiv::system_memory memory;
    // Without the cap a huge unsigned figure would turn negative and memory_is_short would read it
    // as unknown.
    const auto clamp = [](uint64_t v) {
        return static_cast<int64_t>(std::min<uint64_t>(v, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
    };
    return {clamp(memory.physical), clamp(memory.available)};
}

bool memory_is_short(const memory_reading& reading)
{
    if (reading.installed <= 0 || reading.available <= 0)
        return false;
    // With 16,000 MB installed the limit is 800 MB: 799 available is short, exactly 800 is not.
    return reading.available < reading.installed / 20;
}

int64_t buffered_bytes(const std::vector<buffered_image>& entries)
{
    int64_t sum = 0;
    for (const buffered_image& e : entries)
        sum += e.bytes();
    return sum;
}

void store_buffered(std::vector<buffered_image>& entries, int64_t budget, buffered_image entry,
                    const memory_probe& probe)
{
    if (entry.path.isEmpty() || budget <= 0)
        return;
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const buffered_image& e) {
        return e.path == entry.path && e.kind == entry.kind;
    });
    // The older entry goes before the sum is taken, so its bytes do not push others out in favour
    // of its own replacement.
    if (same != entries.end())
        entries.erase(same);

    const int64_t incoming = entry.bytes();
    int64_t sum = buffered_bytes(entries);
    // Eviction frees the pixels at once, so the memory is read again after
    // each one: only as many entries go as the machine needs back.
    memory_reading memory = probe ? probe() : memory_reading{};
    // With a budget of 100, entries of 40 and 50 and 30 incoming, the sum of 90 is over 70, so the
    // 40 goes and the remaining 50 fits. An entry larger than the budget makes the limit negative,
    // which empties the list before it is stored.
    while (!entries.empty() && (sum > budget - incoming || memory_is_short(memory))) {
        sum -= entries.front().bytes();
        entries.erase(entries.begin());
        // Evictions for the budget alone do not probe again. Without a probe the reading stays at
        // zero, which counts as not short.
        if (probe && memory_is_short(memory))
            memory = probe();
    }
    entries.push_back(std::move(entry));
}

const buffered_image* find_buffered(const std::vector<buffered_image>& entries, int64_t budget, const QString& path,
                                    int kind, file_stamp* stamp)
{
    if (path.isEmpty() || budget <= 0)
        return nullptr;
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [&](const buffered_image& e) { return e.path == path && e.kind == kind; });
    if (at == entries.end() || at->bytes() == 0)
        return nullptr;
    const file_stamp now = file_stamp::of(path);
    // The validity check is needed because two invalid times compare equal.
    if (!now.modified.isValid() || !(now == at->stamp))
        return nullptr;
    if (stamp)
        *stamp = now;
    // Points into the vector, so it holds only until the entries next change.
    return &*at;
}

void recent_image_buffer::add_image(const image_photo& photo, const QString& path, const file_stamp& stamp, int kind)
{
    if (path.isEmpty() || budget <= 0 || !photo)
        return;
    // The checks come first so that no pixels are copied for a refused photo; the temporary copy
    // selects the moving overload.
    add_image(image_photo(photo), path, stamp, kind);
}

void recent_image_buffer::add_image(image_photo&& photo, const QString& path, const file_stamp& stamp, int kind)
{
    // Returns before the move, so a refused photo keeps its pixels.
    if (path.isEmpty() || budget <= 0 || !photo)
        return;
    buffered_image entry;
    entry.image = std::move(photo);
    entry.path = path;
    entry.stamp = stamp;
    entry.kind = kind;
    store_buffered(entries, budget, std::move(entry), memory);
}

recent_image_buffer::image_photo recent_image_buffer::image(const QString& path, file_stamp& stamp, int kind) const
{
    const buffered_image* entry = find_buffered(entries, budget, path, kind, &stamp);
    // The stamp has already been written here if an entry matched but holds no photo.
    if (!entry || !entry->image)
        return image_photo();
    return entry->image;
}

void recent_image_buffer::add_brush(const image_w8& layer, const QString& path, const QDateTime& modified)
{
    if (path.isEmpty() || budget <= 0 || !layer.data)
        return;
    buffered_image entry;
    entry.layer = layer;
    entry.path = path;
    entry.stamp = file_stamp::of(path);
    // The caller's time replaces the one just read: if the file changed after that time, the two
    // differ and the next lookup misses.
    entry.stamp.modified = modified;
    entry.kind = buffered_image::brush_kind;
    store_buffered(entries, budget, std::move(entry), memory);
}

recent_image_buffer::image_w8 recent_image_buffer::brush(const QString& path, QDateTime& modified) const
{
    file_stamp stamp;
    const buffered_image* entry = find_buffered(entries, budget, path, buffered_image::brush_kind, &stamp);
    if (!entry || !entry->layer.data)
        return image_w8();
    modified = stamp.modified;
    return entry->layer;
}

bool recent_image_buffer::holds_photo(const QString& path) const
{
    // An entry whose file has changed counts as not held, though it still takes up budget.
    return find_buffered(entries, budget, path, buffered_image::photo_kind) != nullptr;
}

void recent_image_buffer::keep_corrections(const QString& photo, const image_w8& layer, const std::string& record)
{
    if (photo.isEmpty())
        return;
    kept[photo] = kept_corrections{layer, record};
}

bool recent_image_buffer::take_corrections(const QString& photo, kept_corrections& out)
{
    const auto entry = kept.find(photo);
    if (entry == kept.end())
        return false;
    out = std::move(entry->second);
    kept.erase(entry);
    return true;
}
