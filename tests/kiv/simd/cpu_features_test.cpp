/*
 * Checks the CPU feature detection against invented processors first and against the machine
 * running the tests afterwards. A fake_cpu holds CPUID leaves and an XCR0 value, and source()
 * turns them into the two callbacks cpu_x86 is built from. A test can therefore start from
 * modern(), alter a leaf or the mask and compare the flags that come out. Later tests use the
 * process-wide instances and kiv::use_avx2(), whose answer also depends on a stored switch and an
 * environment variable. The last ones compare the text printed for SIMD registers.
 */
#include "kiv/simd/cpu_features.h"
#include "kiv/simd/cpu_features_avx2.h"
#include "kiv/base/global_storage.h"
#include <gtest/gtest.h>
#include <immintrin.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using FeatureDetector::cpu_x86;
using FeatureDetector::register_source;

// A processor described by its CPUID leaves (EAX, EBX, ECX, EDX) and XCR0.
struct fake_cpu {
    std::map<unsigned, std::array<int, 4>> leaves;
    uint64_t xcr0 = 0;
    // Shared rather than a plain int, so that copies of a fake_cpu and the callbacks made from it
    // count into the same place, even though source() is const.
    std::shared_ptr<int> xgetbv_calls = std::make_shared<int>(0);

    // The callbacks capture copies of the table and the mask: later changes to the fake_cpu do not
    // reach a source already made, and the source may outlive it. Only the call counter stays
    // shared.
    register_source source() const
    {
        register_source s;
        auto table = leaves;
        s.cpuid = [table](int* out, int leaf) {
            // Extended leaves arrive as negative ints; the cast restores the unsigned key, such as
            // 0x80000001, under which the table holds them.
            auto it = table.find(static_cast<unsigned>(leaf));
            for (int i = 0; i < 4; ++i)
                out[i] = it == table.end() ? 0 : it->second[static_cast<size_t>(i)];
        };
        auto calls = xgetbv_calls;
        uint64_t value = xcr0;
        s.xgetbv = [calls, value](unsigned) {
            ++*calls;
            return value;
        };
        return s;
    }
};

// Builds a register value from bit positions 0 to 31, for example bits({0, 9}) is 0x201. The
// shifting is done in unsigned because position 31 would not fit a signed int.
constexpr int bits(std::initializer_list<int> positions)
{
    unsigned v = 0;
    for (int p : positions)
        v |= 1u << p;
    return static_cast<int>(v);
}

// CPUID leaf 0 spreads the vendor text over EBX, EDX, ECX in that order, while the array is
// ordered EAX, EBX, ECX, EDX. "GenuineIntel" thus puts "Genu" at index 1, "ineI" at 3 and "ntel"
// at 2. The name must have at least 12 readable bytes.
std::array<int, 4> vendor_leaf(int highest, const char* name)
{
    std::array<int, 4> leaf{highest, 0, 0, 0};
    std::memcpy(&leaf[1], name, 4);
    std::memcpy(&leaf[3], name + 4, 4);
    std::memcpy(&leaf[2], name + 8, 4);
    return leaf;
}

// A recent desktop processor with AVX2 and AVX-512F whose system saves all state.
fake_cpu modern(const char* vendor = "GenuineIntel")
{
    fake_cpu cpu;
    cpu.leaves[0] = vendor_leaf(0xD, vendor);
    cpu.leaves[1] = {0, 0, bits({0, 9, 12, 19, 20, 25, 27, 28, 30}), bits({23, 25, 26})};
    cpu.leaves[7] = {0, bits({3, 5, 8, 16, 17, 19}), 0, 0};
    cpu.leaves[0x80000000u] = {static_cast<int>(0x80000008u), 0, 0, 0};
    cpu.leaves[0x80000001u] = {0, 0, bits({5}), bits({29})};
    // 0xE7 has bits 0 to 2 set, which cover the state up to AVX, and bits 5 to 7, which cover
    // AVX-512. The cases below take groups away: 0x7 leaves AVX without AVX-512, 0x3 leaves
    // neither.
    cpu.xcr0 = 0xE7;
    return cpu;
}

