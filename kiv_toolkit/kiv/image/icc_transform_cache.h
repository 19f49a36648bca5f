#pragma once
// Little CMS transforms shared by the images made from the same profiles.
// Building a pair costs milliseconds, and every copy of a photo (the working
// photo, its turned copy, the save's composition) asked for the same pair
// again. A transform may be used from several threads at once, so one pair
// serves every image that holds it.
#include <cstdint>
#include <memory>

namespace kiv {

struct icc_transform_pair {
    void* forward = nullptr; // null when Little CMS refused it
    void* reverse = nullptr;
    std::uint64_t key = 0; // what the forward transform was made from (0 when refused)
    icc_transform_pair() = default;
    icc_transform_pair(const icc_transform_pair&) = delete;
    icc_transform_pair& operator=(const icc_transform_pair&) = delete;
    ~icc_transform_pair();
};

// The forward (from -> to) and reverse transforms between two profiles for
// one pixel format (both ways), perceptual intent and the given flags. Pairs
// made from profiles with the same content (their creation date and profile
// ID aside) are the same pair; a pair with a refused transform is made anew
// each time, so every refusal is reported.
std::shared_ptr<const icc_transform_pair> shared_icc_transforms(void* from_profile, void* to_profile,
                                                               std::uint32_t format, unsigned flags);

} // namespace kiv
