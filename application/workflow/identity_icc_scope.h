#pragma once
// Saves compute with the identity ICC table: the written pixels are the
// photo's own colours, not the display's. The engine's table comes back when
// the scope ends, however it ends.
//
// The identity table (64 MB) is kept between saves in the engine's members:
// making and filling it for every photo cost a folder batch more than its
// small photos' encoding. Events run inside a save, and a photo loaded then
// writes its colours into the table in use; such a table is dropped, not kept.
#include "engine/lut_icc.h"
#include "engine/keying_members.h"
#include <cstdint>
#include <utility>

class identity_icc_scope {
public:
    explicit identity_icc_scope(keying_members& members) : members_(members)
    {
        if (members_.icc_identity_lut.size < static_cast<std::int64_t>(kiv::lut_full_count)) {
            members_.icc_identity_lut = kiv::make_icc_lut();
            kiv::neutral_icc_lut(members_.icc_identity_lut);
        }
        kept_ = std::move(members_.icc_lut);
        members_.icc_lut = std::move(members_.icc_identity_lut);
        identity_ = members_.icc_lut.data;
        builds_ = members_.icc_lut_builds;
    }
    ~identity_icc_scope()
    {
        if (members_.icc_lut.data == identity_ && members_.icc_lut_builds == builds_)
            members_.icc_identity_lut = std::move(members_.icc_lut);
        members_.icc_lut = std::move(kept_);
    }
    identity_icc_scope(const identity_icc_scope&) = delete;
    identity_icc_scope& operator=(const identity_icc_scope&) = delete;

private:
    keying_members& members_;
    keying_members::image_argb kept_;
    const unsigned char* identity_ = nullptr;
    std::uint64_t builds_ = 0;
};
