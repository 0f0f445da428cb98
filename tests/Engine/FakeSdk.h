#pragma once

// A counting fake SDK for the object-model tests: the engine's real factories (CSdkFactories),
// with every creation and release counted and creations failing on demand. While it exists it is
// the process-wide SDK; its destruction runs the shut-down callbacks, then clears the pointer.
//
// The platform must run around it (objects come from MemMgr): tests derive from SdkTest.

#include "../Platform/Utils/PlatformFixture.h"

#include "Engine/ApiImpl/SdkFactories.h"

#include "tev/IParameter.h"
#include "tev/ListValueTypes.h"
#include "tev/String.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace enginetest {

class FakeSdk : public tevImpl::CSdkFactories
{
public:
    FakeSdk() { tev::SetSdk(this); }
    ~FakeSdk() override
    {
        RunShutdownCallbacks();
        tev::SetSdk(nullptr);
    }

    // Creations counted by slot name; a slot named in failures answers its code with null.
    int Count(const std::string& slot)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_counts[slot];
    }
    void Fail(const std::string& slot, int32_t code = tev::KNoMemory)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_failures[slot] = code;
    }
    void Heal() { m_failures.clear(); }
    int Released() const { return m_released.load(); }

    void ReleaseObject(const tev::IShared* object) override
    {
        ++m_released;
        CSdkFactories::ReleaseObject(object);
    }

    int32_t CreateString(tev::IString*& out) override
    {
        return Counted("CreateString", out, [&] { return CSdkFactories::CreateString(out); });
    }
    int32_t CreateStringFromText(tev::IString*& out, const char16_t* text, int32_t n) override
    {
        return Counted("CreateStringFromText", out,
                       [&] { return CSdkFactories::CreateStringFromText(out, text, n); });
    }
    int32_t CreateIntList(tev::IList<int>*& out) override
    {
        return Counted("CreateIntList", out, [&] { return CSdkFactories::CreateIntList(out); });
    }
    int32_t CreateIntListList(tev::IList<tev::IList<int>>*& out) override
    {
        return Counted("CreateIntListList", out,
                       [&] { return CSdkFactories::CreateIntListList(out); });
    }
    int32_t CreateClimbSectionList(tev::IList<tev::ClimbSection>*& out) override
    {
        return Counted("CreateClimbSectionList", out,
                       [&] { return CSdkFactories::CreateClimbSectionList(out); });
    }
    int32_t CreateParameter(tev::IParameter*& out) override
    {
        return Counted("CreateParameter", out, [&] { return CSdkFactories::CreateParameter(out); });
    }
    int32_t CreateParameterList(tev::IList<tev::IParameter>*& out) override
    {
        return Counted("CreateParameterList", out,
                       [&] { return CSdkFactories::CreateParameterList(out); });
    }
    int32_t CreateStringList(tev::IList<tev::IString>*& out) override
    {
        return Counted("CreateStringList", out,
                       [&] { return CSdkFactories::CreateStringList(out); });
    }
    const char* ErrorTextUtf8(int32_t code) override { return code == -12 ? "out of range" : ""; }

    template <typename T, typename F> int32_t Counted(const char* slot, T*& out, F make)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_counts[slot];
            auto failure = m_failures.find(slot);
            if (failure != m_failures.end()) {
                out = nullptr;
                return failure->second;
            }
        }
        return make();
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_counts;
    std::map<std::string, int32_t> m_failures;
    std::atomic<int> m_released{0};
};

// The platform, then the fake SDK; torn down in reverse.
class SdkTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_sdk = std::make_unique<FakeSdk>();
    }
    void TearDown() override
    {
        m_sdk.reset();
        tevImpl::SetFactoryFailHook(nullptr);
        zptest::PlatformTest::TearDown();
    }
    // Ends the SDK early (its shut-down list runs) while the platform stays.
    void StopSdk() { m_sdk.reset(); }

    std::unique_ptr<FakeSdk> m_sdk;
};

inline std::u16string Text(const tev::IString& s)
{
    return std::u16string(s.c_str(), size_t(s.Length()));
}

} // namespace enginetest
