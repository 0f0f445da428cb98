#include "DataProvider/MapDBAdapter.h"

#include "Platform/Alloc/BlockAlloc.h"

#include <cstring>

namespace dp::cache {

namespace {

zp::TLanguageCode English()
{
    zp::TLanguageCode code("eng");
    code.NormalizeLanguage(0);
    return code;
}

} // namespace

CMapDbReader::CMapDbReader() : DBReader::CDBReader(static_cast<DBReader::ILanguageUtils*>(this)) {}

zp::shared_ptr<CMapDbReader> CMapDbReader::MakeShared()
{
    zp::shared_ptr<CMapDbReader> reader = zp::make_shared<CMapDbReader>();
    if (reader)
        reader->SetWeakSelf(reader);
    return reader;
}

DBReader::TReaderCustomization CMapDbReader::GetReaderCustomization(zp::int32 context)
{
    DBReader::TReaderCustomization c;
    c.m_Context = context;
    c.m_pAllocator = this;
    return c;
}

zp::TLanguageCode CMapDbReader::GetMapLanguage()
{
    return English();
}

zp::TLanguageCode CMapDbReader::GetSecondaryLanguage()
{
    return English();
}

bool CMapDbReader::GetCountryIso(zp::StringABase&, zp::uint16)
{
    return false;
}

bool CMapDbReader::GetCountryId(zp::int32*, const char*)
{
    return false;
}

bool CMapDbReader::GetCountryName(zp::StringWBase&, zp::uint16)
{
    return false;
}

bool CMapDbReader::GetTranslatedText(zp::StringWBase&, zp::uint32)
{
    return false;
}

zp::uint32 CMapDbReader::GetMapPoiCategoriesCount()
{
    return 0;
}

bool CMapDbReader::AppendMapPoiCategoryName(zp::StringWBase&, zp::uint32)
{
    return false;
}

zp::uint32 CMapDbReader::GetMapPoiSubcategoriesCount(zp::uint32)
{
    return 0;
}

bool CMapDbReader::AppendMapPoiSubcategoryName(zp::StringWBase&, zp::uint32, zp::uint32)
{
    return false;
}

bool CMapDbReader::LoadCountryTokens(const zp::wchar16*)
{
    return false;
}

zp::uint32 CMapDbReader::GetCountryTokenCount()
{
    return 0;
}

bool CMapDbReader::IsCountryTokenPartialMatch(zp::uint32, const zp::wchar16*)
{
    return false;
}

zp::int32 CMapDbReader::GetCountryCodeOfIndex(zp::uint32)
{
    return 0;
}

void* CMapDbReader::Allocate(zp::uint64 bytes)
{
    if (bytes > 0xFFFFFFFFull - 4)
        return nullptr;
    auto* p = static_cast<zp::uint8*>(
        zp::BlockAllocMgr::AllocSelected(static_cast<zp::uint32>(bytes) + 4));
    if (!p)
        return nullptr;
    const zp::uint32 size = static_cast<zp::uint32>(bytes);
    std::memcpy(p, &size, 4);
    return p + 4;
}

} // namespace dp::cache
