#pragma once
// Debug printers for 256-bit registers; include only from code built with AVX2.
#include <immintrin.h>
#include <string>

std::string stringify_m256i(__m256i value);
std::string stringify_m256i(const char* label, __m256i value);
void print_m256i(__m256i value);
