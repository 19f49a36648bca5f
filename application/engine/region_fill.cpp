/*
 * Fills a connected region of the key mask with one value and mirrors every write into a second
 * layer. Seeds wait in a first-in-first-out list; each is widened to a run in its row, and the run
 * queues seeds for the rows above and below. The key mask doubles as the visited record: a written
 * pixel holds the fill value and stops later runs, which is what ends the fill.
 */
#include "engine/region_fill.h"
#include <cstddef>

namespace {

// Entries taken from the front of the work list before it is compacted.
constexpr size_t compact_after = 1000000;

// The neighbour row's bookkeeping in one entry: the first neighbour is always
// queued; later ones where an open run begins.
struct neighbour_row {
    bool valid = false;
    bool pushed = false;
    bool previous_open = false;
    int y = 0;
};

} // namespace

void region_fill(unsigned char* key, unsigned char* layer, int width, int height, kiv::point_2d seed,
                 unsigned char value, std::vector<kiv::point_2d>& work)
{
    if (seed.x < 0 || seed.y < 0 || seed.x >= width || seed.y >= height)
        return;
    auto at = [width](int x, int y) { return static_cast<std::ptrdiff_t>(y) * width + x; };
    work.push_back(seed);
    size_t head = 0;
    while (head < work.size()) {
        // Taken by value, since the erase and the pushes below can move the list's storage.
        const kiv::point_2d entry = work[head++];
        if (head > compact_after) {
            // Keeps the consumed front from growing without limit: at head 1000001 the first
            // million entries go and head becomes 1.
            work.erase(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(compact_after));
            head -= compact_after;
        }
        const int y = entry.y;
        neighbour_row rows[2];
        rows[0].valid = y > 0;
        rows[0].y = y - 1;
        rows[1].valid = y + 1 < height;
        rows[1].y = y + 1;

        auto visit = [&](int x) {
            for (neighbour_row& n : rows) {
                if (!n.valid)
                    continue;
                const bool open = key[at(x, n.y)] != value;
                if (!n.pushed) {
                    work.push_back({x, n.y});
                    n.pushed = true;
                } else if (open && !n.previous_open) {
                    work.push_back({x, n.y});
                }
                n.previous_open = open;
            }
            key[at(x, y)] = value;
            layer[at(x, y)] = value;
        };

        for (neighbour_row& n : rows)
            n.previous_open = false;
        for (int x = entry.x; x < width && key[at(x, y)] != value; ++x)
            visit(x);
        // The leftward scan starts beside the entry, so the open state left by the far right end
        // must not carry over; pushed does carry over.
        for (neighbour_row& n : rows)
            n.previous_open = false;
        for (int x = entry.x - 1; x >= 0 && key[at(x, y)] != value; --x)
            visit(x);
    }
    // Empties the list but keeps its capacity for the caller's next fill.
    work.clear();
}
