// The number reader of the lookup-table text files.
#include "engine/lut_number.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Checks that lut_parse_number reads words with point or comma as decimal or grouping sign, and
// gives the caller's default where no finite number results. A sign seen repeatedly groups digits;
// with both present, the later one is the decimal mark.
TEST(lut_number, reads_the_notations_of_every_locale)
{
    struct row {
        const char* word;
        double value;
    };
    const double d = -77.0; // the caller's default
    const row rows[] = {
        {"0.5", 0.5},           {"-0,25", -0.25},       {"1,234.5", 1234.5},   {"1.234,5", 1234.5},
        {"1,234,567", 1234567}, {"1.234.567", 1234567}, {"1.5e-3", 0.0015},    {"1 2", 12},
        {"abc", d},             {"", d},                {"42", 42},            {"+7", 7},
        {"1023", 1023},         {"0.99609375", 0.99609375}, {"2E2", 200},      {"-3.5E+1", -35},
        {"1.", 1},              {".5", 0.5},            {"12abc", 12},
    };
    for (const row& r : rows)
        EXPECT_NEAR(kiv::lut_parse_number(r.word, d), r.value, 1e-12) << r.word;
}

TEST(lut_number, out_of_range_words_give_the_default_instead_of_infinity)
{
    const std::string many_digits(400, '9');
    // Length alone is no reason to refuse: 400 nines exceed the largest double, about 1.8e308, but
    // 400 zeros before a 1 are still 1.
    const std::string zeros_then_one = std::string(400, '0') + "1";
    EXPECT_EQ(kiv::lut_parse_number(many_digits, 5.0), 5.0);
    EXPECT_EQ(kiv::lut_parse_number(zeros_then_one, 5.0), 1.0);
    EXPECT_EQ(kiv::lut_parse_number("1e999", 5.0), 5.0);
    EXPECT_TRUE(std::isfinite(kiv::lut_parse_number("1e-999", 5.0)));
}

} // namespace
