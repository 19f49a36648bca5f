/*
 * A false condition becomes a thrown std::string report, which callers may catch like any
 * exception. A static object installs a terminate handler during start-up; for an uncaught report
 * it prints the text to standard error. It then passes control to the handler it replaced, kept in
 * previous_handler.
 */
#include "kiv/base/assertion.h"
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace kiv {

void check_assertion(bool condition, const char* file, int line, const char* function,
                     const char* expression)
{
    if (condition)
        return;
    std::string report = "assert \"";
    report += expression;
    report += "\" failed at ";
    report += file;
    report += ":";
    report += std::to_string(line);
    report += " in ";
    report += function;
    report += "\n";
    throw report;
}

namespace {
std::terminate_handler previous_handler = nullptr;

[[noreturn]] void print_then_terminate()
{
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing gives the catch clauses the exception's type; anything but a std::string
            // goes on to the previous handler unprinted.
            std::rethrow_exception(current);
        } catch (const std::string& text) {
            std::fprintf(stderr, "terminate called after throwing: %s", text.c_str());
            if (text.empty() || text.back() != '\n')
                std::fputc('\n', stderr);
            std::fflush(stderr);
        } catch (...) {
        }
    }
    if (previous_handler)
        previous_handler();
    std::abort();
}

// Installed once when the toolkit is loaded, so every program gets it.
struct installer {
    installer() { install_assertion_terminate_handler(); }
} install_at_start;
} // namespace

void install_assertion_terminate_handler()
{
    std::terminate_handler current = std::get_terminate();
    // A repeated call must stop here: saving this handler as its own predecessor would make it
    // call itself without end.
    if (current == &print_then_terminate)
        return;
    previous_handler = current;
    std::set_terminate(&print_then_terminate);
}

} // namespace kiv
