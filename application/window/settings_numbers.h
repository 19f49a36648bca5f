#pragma once
// Numbers read back from the settings store. The store is a text file that a
// person or another program may have edited: a value that is no finite
// number leaves the default standing, ranges are kept, and byte counts are
// computed where they cannot overflow.
#include <QPointF>
#include <QSettings>
#include <QString>
#include <cstdint>
#include <limits>

// The float under `key`, held to low..high; `fallback` when it is missing or
// no finite number.
float stored_float(const QSettings& settings, const QString& key, float fallback,
                   float low = std::numeric_limits<float>::lowest(), float high = std::numeric_limits<float>::max());

// The point under `key`; `fallback` when either coordinate is no finite number.
QPointF stored_point(const QSettings& settings, const QString& key, QPointF fallback);

// The recent-images budget in bytes from "settings_images_buffer" (megabytes
// as a 64-bit number): 0 below 1 MB, and no more than a 64-bit byte count
// holds.
int64_t stored_images_budget(const QSettings& settings);
