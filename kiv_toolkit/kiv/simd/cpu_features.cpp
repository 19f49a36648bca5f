/*
 * Works out which vector instruction sets may be used, from CPUID leaves and XCR0, and formats
 * 128-bit registers for debugging. A register_source supplies the raw values; cpu_x86::detect
 * turns them into one flag per feature, keeping what the processor has apart from what the system
 * saves. simd_availability then joins both halves, and kiv::use_avx2 puts the two overrides in
 * front of its AVX2 flag. The two instance() functions each cache one result for the host per
 * process, and a cpu_x86 built from another source leaves those caches alone.
 */
#include "kiv/simd/cpu_features.h"
#include "kiv/base/global_storage.h"
#include <cpuid.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace FeatureDetector {

uint64_t xgetbv(unsigned int index)
{
    uint32_t eax = 0, edx = 0;
    // Spelled as bytes so no -mxsave is needed for this unit.
    __asm__ __volatile__(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(index));
    return (static_cast<uint64_t>(edx) << 32) | eax;
}

register_source register_source::host()
{
    register_source source;
    source.cpuid = &cpu_x86::cpuid;
    // Qualified, since plain xgetbv here would name the struct's own member.
    source.xgetbv = &FeatureDetector::xgetbv;
    return source;
}

namespace {

bool bit(int value, int index)
{
    return (static_cast<uint32_t>(value) >> index) & 1u;
}

// Leaf 1 ECX: bit 27 the system enabled XSAVE, bit 28 the processor has AVX.
bool os_saves_avx(const register_source& source, uint64_t& xcr0)
{
    int info[4];
    source.cpuid(info, 1);
    // Both bits are tested before XGETBV, which faults as an invalid instruction when XSAVE is not
    // enabled. On this early return xcr0 keeps the caller's value.
    if (!bit(info[2], 27) || !bit(info[2], 28))
        return false;
    xcr0 = source.xgetbv(0);
    // Both bits of the mask are needed: 0x7 passes, while 0x3 leaves only 0x2 and fails.
    return (xcr0 & 0x6) == 0x6; // XMM and YMM state
}

} // namespace

cpu_x86::cpu_x86()
{
    clear();
    detect_host();
}

cpu_x86::cpu_x86(const register_source& source)
{
    clear();
    detect(source);
}

void cpu_x86::clear()
{
    // Works because every member is a plain bool, for which zero bytes mean false; a member with a
    // constructor, such as a string, would be wrecked here.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

const cpu_x86& cpu_x86::instance()
{
    // Built on the first call; the language makes concurrent first callers wait for that one
    // initialisation.
    static const cpu_x86 detected;
    return detected;
}

void cpu_x86::cpuid(int* out, int leaf)
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // The sub-leaf is given explicitly because leaf 7 reads it from ECX. The cast restores
    // extended leaves such as 0x80000000, which arrive as negative ints.
    __cpuid_count(static_cast<unsigned int>(leaf), 0, a, b, c, d);
    out[0] = static_cast<int>(a);
    out[1] = static_cast<int>(b);
    out[2] = static_cast<int>(c);
    out[3] = static_cast<int>(d);
}

bool cpu_x86::detect_OS_x64()
{
    return true; // the toolkit is only built for x86-64
}

bool cpu_x86::detect_OS_AVX(const register_source& source)
{
    uint64_t xcr0 = 0;
    return os_saves_avx(source, xcr0);
}

bool cpu_x86::detect_OS_AVX512(const register_source& source)
{
    uint64_t xcr0 = 0;
    if (!os_saves_avx(source, xcr0))
        return false;
    // 0xE6 is 0x06 plus 0xE0, so an XCR0 of 0x07 passes the AVX test but not this one, and 0xE7
    // passes both.
    return (xcr0 & 0xE6) == 0xE6; // plus opmask and both halves of ZMM state
}

std::string cpu_x86::get_vendor_string(const register_source& source)
{
    int info[4];
    source.cpuid(info, 0);
    char name[13];
    // The twelve letters lie in EBX, EDX, ECX order, hence indexes 1, 3, 2: "Genu", "ineI",
    // "ntel".
    std::memcpy(name + 0, &info[1], 4);
    std::memcpy(name + 4, &info[3], 4);
    std::memcpy(name + 8, &info[2], 4);
    name[12] = '\0';
    return name;
}

bool cpu_x86::detect_OS_AVX()
{
    return detect_OS_AVX(register_source::host());
}

bool cpu_x86::detect_OS_AVX512()
{
    return detect_OS_AVX512(register_source::host());
}

std::string cpu_x86::get_vendor_string()
{
    return get_vendor_string(register_source::host());
}

void cpu_x86::detect_host()
{
    detect(register_source::host());
}

