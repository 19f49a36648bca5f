/*
 * Picks the keying build for the calling thread: a living scope's choice wins, otherwise
 * kiv::use_avx2() decides, and nested scopes must end in reverse order to restore properly.
 */
#include "engine/keying_build.h"
#include "kiv/simd/cpu_features.h"

namespace {
// -1: no refresh running on this thread.
thread_local int active_build = -1;
} // namespace

keying_build current_keying_build()
{
    if (active_build >= 0)
        return static_cast<keying_build>(active_build);
    return kiv::use_avx2() ? keying_build::avx2 : keying_build::sse2;
}

keying_build_scope::keying_build_scope(keying_build build) : previous_(active_build)
{
    active_build = static_cast<int>(build);
}

keying_build_scope::~keying_build_scope()
{
    active_build = previous_;
}
