#pragma once
// Saves compute with the identity ICC table: the written pixels are the
// photo's own colours, not the display's. The engine's table comes back when
// the scope ends, however it ends.
#include "engine/lut_icc.h"
#include "engine/keying_members.h"
#include <utility>

class identity_icc_scope {
public:
    explicit identity_icc_scope(keying_members& members) : members_(members)
    {
        kept_ = std::move(members_.icc_lut);
        members_.icc_lut = kiv::make_icc_lut();
        kiv::neutral_icc_lut(members_.icc_lut);
    }
    ~identity_icc_scope() { members_.icc_lut = std::move(kept_); }
    identity_icc_scope(const identity_icc_scope&) = delete;
    identity_icc_scope& operator=(const identity_icc_scope&) = delete;

private:
    keying_members& members_;
    keying_members::image_argb kept_;
};
