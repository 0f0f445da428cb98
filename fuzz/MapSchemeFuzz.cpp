// libFuzzer target for the map scheme file ("MapScheme.proto") and its translations section:
// each input is loaded as the file, translated into two languages, and every record is looked
// up, its icon read and every texture drawn. Seeds: fuzz/make_map_resources_corpus.py (written by
// the build, replayed by MapResourcesCorpusTests).

#include "FuzzScratchFile.h"

#include "DBTools/MapSchemeData.h"

#include "Platform/Graphics/Offscreen.h"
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
    const std::string scratch = fuzzing::WriteScratchFile("tarvune-mapscheme-fuzz", data, size);
    if (scratch.empty())
        return 0;
    zp::StringW path;
    path.Set(scratch.c_str());
    {
        mapcustomization::CMapSchemeResource r;
        if (r.Init(path.GetPtr())) {
            for (const char* language : {"eng", "deu-AUT"})
                r.SelectLanguage(zp::TLanguageCode(language, 2));
            for (zp::uint32 s = 0; s < r.GetSchemesCount(); ++s) {
                const mapcustomization::CScheme* scheme = r.GetScheme(s);
                scheme->GetDisplayName();
                for (zp::uint32 key : {0u, 1u, 5u, 0x80000001u}) {
                    scheme->GetPoiLabelInfo(key)->GetIcon()->ProduceBlob();
                    scheme->GetChainInfo(key)->GetIcon()->ProduceBlob();
                    scheme->GetSettlementLabelInfo(key);
                    scheme->GetSignpostIconInfo(key);
                }
            }
            for (zp::uint64 c = 0; c < r.GetPoiCategoriesCount(); ++c) {
                const mapcustomization::CPoiCategory* category = r.GetPoiCategory(c);
                category->GetName();
                for (zp::uint32 sub = 0; sub < category->GetSubcategoriesCount(); ++sub)
                    category->GetSubcategory(sub)->GetShortName();
            }
            for (zp::uint32 g = 0; g < r.GetGenericCategoriesCount(); ++g)
                r.GetGenericCategory(g)->GetIcon()->ProduceBlob();
            for (const auto& texture : r.GetOwnData()->m_textures) {
                zp::Offscreen target;
                texture.Render(target, 16);
            }
        }
    }
    std::remove(scratch.c_str());
    return 0;
}
