#pragma once
// One input's time and memory bounded in the target itself: libFuzzer reads
// its flags after LLVMFuzzerInitialize, so the limits are added to the
// command line here unless it names them. A check that takes longer on one
// input, or asks for more memory at once, than the bytes it reads call for
// is a finding. The whole process (AddressSanitizer's quarantine and the
// corpus among it) keeps libFuzzer's own limit of 2 GB.
#include <cstring>
#include <string>
#include <vector>

namespace fuzz_support {

inline void bound_one_input(int* argc, char*** argv, int seconds, int megabytes_at_once)
{
    static std::vector<std::string> added;
    static std::vector<char*> args;
    const auto given = [&](const char* flag) {
        for (int i = 1; i < *argc; ++i)
            if (std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    if (!given("-timeout="))
        added.push_back("-timeout=" + std::to_string(seconds));
    if (!given("-rss_limit_mb="))
        added.push_back("-rss_limit_mb=2048");
    if (!given("-malloc_limit_mb="))
        added.push_back("-malloc_limit_mb=" + std::to_string(megabytes_at_once));
    args.assign(*argv, *argv + *argc);
    for (std::string& flag : added)
        args.push_back(flag.data());
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
}

} // namespace fuzz_support
