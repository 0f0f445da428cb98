// The SDK's shared scratch strings on a started SDK (its own process): conversions, the hold's
// lock hand-over, and two threads converting through the same strings at once.

#include "SdkTestSupport.h"

#include <atomic>
#include <thread>

using namespace sdktest;
using tevImpl::SDK;

namespace {

std::u16string TextOf(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

} // namespace

TEST_F(SdkTest, ScratchStringsConvertTexts)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    SDK& sdk = *r.sdk;

    const struct
    {
        const char* utf8;
        const char16_t* utf16;
    } cases[] = {
        {"Tallinn", u"Tallinn"},
        {"T\xC3\xA4nav \xF0\x9F\x9A\x97", u"T\u00E4nav \U0001F697"}, // a pair above U+FFFF
        {"", u""},
        {nullptr, u""}, // null reads as empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8 ? c.utf8 : "null");
        {
            auto hold = sdk.GetScratchApiString(c.utf8);
            ASSERT_TRUE(hold);
            EXPECT_EQ(TextOf(hold->c_str()), TextOf(c.utf16));
        }
        {
            auto hold = sdk.GetScratchApiString(c.utf8 ? c.utf16 : nullptr);
            EXPECT_EQ(TextOf(hold->c_str()), TextOf(c.utf16));
        }
        {
            auto hold = sdk.GetScratchCoreString(c.utf8 ? c.utf16 : nullptr);
            EXPECT_EQ(TextOf(hold->GetPtr()), TextOf(c.utf16));
        }
        tev::StdString source(c.utf16, -1);
        auto hold = sdk.GetScratchCoreString(source);
        EXPECT_EQ(TextOf(hold->GetPtr()), TextOf(c.utf16));
    }

    // A moved hold gives the lock back once; a later accessor takes it again on another thread.
    {
        auto first = sdk.GetScratchApiString(u"first");
        tevImpl::CScratchHold<tev::IString> moved(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(TextOf(moved->c_str()), u"first");
        moved.Release();
        EXPECT_FALSE(moved);
    }
    std::u16string seen;
    std::thread([&] { seen = TextOf(sdk.GetScratchApiString(u"other")->c_str()); }).join();
    EXPECT_EQ(seen, u"other");
    r.sdk->Release();
}

TEST_F(SdkTest, ScratchStringsServeTwoThreadsAtOnce)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    SDK& sdk = *r.sdk;

    // Each thread converts its own texts and reads them back while it holds the lock; without
    // the lock the other thread's text would show through.
    constexpr int kRounds = 2000;
    std::atomic<int> mismatches{0};
    std::atomic<int> ready{0};
    auto work = [&](const char* utf8, const char16_t* utf16) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kRounds; ++i) {
            {
                auto hold = sdk.GetScratchApiString(utf8);
                for (int k = 0; k < 4; ++k)
                    mismatches += TextOf(hold->c_str()) != utf16;
            }
            auto hold = sdk.GetScratchCoreString(utf16);
            for (int k = 0; k < 4; ++k)
                mismatches += TextOf(hold->GetPtr()) != utf16;
        }
    };
    std::thread a(work, "first thread \xC3\xA4", u"first thread \u00E4");
    std::thread b(work, "second", u"second");
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
    r.sdk->Release();
}
