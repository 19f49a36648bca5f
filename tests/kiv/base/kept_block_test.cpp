#include "kiv/base/kept_block.h"
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr size_t plane = size_t(24) << 20;

struct KeptBlock : ::testing::Test {
    void SetUp() override
    {
        kiv::set_kept_block_keep_check([](size_t) { return true; });
        kiv::release_kept_blocks();
    }
    void TearDown() override
    {
        kiv::set_kept_block_keep_check({});
        kiv::release_kept_blocks();
    }
};

TEST_F(KeptBlock, SameSizeIsTakenAgainWithoutAllocating)
{
    const uint64_t before = kiv::kept_block_allocations();
    unsigned char* first = nullptr;
    {
        auto lease = kiv::lease_kept_block(plane);
        first = lease.get();
        first[0] = 1;
        first[plane - 1] = 2;
    }
    for (int call = 0; call < 3; ++call) {
        auto lease = kiv::lease_kept_block(plane);
        EXPECT_EQ(lease.get(), first);
    }
    EXPECT_EQ(kiv::kept_block_allocations(), before + 1);
}

TEST_F(KeptBlock, CallsAtOnceGetTheirOwnBlocks)
{
    auto a = kiv::lease_kept_block(plane);
    auto b = kiv::lease_kept_block(plane);
    EXPECT_NE(a.get(), b.get());
    unsigned char* pa = a.get();
    unsigned char* pb = b.get();
    a = kiv::kept_block_lease();
    b = kiv::kept_block_lease();
    // Both stay idle; two more leases take them again.
    const uint64_t before = kiv::kept_block_allocations();
    auto c = kiv::lease_kept_block(plane);
    auto d = kiv::lease_kept_block(plane);
    EXPECT_TRUE((c.get() == pa && d.get() == pb) || (c.get() == pb && d.get() == pa));
    EXPECT_EQ(kiv::kept_block_allocations(), before);
}

TEST_F(KeptBlock, AnotherSizeFreesTheIdleBlocks)
{
    { auto lease = kiv::lease_kept_block(plane); }
    { auto other = kiv::lease_kept_block(plane / 2); }
    // The first size was freed when the second was asked for: it is allocated again.
    const uint64_t before = kiv::kept_block_allocations();
    { auto lease = kiv::lease_kept_block(plane); }
    EXPECT_EQ(kiv::kept_block_allocations(), before + 1);
}

TEST_F(KeptBlock, NothingIsKeptWhenMemoryRunsLow)
{
    { auto lease = kiv::lease_kept_block(plane); }
    kiv::set_kept_block_keep_check([](size_t) { return false; });
    const uint64_t before = kiv::kept_block_allocations();
    { auto lease = kiv::lease_kept_block(plane); } // takes the idle block, then frees it
    { auto lease = kiv::lease_kept_block(plane); }
    EXPECT_EQ(kiv::kept_block_allocations(), before + 1);
}

TEST_F(KeptBlock, SmallBlocksAreNeverKept)
{
    const uint64_t before = kiv::kept_block_allocations();
    for (int i = 0; i < 3; ++i) {
        auto lease = kiv::lease_kept_block(1000);
        ASSERT_NE(lease.get(), nullptr);
        lease.get()[999] = 1;
    }
    EXPECT_EQ(kiv::kept_block_allocations(), before);
}

// Leases from many threads at once: no block is held by two leases at a time
// (each thread's marks stay in its block), and afterwards the blocks are back
// and kept, at most two of them.
TEST_F(KeptBlock, LeasesFromManyThreads)
{
    constexpr size_t bytes = plane / 8;
    std::mutex held_mutex;
    std::set<const unsigned char*> held;
    std::atomic<int> shared{0}, overwritten{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                auto lease = kiv::lease_kept_block(bytes);
                unsigned char* block = lease.get();
                {
                    std::lock_guard<std::mutex> lock(held_mutex);
                    if (!held.insert(block).second)
                        ++shared;
                }
                const auto mark = static_cast<unsigned char>(t * 20 + i);
                block[0] = mark;
                block[bytes - 1] = mark;
                std::this_thread::yield();
                if (block[0] != mark || block[bytes - 1] != mark)
                    ++overwritten;
                std::lock_guard<std::mutex> lock(held_mutex);
                held.erase(block);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.load(), 0);
    EXPECT_EQ(overwritten.load(), 0);

    // The threads' blocks came back and are kept for the next lease.
    const uint64_t before = kiv::kept_block_allocations();
    { auto again = kiv::lease_kept_block(bytes); }
    EXPECT_EQ(kiv::kept_block_allocations(), before);
    // Never more than two stay: four given back at once leave two, so three
    // leases at once allocate one block.
    const auto leases_at_once = [](int n) {
        std::vector<kiv::kept_block_lease> leases;
        for (int i = 0; i < n; ++i)
            leases.push_back(kiv::lease_kept_block(bytes));
    };
    leases_at_once(4);
    const uint64_t after_four = kiv::kept_block_allocations();
    leases_at_once(3);
    EXPECT_EQ(kiv::kept_block_allocations(), after_four + 1);
}

} // namespace
