#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

// Eleven typed lists with a compact tagged binary encoding. A reader finds a
// value by its type and its position within that type's list; the order of
// additions across types is not kept.
class packet {
public:
    std::vector<int8_t> int8_values;
    std::vector<uint8_t> uint8_values;
    std::vector<int16_t> int16_values;
    std::vector<uint16_t> uint16_values;
    std::vector<int32_t> int32_values;
    std::vector<uint32_t> uint32_values;
    std::vector<int64_t> int64_values;
    std::vector<uint64_t> uint64_values;
    std::vector<float> float_values;
    std::vector<double> double_values;
    std::vector<std::string> string_values;

    packet();
    // Throws kiv::exception when the bytes hold a damaged record.
    explicit packet(const std::string& bytes);
    packet(const packet&) = default;
    packet(packet&&) = default;
    packet& operator=(const packet&) = default;
    packet& operator=(packet&&) = default;
    ~packet();

    // Replaces all lists with the records of `bytes`. A record that runs past
    // the end of the input throws kiv::exception and leaves the packet as it was.
    void deserialize(const std::string& bytes);
    // With one_record_per_element false, lists of 2 to 255 numbers go out as
    // one block record each.
    std::string serialize(bool one_record_per_element) const;
    std::string to_hex() const;
    std::string describe(bool skip_long_strings, bool without_hex) const;
    uint32_t count_elements() const;
};

} // namespace kiv
