/*
 * Pins down the exact wording of a failed assertion and where that text ends up. A failure throws
 * its report as a plain std::string, so one helper turns it into a return value the tests can
 * compare. The death tests use that same report, escaped, as the pattern expected on the dying
 * process's standard error. The last test covers kiv::exception, which prints its message when
 * constructed.
 */
#include "kiv/base/assertion.h"
#include "kiv/base/exception.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

const char* const blur_file = "../../kiv_toolkit/kiv/image_simple";
const char* const blur_function = "void kiv::blur_box_bpp1(kiv::image_unified<kiv::image_simple<1>> &, int, bool, bool)";
const char* const blur_expression = "img.bytes_per_pixel()==1||img.bytes_per_pixel()==4";

// Catches std::string only, so an exception of another type escapes and fails the calling test.
// The marker keeps a passing condition apart from an empty report.
std::string thrown_text(bool condition, const char* file, int line, const char* function, const char* expression)
{
    try {
        kiv::check_assertion(condition, file, line, function, expression);
    } catch (const std::string& text) {
        return text;
    }
    return "<nothing thrown>";
}

TEST(Assertion, ThrownText)
{
    EXPECT_EQ(thrown_text(true, blur_file, 2854, blur_function, blur_expression), "<nothing thrown>");
    EXPECT_EQ(thrown_text(false, blur_file, 2854, blur_function, blur_expression),
              "assert \"img.bytes_per_pixel()==1||img.bytes_per_pixel()==4\" failed at "
              "../../kiv_toolkit/kiv/image_simple:2854 in "
              "void kiv::blur_box_bpp1(kiv::image_unified<kiv::image_simple<1>> &, int, bool, bool)\n");

    // The macro passes the expression's text, this file, the line and the signature.
    int line = 0;
    std::string text;
    try {
        // Must stay directly above the macro: __LINE__ + 1 is the line KIV_ASSERT reports.
        line = __LINE__ + 1;
        KIV_ASSERT(1 + 1 == 3);
    } catch (const std::string& t) {
        text = t;
    }
    EXPECT_EQ(text, "assert \"1 + 1 == 3\" failed at " __FILE__ ":" + std::to_string(line) +
                        " in " + __PRETTY_FUNCTION__ + "\n");
}

// ERE special characters of the report, escaped so the report matches itself.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

TEST(Assertion, UncaughtAssertionPrintsItsFullText)
{
    // The threadsafe style runs the test binary again for the child instead of only forking, which
    // matters because the first statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string report = thrown_text(false, blur_file, 2854, blur_function, blur_expression);
    // On a worker thread, as in a strip of the image driver, and through a
    // noexcept frame: both end the process through the terminate handler.
    EXPECT_DEATH(std::thread([] { kiv::check_assertion(false, blur_file, 2854, blur_function, blur_expression); })
                     .join(),
                 escaped(report));
    EXPECT_DEATH([]() noexcept { kiv::check_assertion(false, blur_file, 2854, blur_function, blur_expression); }(),
                 escaped(report));
}

TEST(Exception, MessageGoesToStandardErrorWhenMade)
{
    // Capturing starts before the throw because construction writes the line. The printed text
    // ends in a newline that what() lacks.
    testing::internal::CaptureStderr();
    std::string caught;
    try {
        throw kiv::exception("ERROR: box blur currently only available for a bpp of 1 or 4.");
    } catch (const std::exception& e) {
        caught = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: box blur currently only available for a bpp of 1 or 4.\n");
    EXPECT_EQ(caught, "ERROR: box blur currently only available for a bpp of 1 or 4.");
}

} // namespace
