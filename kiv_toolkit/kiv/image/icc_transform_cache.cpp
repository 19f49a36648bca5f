#include "kiv/image/icc_transform_cache.h"
#include "kiv/base/misc.h"
#include "kiv/image/icc.h"
#include <QByteArray>
#include <lcms2.h>
#include <algorithm>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

namespace kiv {

namespace {
// A profile's bytes without what differs between two copies of the same
// profile: the creation date and the profile ID (a profile made in memory, such
// as sRGB, is stamped with the time it was made).
QByteArray profile_content(void* profile)
{
    QByteArray bytes = profile_bytes(profile);
    if (bytes.size() >= 128) {
        std::fill(bytes.begin() + 24, bytes.begin() + 36, '\0');
        std::fill(bytes.begin() + 84, bytes.begin() + 100, '\0');
    }
    return bytes;
}

// Digested (never 0).
std::uint64_t digest_of(const QByteArray& all)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(all.constData());
    const auto n = static_cast<size_t>(all.size());
    const std::uint64_t key = std::uint64_t(hash_murmur3_32(bytes, n, 0x9747b28cu)) << 32 | hash_murmur3_32(bytes, n, 0x1b873593u);
    return key == 0 ? 1 : key;
}

// The last few pairs made, newest last: a shoot uses one or two profiles.
constexpr size_t kept_pairs = 8;
std::mutex cache_mutex;
std::vector<std::pair<QByteArray, std::shared_ptr<const icc_transform_pair>>> cache;
} // namespace

icc_transform_pair::~icc_transform_pair()
{
    if (forward)
        cmsDeleteTransform(forward);
    if (reverse)
        cmsDeleteTransform(reverse);
}

std::shared_ptr<const icc_transform_pair> shared_icc_transforms(void* from_profile, void* to_profile,
                                                               std::uint32_t format, unsigned flags)
{
    // Both profiles, the layout and the flags: the whole of what the pair is made from.
    QByteArray made_from = profile_content(from_profile);
    made_from += profile_content(to_profile);
    const std::uint32_t layout[3] = {format, static_cast<std::uint32_t>(INTENT_PERCEPTUAL), flags};
    made_from.append(reinterpret_cast<const char*>(layout), sizeof layout);
    {
        std::lock_guard<std::mutex> lock(cache_mutex);
        for (const auto& entry : cache)
            if (entry.first == made_from)
                return entry.second;
    }

    auto pair = std::make_shared<icc_transform_pair>();
    pair->forward = cmsCreateTransform(from_profile, format, to_profile, format, INTENT_PERCEPTUAL, flags);
    if (!pair->forward)
        std::cerr << "create_transform" << " failed to create icc_profile_transform!" << std::endl;
    else
        pair->key = digest_of(made_from);
    pair->reverse = cmsCreateTransform(to_profile, format, from_profile, format, INTENT_PERCEPTUAL, flags);
    if (!pair->reverse)
        std::cerr << "create_transform" << " failed to create icc_profile_transform_reverse!" << std::endl;
    if (pair->forward && pair->reverse) {
        std::lock_guard<std::mutex> lock(cache_mutex);
        if (cache.size() >= kept_pairs)
            cache.erase(cache.begin());
        cache.emplace_back(std::move(made_from), pair);
    }
    return pair;
}

} // namespace kiv
