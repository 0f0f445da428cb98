// Guidance directions' short names and instruction texts from the generated translated-strings
// resource ("Data/Res/Translations.proto", English), through the route description's adapter.

#include "RouteMapSupport.h"

#include "Routing/Description/RDTranslatedTexts.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

using namespace zp;

namespace {

class ResourceStrings : public CProtoStrings
{
public:
    bool GetResourcePath(StringW& out) override
    {
        const std::u16string path =
            dbtest::Wide(std::string(TARVUNE_RESOURCE_DIR) + "/Data/Res/Translations.proto");
        return out.Set(path.c_str());
    }
};

using RDShortNameTest = zptest::PlatformTest;

size_t CountLines(const std::string& text)
{
    std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
    size_t n = 0;
    for (const zptest::CapturedLine& line : zptest::CapturedLines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

std::u16string Text(const wchar16* text)
{
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

TEST_F(RDShortNameTest, EveryDirectionHasItsShortNameAndInstruction)
{
    ResourceStrings strings;
    ASSERT_TRUE(strings.SetCurrentLanguage("eng"));
    CRDProtoStringsTexts texts(strings);
    // Codes 0, 16 and 18 name ids the delivered resource does not hold.
    const char16_t* expected[26] = {
        u"",
        u"Turn left",
        u"Turn sharp left",
        u"Turn left",
        u"Turn left",
        u"Turn slightly left",
        u"Bear left",
        u"Go straight ahead",
        u"Bear right",
        u"Turn slightly right",
        u"Turn right",
        u"Turn right",
        u"Turn sharp right",
        u"Turn right",
        u"Make a U-Turn",
        u"Continue on the roundabout",
        u"",
        u"Take the exit",
        u"",
        u"Take the exit",
        u"Take the ferry",
        u"Take the train",
        u"\u00bb",
        u"\u00bb",
        u"\u00ab",
        u"\u00ab",
    };
    uint32 missing = 0;
    for (uint32 code = 0; code < 26; ++code) {
        SCOPED_TRACE(code);
        CRDGuidanceDirection d;
        d.m_nDirection = code;
        StringW name;
        d.GetShortName(name, texts);
        EXPECT_EQ(Text(name.GetPtr()), expected[code]);
        const bool held = code != 0 && code != 18;
        EXPECT_EQ(Text(texts.GetText(d.GetDirectionLegacy())).empty(), !held);
        missing += expected[code][0] == 0 ? 1 : 0;
    }
    EXPECT_EQ(CountLines("<CRDGuidanceDirection::GetShortName> !sShortName.IsEmpty()"), missing);
    EXPECT_EQ(Text(texts.GetText(0x9E8E5292u)), u"Leave the roundabout at the %s exit");
    EXPECT_EQ(Text(texts.GetText(0xEBAFF84Bu)), u""); // the unknown code's legacy id
}

} // namespace
