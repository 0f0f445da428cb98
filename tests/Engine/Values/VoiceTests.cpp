// Voice values and the language and voice factories: codes of a voice's language, copies.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/Localization.h"
#include "Engine/ApiImpl/VoiceImpl.h"

#include "tev/IVoice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tevImpl::CLanguage;
using tevImpl::CVoice;

struct S : tevImpl::CString
{
    explicit S(const char* text) { SetUtf8(text, -1); }
};

class VoiceTest : public enginetest::SdkTest
{
};

TEST_F(VoiceTest, VoiceCarriesItsLanguageCodes)
{
    struct Case
    {
        const char* tag;
        const char* codeText;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"eng-USA", "eng-USA-Latn-0", false},
        {"ara-EGY", "ara-EGY-Arab-0", true},
        {"hun", "hun-ZZZ-Latn-0", false}, // no region: the unknown one
    };
    for (const Case& c : cases) {
        const CLanguage language(zp::TLanguageCode(c.tag), nullptr);
        const CVoice voice(language, S("Voice"), S("Voices/v.proto"), CVoice::KTextToSpeechVoice,
                           0);
        CVoice copy;
        copy.Assign(voice);
        auto& copied = const_cast<tev::ILanguage&>(copy.GetLanguage());
        EXPECT_EQ(c.codeText, std::string(copied.GetTagUtf8())) << c.tag;
        EXPECT_EQ(c.rightToLeft, copied.IsRightToLeft()) << c.tag;
        EXPECT_EQ(CVoice::KTextToSpeechVoice, copy.GetType());
        EXPECT_EQ(u"Voices/v.proto", std::u16string(copy.GetFilePath().c_str()));
    }
}

TEST_F(VoiceTest, Factories)
{
    tev::IVoice* voice = tev::CreateNew<tev::IVoice>();
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(0, voice->GetName().Length());
    EXPECT_EQ(0, voice->GetContentId());
    voice->Release();
    tev::ILanguage* language = nullptr;
    ASSERT_EQ(0, m_sdk->CreateLanguage(language));
    ASSERT_NE(nullptr, language);
    EXPECT_EQ(0, language->GetVariant());
    language->Release();
}

// Language and voice lists hold copies; a copied list shares until one side changes.
TEST_F(VoiceTest, ListsOfLanguagesAndVoices)
{
    const CLanguage german(zp::TLanguageCode("deu-AUT"), nullptr);
    tev::List<tev::Language> languages;
    ASSERT_NE(nullptr, languages.Detach());
    ASSERT_EQ(0, languages->Append(german));
    EXPECT_EQ(std::string("deu-AUT-Latn-0"), languages->At(0)->GetTagUtf8());

    tev::List<tev::Voice> voices;
    ASSERT_NE(nullptr, voices.Detach());
    ASSERT_EQ(0, voices->Append(
                     CVoice(german, S("Anna"), S("Voices/anna.tts"), CVoice::KHumanVoice, 42)));
    tev::List<tev::Voice> copy = voices;
    EXPECT_EQ(copy.GetImpl(), voices.GetImpl());
    ASSERT_NE(nullptr, copy.Detach()->AppendNew());
    EXPECT_EQ(1, voices->Size());
    ASSERT_EQ(2, copy->Size());
    EXPECT_EQ(42, copy->At(0)->GetContentId());
    EXPECT_EQ(std::string("AUT"), copy->At(0)->GetLanguage().GetRegionCode().ToUtf8(0, -1));
    EXPECT_EQ(0, copy->At(1)->GetFilePath().Length());
}

} // namespace
