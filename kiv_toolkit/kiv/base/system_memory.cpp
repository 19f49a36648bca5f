/*
 * Reads memory figures from Linux's /proc text files, where each line holds a key, a colon and a
 * value. The constructor makes three independent lookups, each opening its file anew, so the
 * figures are not from one instant.
 */
#include "kiv/base/system_memory.h"
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace kiv {

namespace detail {

uint64_t proc_field_bytes(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    // The colon is part of the match, so a longer key that merely begins with this one is passed
    // over.
    const std::string prefix = key + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char* text = line.c_str() + prefix.size();
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (end == text || errno == ERANGE)
            return 0;
        while (*end == ' ' || *end == '\t')
            ++end;
        const std::string unit = end;
        if (unit.empty())
            return value;
        // A kB here is 1024 bytes, so "16 kB" gives 16384; another unit or an overflowing product
        // gives 0.
        if (unit != "kB" || value > std::numeric_limits<uint64_t>::max() / 1024)
            return 0;
        return static_cast<uint64_t>(value) * 1024;
    }
    return 0;
}

} // namespace detail

system_memory::system_memory()
{
    physical = detail::proc_field_bytes("/proc/meminfo", "MemTotal");
    process_resident = detail::proc_field_bytes("/proc/self/status", "VmRSS");
    available = detail::proc_field_bytes("/proc/meminfo", "MemAvailable");
}

} // namespace kiv
