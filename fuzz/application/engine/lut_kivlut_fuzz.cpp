// The ".kivlut" reader: any text is refused with a readable error or gives a
// usable, finite table (lut_fuzz.h).
#include "application/engine/lut_fuzz.h"
#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    check_reader([&](kiv::lut_rgba_variable& lut) { lut.read_kivlut(text); }, false);
    return 0;
}
