#pragma once
#include <cstdint>
#include <string>

namespace kiv {

// A snapshot of the machine's memory and this process's share of it, in
// bytes; a figure that cannot be read is 0.
class system_memory {
public:
    system_memory();

    uint64_t physical = 0;         // MemTotal of /proc/meminfo
    uint64_t available = 0;        // MemAvailable: what applications can still use
    uint64_t process_resident = 0; // VmRSS of /proc/self/status
};

namespace detail {
// The "key:  value kB" line of a /proc file in bytes; 0 when the file or the
// line is missing or the value cannot be read.
uint64_t proc_field_bytes(const std::string& path, const std::string& key);
} // namespace detail

} // namespace kiv
