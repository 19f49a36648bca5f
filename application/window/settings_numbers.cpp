/*
 * Converts setting values to numbers and tests each one before handing it on; what fails the test
 * becomes the fallback, or 0 for the budget.
 */
#include "window/settings_numbers.h"
#include <algorithm>
#include <cmath>

float stored_float(const QSettings& settings, const QString& key, float fallback, float low, float high)
{
    bool ok = false;
    const double v = settings.value(key, fallback).toDouble(&ok);
    // Text such as "nan" converts with ok true, so it needs a test of its own.
    if (!ok || !std::isfinite(v))
        return fallback;
    return static_cast<float>(std::clamp(v, static_cast<double>(low), static_cast<double>(high)));
}

QPointF stored_point(const QSettings& settings, const QString& key, QPointF fallback)
{
    const QPointF p = settings.value(key, fallback).toPointF();
    return std::isfinite(p.x()) && std::isfinite(p.y()) ? p : fallback;
}

int64_t stored_images_budget(const QSettings& settings)
{
    bool ok = false;
    const qlonglong megabytes = settings.value(QStringLiteral("settings_images_buffer"), 0).toLongLong(&ok);
    if (!ok || megabytes < 1)
        return 0;
    // Shifting by 20 multiplies by 1,048,576; capping first keeps that within int64_t. 400 gives
    // 419,430,400.
    constexpr int64_t most = std::numeric_limits<int64_t>::max() >> 20;
    return std::min<int64_t>(megabytes, most) << 20;
}
