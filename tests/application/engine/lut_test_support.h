#pragma once
// Shared by the lookup-table tests: files written at run time and the worker
// count of the strip driver.
#include "kiv/base/global_storage.h"
#include <QFile>
#include <QString>
#include <string>

// Sets the strip driver's worker count while it lives.
class lut_workers {
public:
    explicit lut_workers(int n) { kiv::global_storage<std::string, int>::set("custom_core_count", n); }
    ~lut_workers() { kiv::global_storage<std::string, int>::erase("custom_core_count"); }
    lut_workers(const lut_workers&) = delete;
    lut_workers& operator=(const lut_workers&) = delete;
};

inline void write_text_file(const QString& path, const std::string& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A ".cube" identity of the given edge with `lines` data lines (red fastest).
inline std::string cube_identity(int edge, long lines, const std::string& header = {})
{
    std::string text = header + "LUT_3D_SIZE " + std::to_string(edge) + "\n";
    long n = 0;
    for (int b = 0; b < edge; ++b)
        for (int g = 0; g < edge; ++g)
            for (int r = 0; r < edge; ++r) {
                if (n++ == lines)
                    return text;
                auto v = [edge](int i) { return std::to_string(double(i) / (edge - 1)); };
                text += v(r) + " " + v(g) + " " + v(b) + "\n";
            }
    return text;
}
