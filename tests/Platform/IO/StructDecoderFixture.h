#pragma once

// The fixture of the struct decoder tests: decoders take their arena blocks from the fixture's
// own manager, so that the tests do not depend on the platform's.

#include "IOTestSupport.h"

#include "Platform/Alloc/BlockAlloc.h"

namespace zptest {

class StructDecoderTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_mgr = new zp::BlockAllocMgr(nullptr, 0, 65536, 0);
    }
    void TearDown() override
    {
        delete m_mgr;
        PlatformTest::TearDown();
    }
    zp::BlockAllocMgr* m_mgr = nullptr;
};

} // namespace zptest
