// The ".cube" reader: any text is refused with a readable error or gives a
// usable, finite table scaled into 0..1 (lut_fuzz.h).
#include "application/engine/lut_fuzz.h"
#include "engine/lut_text_files.h"
#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    check_reader([&](kiv::lut_rgba_variable& lut) { kiv::read_cube_lut(lut, text); }, true);
    return 0;
}
