#pragma once

namespace kiv {

// Throws a std::string report when the condition is false:
// assert "<expression>" failed at <file>:<line> in <function>\n
void check_assertion(bool condition, const char* file, int line, const char* function,
                     const char* expression);

// Makes an uncaught std::string (a failed assertion) print its text before the
// process ends; the default runtime handler only names the type.
void install_assertion_terminate_handler();

} // namespace kiv

#define KIV_ASSERT(expr) ::kiv::check_assertion(static_cast<bool>(expr), __FILE__, __LINE__, __PRETTY_FUNCTION__, #expr)
