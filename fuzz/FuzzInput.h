#pragma once
// Helpers of the fuzz harnesses: the input as a file of a process-unique name in the
// working directory (the readers under test take paths).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vexafuzz {

// Writes the input to "fuzz-<pid><suffix>" and answers the path; empty on failure.
inline std::string writeInput(const uint8_t* data, size_t size, const char* suffix) {
    const std::string path = "fuzz-" + std::to_string(getpid()) + suffix;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return {};
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok ? path : std::string();
}

}  // namespace vexafuzz