TEST(CpuFeatures, FlagsFromInjectedRegisters)
{
    // The cases fill these fields by position, and nearly all are bool, so a field added or moved
    // here shifts the expected values without a compile error.
    struct expectation {
        const char* what;
        fake_cpu cpu;
        bool intel, amd, os_avx, os_avx512, hw_avx2, hw_sse41, hw_x64;
        bool avx2, avx512f; // simd_availability
        bool xgetbv_read;
    };
    std::vector<expectation> cases;
    cases.push_back({"everything saved", modern(), true, false, true, true, true, true, true, true, true, true});
    {
        fake_cpu c = modern();
        // The hw_ flags stay true since they come from CPUID alone; the simd_availability flags
        // need the system's support as well and turn false.
        c.xcr0 = 0x3; // YMM state not enabled by the system
        cases.push_back({"AVX2 without YMM state", c, true, false, false, false, true, true, true, false, false, true});
    }
    {
        fake_cpu c = modern();
        c.leaves[1][2] &= ~bits({27}); // XSAVE not enabled: XGETBV would fault
        cases.push_back({"no OS XSAVE", c, true, false, false, false, true, true, true, false, false, false});
    }
    {
        fake_cpu c = modern();
        // Leaf 0 gives the highest leaf that may be asked for. With 5 there, the AVX2 and AVX-512F
        // bits of leaf 7 must be ignored, while the OS flags, taken from XCR0, stay true.
        c.leaves[0][0] = 5; // leaf 7 present in the table but not announced
        cases.push_back({"highest leaf 5", c, true, false, true, true, false, true, true, false, false, true});
    }
    {
        fake_cpu c = modern();
        c.xcr0 = 0x7; // AVX state, no AVX-512 state
        cases.push_back({"AVX but no AVX-512 state", c, true, false, true, false, true, true, true, true, false, true});
    }
    cases.push_back({"unknown vendor", modern("CentaurHauls"), false, false, true, true, true, true, true, true, true, true});
    {
        fake_cpu c = modern("AuthenticAMD");
        // Leaf 0x80000000 gives the highest extended leaf. Its value is now below 0x80000001, so
        // the x64 bit still in the table must not be used and HW_x64 is expected false.
        c.leaves[0x80000000u][0] = static_cast<int>(0x80000000u); // no extended leaf 1
        cases.push_back({"AMD without extended leaves", c, false, true, true, true, true, true, false, true, true, true});
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const cpu_x86 cpu(c.cpu.source());
        EXPECT_EQ(cpu.Vendor_Intel, c.intel);
        EXPECT_EQ(cpu.Vendor_AMD, c.amd);
        EXPECT_TRUE(cpu.OS_x64);
        EXPECT_EQ(cpu.OS_AVX, c.os_avx);
        EXPECT_EQ(cpu.OS_AVX512, c.os_avx512);
        EXPECT_EQ(cpu.HW_AVX2, c.hw_avx2);
        EXPECT_EQ(cpu.HW_SSE41, c.hw_sse41);
        EXPECT_EQ(cpu.HW_x64, c.hw_x64);
        const simd_availability simd(cpu);
        EXPECT_EQ(simd.AVX2, c.avx2);
        EXPECT_EQ(simd.AVX, c.os_avx); // every case has AVX in leaf 1
        EXPECT_EQ(simd.AVX512_F, c.avx512f);
        EXPECT_TRUE(simd.SSE2);
        EXPECT_EQ(*c.cpu.xgetbv_calls > 0, c.xgetbv_read);
    }
}

TEST(CpuFeatures, VendorTextEndsAtFirstZeroByte)
{
    fake_cpu c = modern();
    // The nine zeros bring the literal to the 12 bytes vendor_leaf copies. A result that kept them
    // would have length 12 and differ from "AMD".
    c.leaves[0] = vendor_leaf(1, "AMD\0\0\0\0\0\0\0\0\0");
    EXPECT_EQ(cpu_x86::get_vendor_string(c.source()), "AMD");
    EXPECT_EQ(cpu_x86::get_vendor_string(modern().source()), "GenuineIntel");
}

