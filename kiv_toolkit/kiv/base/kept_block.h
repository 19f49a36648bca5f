#pragma once
// Working blocks kept between calls of the two-pass image operations. A fresh
// 24 MP plane costs tens of thousands of page faults (the kernel zeroes every
// page it hands out), which can take longer than the passes themselves, so a
// finished call hands its block back and the next call of the same size takes
// it again. Idle blocks are freed when a call asks for another size (the
// picture changed) or when the machine runs low on memory.
#include "kiv/base/scratch_block.h"
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kiv {

// A block of at least the asked size, uninitialised, owned until the lease
// ends; then it goes back to the idle list (or is freed).
class kept_block_lease {
public:
    kept_block_lease() = default;
    kept_block_lease(kept_block_lease&& other) noexcept;
    kept_block_lease& operator=(kept_block_lease&& other) noexcept;
    kept_block_lease(const kept_block_lease&) = delete;
    kept_block_lease& operator=(const kept_block_lease&) = delete;
    ~kept_block_lease();

    unsigned char* get() const { return block_.get(); }

private:
    friend kept_block_lease lease_kept_block(size_t bytes);
    void give_back();
    scratch_block block_;
    size_t bytes_ = 0;
    bool keepable_ = false;
};

// Takes an idle block of exactly `bytes` where there is one, else frees the
// idle blocks of other sizes and allocates (throws std::bad_alloc when the
// memory is not there). Small blocks are never kept: malloc serves them well.
// Safe from any thread; calls running at once each get their own block.
kept_block_lease lease_kept_block(size_t bytes);

// Frees every idle block now.
void release_kept_blocks();

// Blocks of at least this many bytes are kept.
constexpr size_t kept_block_min_bytes = size_t(1) << 20;

// How many blocks have been allocated for leases so far (for benchmarks and
// tests that check that a repeated call allocates nothing).
uint64_t kept_block_allocations();

// Decides whether a returned block of `bytes` may stay while idle; the default
// reads the system's available memory and keeps the block only while at least
// a quarter of the physical memory (and 4 x the block) stays available. Tests
// replace it; an empty function restores the default.
void set_kept_block_keep_check(std::function<bool(size_t bytes)> check);

} // namespace kiv
