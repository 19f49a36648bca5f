#pragma once
// Screenshots a person looks at, and the few pixels a test checks on them.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kiv_test {

// screenshots/<suite>.<test>.png under the working folder, for the running test.
inline QString screenshot_path()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("screenshots/%1.%2.png").arg(info->test_suite_name(), info->name());
}

// Saves the picture at screenshot_path().
inline bool save_screenshot(const QImage& image)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return image.save(screenshot_path());
}

// Saves the picture at screenshot_path() and reads the file back, so that a
// test checks the picture a person will look at; null when none was written.
inline QImage saved_screenshot(const QImage& image)
{
    save_screenshot(image);
    return QImage(screenshot_path()).convertToFormat(QImage::Format_ARGB32);
}

// The pixel at p is `want` within `tolerance` per channel (alpha included).
inline ::testing::AssertionResult pixel_near(const QImage& image, QPoint p, QColor want, int tolerance = 8)
{
    if (!image.rect().contains(p))
        return ::testing::AssertionFailure() << "(" << p.x() << "," << p.y() << ") lies outside the "
                                             << image.width() << "x" << image.height() << " picture";
    const QColor got = image.pixelColor(p);
    if (std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance
        && std::abs(got.blue() - want.blue()) <= tolerance && std::abs(got.alpha() - want.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.x() << "," << p.y() << ") is rgba(" << got.red() << ","
                                         << got.green() << "," << got.blue() << "," << got.alpha()
                                         << "), expected about rgba(" << want.red() << "," << want.green() << ","
                                         << want.blue() << "," << want.alpha() << ")";
}

} // namespace kiv_test
