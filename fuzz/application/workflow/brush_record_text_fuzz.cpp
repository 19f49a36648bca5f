// The brush record found in a "Description" text: any text either gives no
// record or one that reads back the same (brush_record_fuzz.h).
#include "application/workflow/brush_record_fuzz.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<kiv::packet> record = extract_brush_record(text);
    if (!record)
        return 0;
    // The record starts at the first "0142" and ends with the string "end".
    FUZZ_CHECK(text.find("0142") != std::string::npos);
    FUZZ_CHECK(!record->string_values.empty() && record->string_values.back() == "end");
    check_record(*record);
    return 0;
}
