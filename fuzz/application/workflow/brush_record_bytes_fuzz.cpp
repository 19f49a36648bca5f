// The brush record's bytes: whatever the packet reader takes reads back the
// same once written (brush_record_fuzz.h); as the hexadecimal text of a
// "Description" the same bytes give no record or a sound one.
#include "application/workflow/brush_record_fuzz.h"
#include "kiv/base/exception.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const kiv::packet record(bytes);
        check_record(record);
    } catch (const kiv::exception&) {
        // a damaged record is refused
    }
    if (const std::optional<kiv::packet> found = extract_brush_record(hex_encode(bytes)))
        check_record(*found);
    return 0;
}
