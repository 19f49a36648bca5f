/*
 * Keeps one process-wide list of idle blocks, so that a large block given back by one lease can
 * serve the next lease of the same size. A lease takes a matching block or allocates one; its
 * destructor, or a move assignment over it, hands the block back once the keep check agrees. One
 * mutex guards the list, the counter and the check, while blocks are allocated, judged and freed
 * outside it, so other threads do not wait for slow memory work.
 */
#include "kiv/base/kept_block.h"
#include "kiv/base/system_memory.h"
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace kiv {

namespace {

struct idle_block {
    scratch_block block;
    size_t bytes;
};

// Two idle blocks cover a call nested in another's lifetime (a kernel run
// while another one's plane is leased) without keeping a pile of planes.
constexpr size_t max_idle = 2;

struct kept_blocks {
    std::mutex mutex;
    std::vector<idle_block> idle;
    uint64_t allocations = 0;
    std::function<bool(size_t)> keep_check;
};

kept_blocks& store()
{
    static kept_blocks* s = new kept_blocks; // never destroyed: leases may end during exit
    return *s;
}

bool default_keep_check(size_t bytes)
{
    const system_memory memory;
    if (memory.available == 0 || memory.physical == 0)
        return false;
    // Dividing avoids the overflow that 4 * bytes could have. With 16 GiB physical and 4 GiB
    // available, a block of 1 GiB just passes.
    return memory.available >= memory.physical / 4 && memory.available / 4 >= bytes;
}

} // namespace

kept_block_lease::kept_block_lease(kept_block_lease&& other) noexcept
    : block_(std::move(other.block_)), bytes_(other.bytes_), keepable_(other.keepable_)
{
    other.keepable_ = false;
}

kept_block_lease& kept_block_lease::operator=(kept_block_lease&& other) noexcept
{
    if (this != &other) {
        // The block held so far must go back first; overwriting block_ would free it without
        // offering it to the list.
        give_back();
        block_ = std::move(other.block_);
        bytes_ = other.bytes_;
        keepable_ = other.keepable_;
        other.keepable_ = false;
    }
    return *this;
}

kept_block_lease::~kept_block_lease() { give_back(); }

void kept_block_lease::give_back()
{
    if (!block_ || !keepable_) {
        block_.reset();
        return;
    }
    kept_blocks& s = store();
    // The check is copied under the lock but called without it, since it may be slow or call back
    // into this store, and the mutex is not recursive.
    std::function<bool(size_t)> check;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        check = s.keep_check;
    }
    const bool keep = check ? check(bytes_) : default_keep_check(bytes_);
    if (!keep) {
        block_.reset();
        release_kept_blocks(); // memory is short: the idle ones go as well
        return;
    }
    // Declared outside the locked scope, so the oldest block, pushed out when a third arrives, is
    // freed after the unlock.
    scratch_block surplus;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.idle.size() >= max_idle) {
            surplus = std::move(s.idle.front().block);
            s.idle.erase(s.idle.begin());
        }
        s.idle.push_back({std::move(block_), bytes_});
    }
    keepable_ = false;
}

kept_block_lease lease_kept_block(size_t bytes)
{
    kept_block_lease lease;
    lease.bytes_ = bytes;
    if (bytes < kept_block_min_bytes) {
        lease.block_ = allocate_scratch_block(bytes);
        return lease;
    }
    kept_blocks& s = store();
    std::vector<idle_block> other_sizes; // freed outside the lock
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto same = std::find_if(s.idle.begin(), s.idle.end(), [&](const idle_block& b) { return b.bytes == bytes; });
        if (same != s.idle.end()) {
            lease.block_ = std::move(same->block);
            s.idle.erase(same);
        }
        for (auto& b : s.idle)
            if (b.bytes != bytes)
                other_sizes.push_back(std::move(b));
        // Relies on a moved-from block testing as empty; idle blocks of the asked size stay.
        s.idle.erase(std::remove_if(s.idle.begin(), s.idle.end(), [](const idle_block& b) { return !b.block; }),
                     s.idle.end());
        if (!lease.block_)
            ++s.allocations;
    }
    // Freed before the allocation below, so the old plane and the new one need not fit in memory
    // together.
    other_sizes.clear();
    if (!lease.block_)
        lease.block_ = allocate_scratch_block(bytes);
    lease.keepable_ = true;
    return lease;
}

void release_kept_blocks()
{
    std::vector<idle_block> idle;
    {
        kept_blocks& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        idle.swap(s.idle);
    }
}

uint64_t kept_block_allocations()
{
    kept_blocks& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.allocations;
}

void set_kept_block_keep_check(std::function<bool(size_t bytes)> check)
{
    kept_blocks& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.keep_check = std::move(check);
}

} // namespace kiv
