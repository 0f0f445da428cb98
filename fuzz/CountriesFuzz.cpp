// libFuzzer target for the country resource file ("Countries.proto") and its names section: each
// input is loaded as the file, its names selected in two more languages, every country looked up
// with its flag and shields read, and its tokens matched. Seeds:
// fuzz/make_map_resources_corpus.py (written by the build, replayed by MapResourcesCorpusTests).

#include "FuzzScratchFile.h"

#include "DBTools/CountryDataResource.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    const std::string scratch = fuzzing::WriteScratchFile("tarvune-countries-fuzz", data, size);
    if (scratch.empty())
        return 0;
    zp::StringW path;
    path.Set(scratch.c_str());
    {
        CCountryDataResource r;
        if (r.Load(path.GetPtr(), zp::TLanguageCode("eng", 2))) {
            r.SelectLanguage(zp::TLanguageCode("deu-AUT", 2));
            r.SelectLanguage(zp::TLanguageCode("qaa", 2));
            SearchUtils::CountryNameTranslationsTokensCache cache;
            for (zp::uint64 i = 0; i < r.GetCountriesCount() && i < 300; ++i) {
                CCountryData c = r.GetCountryDataByIndex(i);
                c.GetFlag().GetSource()->ProduceBlob();
                for (zp::int32 type = 0; type < 3; ++type)
                    if (c.GetShield(type).IsValid())
                        c.GetShield(type).GetShield().GetSource()->ProduceBlob();
                c.GetCountryNameTranslationTokens().CheckPartialMatch(zp::StringW(u"a"));
                if (c.GetIso3Code().GetText()[0])
                    cache.LoadCountryNameTokens(r, c.GetIso3Code().GetText());
            }
            r.GetDefaultShield();
            r.GetDefaultFlag();
        }
    }
    std::remove(scratch.c_str());
    return 0;
}
