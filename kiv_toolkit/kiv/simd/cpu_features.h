#pragma once
// Which SIMD kernels may run on this machine: the processor's feature bits
// (CPUID) combined with the register state the operating system saves (XCR0).
#include <cstdint>
#include <emmintrin.h>
#include <functional>
#include <string>

namespace FeatureDetector {

// The extended control register of that index (XCR0 for 0). Only valid when
// CPUID leaf 1 reports that the system enabled XSAVE (ECX bit 27).
uint64_t xgetbv(unsigned int index);

// Where detection reads its registers from: the processor itself, or a table
// of values in tests.
struct register_source {
    // EAX, EBX, ECX, EDX of that leaf with sub-leaf 0.
    std::function<void(int* info, int leaf)> cpuid;
    std::function<uint64_t(unsigned int index)> xgetbv;

    static register_source host();
};

class cpu_x86 {
public:
    // Vendor
    bool Vendor_AMD;
    bool Vendor_Intel;

    // Operating system
    bool OS_x64;
    bool OS_AVX;
    bool OS_AVX512;

    // Miscellaneous
    bool HW_MMX;
    bool HW_x64;
    bool HW_ABM;
    bool HW_RDRAND;
    bool HW_BMI1;
    bool HW_BMI2;
    bool HW_ADX;
    bool HW_PREFETCHWT1;
    bool HW_MPX;

    // 128-bit
    bool HW_SSE;
    bool HW_SSE2;
    bool HW_SSE3;
    bool HW_SSSE3;
    bool HW_SSE41;
    bool HW_SSE42;
    bool HW_SSE4a;
    bool HW_AES;
    bool HW_SHA;

    // 256-bit
    bool HW_AVX;
    bool HW_XOP;
    bool HW_FMA3;
    bool HW_FMA4;
    bool HW_AVX2;

    // 512-bit
    bool HW_AVX512_F;
    bool HW_AVX512_PF;
    bool HW_AVX512_ER;
    bool HW_AVX512_CD;
    bool HW_AVX512_VL;
    bool HW_AVX512_BW;
    bool HW_AVX512_DQ;
    bool HW_AVX512_IFMA;
    bool HW_AVX512_VBMI;

    cpu_x86();
    // Detection from the given registers instead of the processor's.
    explicit cpu_x86(const register_source& source);

    static const cpu_x86& instance();

    void detect_host();
    void detect(const register_source& source);

    void print() const;
    static void print(const char* label, bool yes);
    static void print_host();

    static void cpuid(int* out, int leaf);
    static bool detect_OS_x64();
    static bool detect_OS_AVX();
    static bool detect_OS_AVX512();
    static std::string get_vendor_string();

    // The same, read from the given registers.
    static bool detect_OS_AVX(const register_source& source);
    static bool detect_OS_AVX512(const register_source& source);
    static std::string get_vendor_string(const register_source& source);

private:
    void clear();
};

} // namespace FeatureDetector

// The flags the kernel dispatchers read: a unit's flag is only true when the
// system also saves the registers it uses.
class simd_availability {
public:
    bool SSE = false;
    bool SSE2 = false;
    bool SSE3 = false;
    bool SSSE3 = false;
    bool SSE41 = false;
    bool SSE42 = false;
    bool AVX = false;
    bool AVX2 = false;
    bool AVX512_F = false;
    bool AVX512_BW = false;
    bool AVX512_CD = false;
    bool AVX512_DQ = false;
    bool AVX512_ER = false;
    bool AVX512_IFMA = false;
    bool AVX512_PF = false;
    bool AVX512_VBMI = false;
    bool AVX512_VL = false;

    simd_availability();
    explicit simd_availability(const FeatureDetector::cpu_x86& cpu);

    static const simd_availability& instance();
};

// Debug printers: the bytes in memory order as 32-bit hex groups, then the
// 32-bit lanes as signed decimals. The 256-bit forms are in cpu_features_avx2.h.
std::string stringify_m128i(__m128i value);
std::string stringify_m128i(const char* label, __m128i value);
void print_m128i(__m128i value);

namespace kiv {

// True when the AVX2 kernels are to run: the machine and the system allow
// them and nobody asked for the SSE2 kernels. The environment variable
// KIV_FORCE_SSE2 (set, not empty and not "0") forces SSE2 for the whole
// process; the bool "simd_force_sse2" of kiv::global_storage forces it from
// the next call on (tests run both kernels in one process that way).
bool use_avx2();

} // namespace kiv
