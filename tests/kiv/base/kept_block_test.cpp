#include "kiv/base/kept_block.h"
#include <gtest/gtest.h>
#include <thread>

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

TEST_F(KeptBlock, LeasesFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 20; ++i) {
                auto lease = kiv::lease_kept_block(plane / 8);
                lease.get()[0] = static_cast<unsigned char>(i);
            }
        });
    for (auto& t : threads)
        t.join();
}

} // namespace
