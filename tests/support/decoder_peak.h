#pragma once
// While it lives, every decode in the isolated decoder runs under the peak
// memory probe (support/peak_memory_probe.cpp), which tells what the
// decoder's last run took at its peak. Tests that include this header get
// the probe built and named in KIV_PEAK_PROBE.
#include "kiv/io/isolated_decode.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace kiv_test {

class decoder_peak_probe {
public:
    decoder_peak_probe()
        : program_(kiv::isolated_decoder_program()), output_(dir_.filePath(QStringLiteral("peak"))),
          chosen_(qgetenv("KIV_DECODER"))
    {
        qputenv("KIV_PEAK_PROGRAM", program_.toUtf8());
        qputenv("KIV_PEAK_OUTPUT", output_.toUtf8());
        qputenv("KIV_DECODER", KIV_PEAK_PROBE);
    }
    ~decoder_peak_probe()
    {
        if (chosen_.isEmpty())
            qunsetenv("KIV_DECODER");
        else
            qputenv("KIV_DECODER", chosen_);
        qunsetenv("KIV_PEAK_PROGRAM");
        qunsetenv("KIV_PEAK_OUTPUT");
    }
    decoder_peak_probe(const decoder_peak_probe&) = delete;
    decoder_peak_probe& operator=(const decoder_peak_probe&) = delete;

    // The peak of the last decode in bytes (0 when none ran since the last
    // call), read once.
    std::uint64_t last_peak_bytes()
    {
        QFile f(output_);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const std::uint64_t kilobytes = f.readAll().trimmed().toULongLong();
        f.remove();
        return kilobytes * 1024;
    }

private:
    QTemporaryDir dir_;
    QString program_;
    QString output_;
    QByteArray chosen_;
};

} // namespace kiv_test