// Fills the flags from one source. Leaves above the reported maximum are skipped, and their flags
// then stay false because both constructors clear the object first.
void cpu_x86::detect(const register_source& source)
{
    OS_x64 = detect_OS_x64();
    OS_AVX = detect_OS_AVX(source);
    OS_AVX512 = detect_OS_AVX512(source);

    const std::string vendor = get_vendor_string(source);
    Vendor_AMD = vendor == "AuthenticAMD";
    Vendor_Intel = vendor == "GenuineIntel";

    int info[4];
    // EAX of leaf 0 is the highest basic leaf. Asking past it can return another leaf's data,
    // which would then be read as feature bits.
    source.cpuid(info, 0);
    const int highest = info[0];
    source.cpuid(info, static_cast<int>(0x80000000u));
    const uint32_t highest_extended = static_cast<uint32_t>(info[0]);

    if (highest >= 1) {
        source.cpuid(info, 1);
        HW_MMX = bit(info[3], 23);
        HW_SSE = bit(info[3], 25);
        HW_SSE2 = bit(info[3], 26);
        HW_SSE3 = bit(info[2], 0);
        HW_SSSE3 = bit(info[2], 9);
        HW_SSE41 = bit(info[2], 19);
        HW_SSE42 = bit(info[2], 20);
        HW_AES = bit(info[2], 25);
        HW_AVX = bit(info[2], 28);
        HW_FMA3 = bit(info[2], 12);
        HW_RDRAND = bit(info[2], 30);
    }
    if (highest >= 7) {
        source.cpuid(info, 7);
        HW_AVX2 = bit(info[1], 5);
        HW_BMI1 = bit(info[1], 3);
        HW_BMI2 = bit(info[1], 8);
        HW_ADX = bit(info[1], 19);
        HW_MPX = bit(info[1], 14);
        HW_SHA = bit(info[1], 29);
        HW_PREFETCHWT1 = bit(info[2], 0);
        HW_AVX512_F = bit(info[1], 16);
        HW_AVX512_CD = bit(info[1], 28);
        HW_AVX512_PF = bit(info[1], 26);
        HW_AVX512_ER = bit(info[1], 27);
        HW_AVX512_VL = bit(info[1], 31);
        HW_AVX512_BW = bit(info[1], 30);
        HW_AVX512_DQ = bit(info[1], 17);
        HW_AVX512_IFMA = bit(info[1], 21);
        HW_AVX512_VBMI = bit(info[2], 1);
    }
    // Compared as unsigned: as an int, 0x80000001 is negative, and a small maximum such as 13
    // would pass the test.
    if (highest_extended >= 0x80000001u) {
        source.cpuid(info, static_cast<int>(0x80000001u));
        HW_x64 = bit(info[3], 29);
        HW_ABM = bit(info[2], 5);
        HW_SSE4a = bit(info[2], 6);
        HW_FMA4 = bit(info[2], 16);
        HW_XOP = bit(info[2], 11);
    }
}

void cpu_x86::print(const char* label, bool yes)
{
    std::cout << label << (yes ? "Yes" : "No") << std::endl;
}

void cpu_x86::print() const
{
    std::cout << "CPU Vendor:" << std::endl;
    print("    AMD         = ", Vendor_AMD);
    print("    Intel       = ", Vendor_Intel);
    std::cout << std::endl;

    std::cout << "OS Features:" << std::endl;
    print("    OS AVX      = ", OS_AVX);
    print("    OS AVX512   = ", OS_AVX512);
    std::cout << std::endl;

    std::cout << "Hardware Features:" << std::endl;
    print("    MMX         = ", HW_MMX);
    print("    x64         = ", HW_x64);
    print("    ABM         = ", HW_ABM);
    print("    RDRAND      = ", HW_RDRAND);
    print("    BMI1        = ", HW_BMI1);
    print("    BMI2        = ", HW_BMI2);
    print("    ADX         = ", HW_ADX);
    print("    MPX         = ", HW_MPX);
    print("    PREFETCHWT1 = ", HW_PREFETCHWT1);
    std::cout << std::endl;

    std::cout << "SIMD: 128-bit" << std::endl;
    print("    SSE         = ", HW_SSE);
    print("    SSE2        = ", HW_SSE2);
    print("    SSE3        = ", HW_SSE3);
    print("    SSSE3       = ", HW_SSSE3);
    print("    SSE4a       = ", HW_SSE4a);
    print("    SSE4.1      = ", HW_SSE41);
    print("    SSE4.2      = ", HW_SSE42);
    print("    AES-NI      = ", HW_AES);
    print("    SHA         = ", HW_SHA);
    std::cout << std::endl;

    std::cout << "SIMD: 256-bit" << std::endl;
    print("    AVX         = ", HW_AVX);
    print("    XOP         = ", HW_XOP);
    print("    FMA3        = ", HW_FMA3);
    print("    FMA4        = ", HW_FMA4);
    print("    AVX2        = ", HW_AVX2);
    std::cout << std::endl;

    std::cout << "SIMD: 512-bit" << std::endl;
    print("    AVX512-F    = ", HW_AVX512_F);
    print("    AVX512-CD   = ", HW_AVX512_CD);
    print("    AVX512-PF   = ", HW_AVX512_PF);
    print("    AVX512-ER   = ", HW_AVX512_ER);
    print("    AVX512-VL   = ", HW_AVX512_VL);
    print("    AVX512-BW   = ", HW_AVX512_BW);
    print("    AVX512-DQ   = ", HW_AVX512_DQ);
    print("    AVX512-IFMA = ", HW_AVX512_IFMA);
    print("    AVX512-VBMI = ", HW_AVX512_VBMI);
    std::cout << std::endl;

    std::cout << "Summary:" << std::endl;
    // The summary asks for hardware and system together, as simd_availability does; a processor
    // with AVX under a system that does not save the YMM state prints No.
    print("    Safe to use AVX:     ", HW_AVX && OS_AVX);
    print("    Safe to use AVX512:  ", HW_AVX512_F && OS_AVX512);
    std::cout << std::endl;
}