TEST(CpuFeatures, ReportLayout)
{
    fake_cpu c = modern("AuthenticAMD");
    // Makes hardware and system disagree: the report must still list AVX512-F as present, yet say
    // that AVX512 is not supported by the OS and not safe to use.
    c.xcr0 = 0x7;
    c.leaves[0x80000001u][2] |= bits({6, 11, 16}); // SSE4a, XOP, FMA4
    const cpu_x86 cpu(c.source());
    testing::internal::CaptureStdout();
    cpu.print();
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(report,
              "CPU Vendor:\n"
              "    AMD         = Yes\n"
              "    Intel       = No\n"
              "\n"
              "OS Features:\n"
              "    OS AVX      = Yes\n"
              "    OS AVX512   = No\n"
              "\n"
              "Hardware Features:\n"
              "    MMX         = Yes\n"
              "    x64         = Yes\n"
              "    ABM         = Yes\n"
              "    RDRAND      = Yes\n"
              "    BMI1        = Yes\n"
              "    BMI2        = Yes\n"
              "    ADX         = Yes\n"
              "    MPX         = No\n"
              "    PREFETCHWT1 = No\n"
              "\n"
              "SIMD: 128-bit\n"
              "    SSE         = Yes\n"
              "    SSE2        = Yes\n"
              "    SSE3        = Yes\n"
              "    SSSE3       = Yes\n"
              "    SSE4a       = Yes\n"
              "    SSE4.1      = Yes\n"
              "    SSE4.2      = Yes\n"
              "    AES-NI      = Yes\n"
              "    SHA         = No\n"
              "\n"
              "SIMD: 256-bit\n"
              "    AVX         = Yes\n"
              "    XOP         = Yes\n"
              "    FMA3        = Yes\n"
              "    FMA4        = Yes\n"
              "    AVX2        = Yes\n"
              "\n"
              "SIMD: 512-bit\n"
              "    AVX512-F    = Yes\n"
              "    AVX512-CD   = No\n"
              "    AVX512-PF   = No\n"
              "    AVX512-ER   = No\n"
              "    AVX512-VL   = No\n"
              "    AVX512-BW   = No\n"
              "    AVX512-DQ   = Yes\n"
              "    AVX512-IFMA = No\n"
              "    AVX512-VBMI = No\n"
              "\n"
              "Summary:\n"
              "    Safe to use AVX:     Yes\n"
              "    Safe to use AVX512:  No\n"
              "\n");
}

TEST(CpuFeatures, HostHasTheRequiredBaseline)
{
    const cpu_x86& host = cpu_x86::instance();
    EXPECT_TRUE(host.HW_SSE2);
    EXPECT_TRUE(host.HW_SSE41);
    EXPECT_TRUE(host.HW_x64);
    EXPECT_EQ(&host, &cpu_x86::instance());
    EXPECT_EQ(simd_availability::instance().AVX2, host.OS_AVX && host.HW_AVX2);
    EXPECT_EQ(cpu_x86::detect_OS_AVX(), host.OS_AVX);
}

TEST(CpuFeatures, StoredSwitchForcesSse2AtTheNextCall)
{
    using bool_store = kiv::global_storage<std::string, bool>;
    // On a host without AVX2 this is false and all four answers below are the same; the switch
    // shows an effect only where AVX2 exists.
    const bool host = simd_availability::instance().AVX2;
    EXPECT_EQ(kiv::use_avx2(), host);
    bool_store::set("simd_force_sse2", true);
    EXPECT_FALSE(kiv::use_avx2());
    bool_store::set("simd_force_sse2", false);
    EXPECT_EQ(kiv::use_avx2(), host);
    // The store outlives the test, so the key is removed to leave later tests without a switch.
    bool_store::erase("simd_force_sse2");
}

TEST(CpuFeatures, EnvironmentForcesSse2)
{
    // The variable is read once per process, so each value gets a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries the answer: 1 when AVX2 is used, 0 when not. A value that does
    // not force SSE2, such as "0", must therefore give the host's own answer.
    const int host = simd_availability::instance().AVX2 ? 1 : 0;
    struct cas {
        const char* value;
        int exit_code;
    };
    for (const cas& c : {cas{"1", 0}, cas{"yes", 0}, cas{"0", host}, cas{"", host}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EXIT(
            {
                setenv("KIV_FORCE_SSE2", c.value, 1);
                std::exit(kiv::use_avx2() ? 1 : 0);
            },
            testing::ExitedWithCode(c.exit_code), "");
    }
}

TEST(CpuFeatures, RegisterPrinters)
{
    const __m128i v = _mm_setr_epi32(1, -1, 0x12345678, 0);
    // The hex part shows the bytes in memory order, lowest first, so 0x12345678 reads 0x78563412
    // and 1 reads 0x01000000. The decimal part gives the same four values as signed ints.
    EXPECT_EQ(stringify_m128i(v), "0x01000000,0xFFFFFFFF,0x78563412,0x00000000 1,-1,305419896,0");
    EXPECT_EQ(stringify_m128i("v", v), "v: 0x01000000,0xFFFFFFFF,0x78563412,0x00000000 1,-1,305419896,0 ");
}

// Built for AVX2 alone and only called when the processor has it.
__attribute__((target("avx2"))) std::string m256_text()
{
    return stringify_m256i("w", _mm256_setr_epi32(1, -1, 0x12345678, 0, 2, 3, 4, -5));
}

TEST(CpuFeatures, RegisterPrinters256)
{
    if (!simd_availability::instance().AVX2)
        GTEST_SKIP() << "no AVX2 here";
    EXPECT_EQ(m256_text(), "w: 0x01000000,0xFFFFFFFF,0x78563412,0x00000000,0x02000000,0x03000000,0x04000000,"
                           "0xFBFFFFFF 1,-1,305419896,0,2,3,4,-5 ");
}

} // namespace
