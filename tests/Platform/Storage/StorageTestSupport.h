#pragma once

// Shared pieces of the storage tests: the platform fixture, temporary files under $TMPDIR, whole
// file reads and writes, UTF-16 paths and a deterministic byte generator.

#include "../Utils/PlatformFixture.h"

#include "Platform/Strings/StringW.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zptest {

using Bytes = std::vector<zp::uint8>;

inline std::string TempDir()
{
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

// A path unique to this process and test name.
inline std::string TempPath(const std::string& name)
{
    return TempDir() + "/tarvune_storage_" + std::to_string(getpid()) + "_" + name;
}

inline std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

inline Bytes ReadAll(const std::string& path)
{
    Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            b.push_back(static_cast<zp::uint8>(c));
        std::fclose(f);
    }
    return b;
}

inline void WriteAll(const std::string& path, const Bytes& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// Compressible but not trivial: words from a small alphabet with a xorshift choice.
inline Bytes SampleData(size_t n, zp::uint32 seed = 1)
{
    static const char* words[] = {"road ",  "turn ", "left ", "right ",
                                  "ahead ", "exit ", "\n",    "7"};
    Bytes b;
    zp::uint32 x = seed ? seed : 1;
    while (b.size() < n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        for (const char* p = words[x % 8]; *p && b.size() < n; ++p)
            b.push_back(static_cast<zp::uint8>(*p));
        if ((x >> 8) % 5 == 0 && b.size() < n)
            b.push_back(static_cast<zp::uint8>(x >> 16));
    }
    return b;
}

// Runs a shell command; its exit status.
inline int Shell(const std::string& cmd)
{
    return std::system(cmd.c_str());
}

inline bool LogContains(const std::string& text)
{
    std::lock_guard<std::mutex> lock(CaptureMutex());
    for (const CapturedLine& l : CapturedLines())
        if (l.text.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace zptest
