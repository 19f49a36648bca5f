/*
 * Formats a 256-bit register as text in the layout of the 128-bit printers, eight hex groups and
 * then eight signed decimals, with variants that add a label or print the line.
 */
#include "kiv/simd/cpu_features_avx2.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

std::string stringify_m256i(__m256i value)
{
    unsigned char bytes[32];
    int32_t lanes[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
    std::memcpy(lanes, bytes, sizeof(lanes));
    std::string text;
    char part[16];
    for (int group = 0; group < 8; ++group) {
        // Lowest address first, so a lane holding -2 prints as 0xFEFFFFFF here and as -2 below.
        std::snprintf(part, sizeof(part), "%s0x%02X%02X%02X%02X", group ? "," : "", bytes[group * 4],
                      bytes[group * 4 + 1], bytes[group * 4 + 2], bytes[group * 4 + 3]);
        text += part;
    }
    for (int lane = 0; lane < 8; ++lane) {
        text += lane ? "," : " ";
        text += std::to_string(lanes[lane]);
    }
    return text;
}

std::string stringify_m256i(const char* label, __m256i value)
{
    return std::string(label ? label : "") + ": " + stringify_m256i(value) + " ";
}

void print_m256i(__m256i value)
{
    std::cout << stringify_m256i(value) << std::endl;
}
