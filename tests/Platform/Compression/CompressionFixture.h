#pragma once

// The platform started around each test (the compression code allocates through the memory
// manager), a log capture, and deterministic test data.

#include "../Utils/LogCapture.h"

#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zptest {

using Bytes = std::vector<std::uint8_t>;

class CompressionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zp::Platform::Init(false));
        InstallCapture();
    }
    void TearDown() override { zp::Platform::Shutdown(false); }
};

// Text that compresses well: numbered words.
inline Bytes TextBytes(size_t n)
{
    static const char* words[] = {"road ", "junction ", "river ", "bridge ", "tunnel ", "route "};
    Bytes out;
    out.reserve(n);
    for (uint32_t i = 0; out.size() < n; ++i) {
        const std::string w = std::string(words[(i * 7) % 6]) + std::to_string(i % 97) + "\n";
        for (char c : w)
            if (out.size() < n)
                out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

// Bytes that do not compress (a fixed linear congruential sequence).
inline Bytes NoiseBytes(size_t n)
{
    Bytes out(n);
    std::uint32_t x = 2463534242u;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

} // namespace zptest
