/*
 * Reads a word backwards in one pass while keeping two values, one with the decimal mark applied
 * and one without. Both are needed because only a second mark of the same kind shows that the
 * first was a group separator: "1,234,567" ends up using the integer value 1234567.
 */
#include "engine/lut_number.h"
#include <cmath>

namespace kiv {

double lut_parse_number(const std::string& word, double default_value)
{
    double integer_reading = 0.0; // all digits, marks ignored
    double decimal_reading = 0.0; // digits with the decimal mark applied
    int integer_count = 0;
    int decimal_count = 0;
    bool minus = false;
    char mark = 0;
    bool grouped = false;
    bool digit_seen = false;
    bool has_exponent = false;
    double exponent = 0.0;

    for (auto it = word.rbegin(); it != word.rend(); ++it) {
        const char c = *it;
        if (c >= '0' && c <= '9') {
            const int v = c - '0';
            if (v != 0) { // a zero adds nothing (and 0 * inf would not be 0)
                integer_reading += v * std::pow(10.0, integer_count);
                decimal_reading += v * std::pow(10.0, decimal_count);
            }
            ++integer_count;
            ++decimal_count;
            digit_seen = true;
        } else if (c == '-') {
            minus = true;
        } else if (c == 'e' || c == 'E') {
            // The digits met so far were the exponent: in "1.5e-3" they give -3. The readings then
            // restart for the mantissa.
            exponent = std::trunc(minus ? -decimal_reading : decimal_reading);
            has_exponent = true;
            integer_reading = decimal_reading = 0.0;
            integer_count = decimal_count = 0;
            minus = false;
        } else if (c == '.' || c == ',') {
            if (!mark) {
                mark = c;
                // The digits so far become the fraction: for "0.25", 25 / 10^2 = 0.25. The count
                // restarts so that the next digit is the units.
                decimal_reading /= std::pow(10.0, decimal_count);
                decimal_count = 0;
            } else if (c == mark) {
                grouped = true;
            }
        }
    }
    if (!digit_seen && !has_exponent && !grouped)
        return default_value;
    double result = grouped ? integer_reading : decimal_reading;
    if (minus)
        result = -result;
    if (has_exponent)
        result *= std::pow(10.0, exponent);
    // An overflow such as "1e999" is infinite here and yields the default.
    return std::isfinite(result) ? result : default_value;
}

} // namespace kiv
