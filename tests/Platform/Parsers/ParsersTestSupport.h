#pragma once

// Shared pieces of the parser tests: the platform fixture (with the regular-expression layer
// started as the platform start-up does) and a stream over a byte string that reads in pieces.

#include "../IO/IOTestSupport.h"

#include "Platform/PCRE/PcreCppBase.h"
#include "Platform/Strings/StringA.h"

#include <gtest/gtest.h>

#include <string>

namespace zptest {

class ParsersTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        zp::PcreCppBase::PcreLibInit();
    }
    void TearDown() override
    {
        zp::PcreCppBase::PcreLibDone();
        PlatformTest::TearDown();
    }
};

inline std::string S(const zp::StringABase& s)
{
    return std::string(s.GetPtr());
}

inline std::string S(zp::BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetData()), size_t(m.GetSize()));
}

} // namespace zptest