void cpu_x86::print_host()
{
    instance().print();
}

} // namespace FeatureDetector

simd_availability::simd_availability() : simd_availability(FeatureDetector::cpu_x86::instance()) {}

simd_availability::simd_availability(const FeatureDetector::cpu_x86& cpu)
{
    SSE = cpu.HW_SSE;
    SSE2 = cpu.HW_SSE2;
    SSE3 = cpu.HW_SSE3;
    SSSE3 = cpu.HW_SSSE3;
    SSE41 = cpu.HW_SSE41;
    SSE42 = cpu.HW_SSE42;
    // The wide registers are only usable when the system saves them on a
    // context switch.
    AVX = cpu.OS_AVX && cpu.HW_AVX;
    // AVX2 has no system flag of its own: it uses the same YMM registers as AVX, so OS_AVX covers
    // it.
    AVX2 = cpu.OS_AVX && cpu.HW_AVX2;
    // The AVX512 subsets share the one OS_AVX512 condition; with that false, all of them are false
    // whatever CPUID reports.
    AVX512_F = cpu.OS_AVX512 && cpu.HW_AVX512_F;
    AVX512_BW = cpu.OS_AVX512 && cpu.HW_AVX512_BW;
    AVX512_CD = cpu.OS_AVX512 && cpu.HW_AVX512_CD;
    AVX512_DQ = cpu.OS_AVX512 && cpu.HW_AVX512_DQ;
    AVX512_ER = cpu.OS_AVX512 && cpu.HW_AVX512_ER;
    AVX512_IFMA = cpu.OS_AVX512 && cpu.HW_AVX512_IFMA;
    AVX512_PF = cpu.OS_AVX512 && cpu.HW_AVX512_PF;
    AVX512_VBMI = cpu.OS_AVX512 && cpu.HW_AVX512_VBMI;
    AVX512_VL = cpu.OS_AVX512 && cpu.HW_AVX512_VL;
}

const simd_availability& simd_availability::instance()
{
    static const simd_availability availability;
    return availability;
}

std::string stringify_m128i(__m128i value)
{
    unsigned char bytes[16];
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
    std::memcpy(lanes, bytes, sizeof(lanes));
    std::string text;
    char part[16];
    for (int group = 0; group < 4; ++group) {
        // A part is at most 11 characters and the terminator, so 16 bytes suffice. Bytes go lowest
        // address first: a lane holding 1 prints as 0x01000000 here and as 1 among the decimals.
        std::snprintf(part, sizeof(part), "%s0x%02X%02X%02X%02X", group ? "," : "", bytes[group * 4],
                      bytes[group * 4 + 1], bytes[group * 4 + 2], bytes[group * 4 + 3]);
        text += part;
    }
    for (int lane = 0; lane < 4; ++lane) {
        text += lane ? "," : " ";
        text += std::to_string(lanes[lane]);
    }
    return text;
}

std::string stringify_m128i(const char* label, __m128i value)
{
    // A null label counts as empty, because a std::string must not be built from a null pointer.
    return std::string(label ? label : "") + ": " + stringify_m128i(value) + " ";
}

void print_m128i(__m128i value)
{
    std::cout << stringify_m128i(value) << std::endl;
}

namespace kiv {

bool use_avx2()
{
    // Read once, at the first call; changing the variable later in the process has no effect.
    static const bool forced_by_environment = [] {
        const char* value = std::getenv("KIV_FORCE_SSE2");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    if (forced_by_environment)
        return false;
    // Looked up on each call that gets this far, so the answer can change between calls.
    if (global_storage<std::string, bool>::get("simd_force_sse2", false))
        return false;
    // The overrides can only rule AVX2 out; neither can turn it on where this flag is false.
    return simd_availability::instance().AVX2;
}

} // namespace kiv
