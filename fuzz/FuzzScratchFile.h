// The scratch file of fuzz targets whose readers open files by path: one per process (the
// process id in its name) under TMPDIR or /tmp, holding the whole input. The target removes it
// after each input.

#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzing {

// Writes data to the scratch file "<name>_<pid><suffix>" and returns its path; empty when the
// file cannot be created.
inline std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size,
                                    const char* suffix = "")
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "_" +
                             std::to_string(getpid()) + suffix;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

} // namespace fuzzing
