// libFuzzer target for the translated strings resource: each input is loaded as
// "Translations.proto" for two languages in turn, and every id it lists is looked up. Memory
// errors are the sanitizers' to find; the corpus (fuzz/corpus/translations, written by
// make_translations_corpus.py) is replayed by TranslationsCorpusTests.

#include "DBTools/ProtoStrings.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>

namespace {

class MemoryStrings : public CProtoStrings
{
public:
    bool GetResourcePath(zp::StringW&) override { return false; }
    void LookUpAll()
    {
        for (zp::uint64 i = 0; i < m_Ids.size(); ++i) {
            GetString(m_Ids[i], false);
            GetString(m_Ids[i], true);
        }
        for (zp::uint64 i = 0; i < m_Aliases.size(); ++i)
            GetString(m_Aliases[i].id, false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform stays up for the whole fuzzing run; a replaying test may have started it.
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    zp::BinMem resource(data, size, false);
    MemoryStrings strings;
    for (const char* code : {"eng", "deu-AUT"}) {
        strings.SetCurrentLanguage(zp::TLanguageCode(code, 0), resource);
        strings.LookUpAll();
    }
    return 0;
}
