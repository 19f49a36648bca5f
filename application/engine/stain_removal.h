#pragma once
// Stain and hole removal: small connected groups of pixels that disagree with
// their surroundings. Holes (groups that are not solid, within solid pixels)
// become opaque, dust (groups that are not clear) transparent. The searches
// work on marker images of the mask's size.
#include <QRect>
#include <cstdint>

// The inputs of a search: the key mask K and the brush layer B (127 neutral;
// null reads as neutral), both `width` bytes per row.
struct stain_source {
    const uint8_t* key_mask = nullptr;
    const uint8_t* brush = nullptr;
    int width = 0;
    int height = 0;
};

enum class stain_kind {
    holes, // blocked by solid pixels (K + 2B > 508), small groups become 255
    dust,  // blocked by clear pixels (K + 2B < 255), small groups become 0
};

// Marker values: 129 not visited, 128 in the group being grown, 127 blocking
// or part of a large group; small groups end as 255 (holes) or 0 (dust).
constexpr uint8_t stain_unvisited = 129;
constexpr uint8_t stain_neutral = 127;

// Fills `markers` (width x height bytes) with the verdicts of one search whose
// groups start inside `area` (inclusive corners, within the image): groups of
// fewer than `size` pixels get the small-group value. Markers that no group
// reaches stay 129.
void stain_search(const stain_source& source, uint8_t* markers, QRect area, int size, stain_kind kind);

// stain[i] = clamp(hole + dust - 127, 0, 255) for count bytes, where an
// unvisited marker (129) counts as neutral.
void combine_stain_verdicts(uint8_t* stain, const uint8_t* dust, size_t count);

// Combines rows first_row .. first_row + rows - 1 of the hole and dust
// verdicts (as combine_stain_verdicts) over the verdicts the width-wide stain
// layer holds; returns the smallest rectangle of those that changed (empty
// when none did).
QRect combine_stain_verdicts_over(uint8_t* stain, const uint8_t* holes, const uint8_t* dust, int width, int first_row,
                                  int rows);
