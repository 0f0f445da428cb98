#pragma once

// A host for tests: answers the slots every host must implement with neutral values, so that a
// test's fake overrides only what it records or steers.

#include "Platform/DateTime/Time.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/Platform.h"

namespace zptest {

class HostStub : public zp::ExternalFunctions
{
public:
    zp::Time GetPositionTime(bool) override { return zp::Time(); }
    bool MayRetryAllocation() override { return false; }
    zp::TLanguageCode GetLanguage() override { return zp::TLanguageCode("eng", 0); }
    zp::StringA GetResourceRequestHeader() override { return zp::StringA(); }
    bool StartTimer(zp::uint32, zp::MultiTimer*) override { return false; }
    void StopTimer(zp::MultiTimer*) override {}
    bool CanProvideTimer() override { return false; }
};

} // namespace zptest
