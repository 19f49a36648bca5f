#pragma once
// The recent-images buffer: decoded photos and brush layers kept after the
// user moved on, so going back does not decode the file again. Bounded by a
// byte budget and by the memory the machine still has available.
#include "kiv/image/image_unified.h"
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// How a file looked when its content was stored: an entry is only handed out
// while the file still looks the same (a touched or replaced file is decoded
// again). An invalid time is a file that does not exist.
struct file_stamp {
    QDateTime modified;
    int64_t size = -1;

    static file_stamp of(const QString& path);
    bool operator==(const file_stamp& other) const { return modified == other.modified && size == other.size; }
};

struct buffered_image {
    enum : int { photo_kind = 0, brush_kind = 2 };

    kiv::image_unified<kiv::image_freeimage> image;           // photo entries
    kiv::image_unified<kiv::image_simple<1, unsigned char>> layer; // brush-layer entries
    QString path;
    file_stamp stamp;
    int kind = photo_kind;

    // The bytes the entry's pixels take (photo or layer).
    int64_t bytes() const;
};

// Installed and available physical memory in bytes; 0 where unknown.
struct memory_reading {
    int64_t installed = 0;
    int64_t available = 0;
};
using memory_probe = std::function<memory_reading()>;

// MemTotal and MemAvailable of the running system.
memory_reading system_memory_reading();

// Whether the reading says memory is short: less than a twentieth of the
// installed memory is available. An unreadable figure is not short.
bool memory_is_short(const memory_reading& reading);

// The sum of the entries' bytes.
int64_t buffered_bytes(const std::vector<buffered_image>& entries);

// Stores the entry (already a deep copy) at the end, after removing an older
// entry of the same path and kind and evicting from the front while the
// entries and the new one exceed the budget or memory is short (read again
// after each eviction). The new entry is stored even when it alone exceeds
// the budget. Nothing happens for an empty path or a budget of 0 or less.
void store_buffered(std::vector<buffered_image>& entries, int64_t budget, buffered_image entry,
                    const memory_probe& probe = system_memory_reading);

// The entry of the path and kind while its file is unchanged and it holds
// content; null otherwise (also for a budget of 0 or less). The current stamp
// of the file is written to *stamp on a hit.
const buffered_image* find_buffered(const std::vector<buffered_image>& entries, int64_t budget, const QString& path,
                                    int kind, file_stamp* stamp = nullptr);

// Corrections of a photo that its brush file could not take: the layer and
// the record text the file would have held.
struct kept_corrections {
    kiv::image_unified<kiv::image_simple<1, unsigned char>> layer;
    std::string record;
};

// The workflow's recent images: deep copies in, deep copies out, while the
// budget allows. Beside them, outside the budget, the corrections that no
// brush file could take.
class recent_image_buffer {
public:
    using image_photo = kiv::image_unified<kiv::image_freeimage>;
    using image_w8 = kiv::image_unified<kiv::image_simple<1, unsigned char>>;

    std::vector<buffered_image> entries;
    int64_t budget = 0; // bytes; 0 or less: off
    // The memory the machine has, read as entries are stored (a test states
    // its own rather than depend on the machine's).
    memory_probe memory = system_memory_reading;

    // Photos (kind 0) and brush layers (kind 2) by path.
    void add_image(const image_photo& photo, const QString& path, const file_stamp& stamp, int kind);
    // The same for a photo that is being replaced: its pixels move into the buffer.
    void add_image(image_photo&& photo, const QString& path, const file_stamp& stamp, int kind);
    image_photo image(const QString& path, file_stamp& stamp, int kind) const;
    void add_brush(const image_w8& layer, const QString& path, const QDateTime& modified);
    image_w8 brush(const QString& path, QDateTime& modified) const;
    // Whether the buffer holds the photo of this path.
    bool holds_photo(const QString& path) const;

    // Keeps the corrections of the photo (replacing any kept before) until
    // they are taken: never evicted, whatever the budget, since nothing else
    // holds them.
    void keep_corrections(const QString& photo, const image_w8& layer, const std::string& record);
    // Takes the photo's kept corrections out; false when there are none.
    bool take_corrections(const QString& photo, kept_corrections& out);
    std::map<QString, kept_corrections> kept; // by photo path
};
