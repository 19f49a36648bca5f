#pragma once
// Which build of the keying bodies runs: the baseline (SSE4.1) or the AVX2 one.
// A refresh kernel sets its own build for the steps it calls; outside a refresh
// the machine's choice (kiv::use_avx2) holds.

enum class keying_build { sse2, avx2 };

keying_build current_keying_build();

// Sets the build for this thread while it lives (GUI thread: the refresh).
class keying_build_scope {
public:
    explicit keying_build_scope(keying_build build);
    ~keying_build_scope();
    keying_build_scope(const keying_build_scope&) = delete;
    keying_build_scope& operator=(const keying_build_scope&) = delete;

private:
    int previous_;
};
