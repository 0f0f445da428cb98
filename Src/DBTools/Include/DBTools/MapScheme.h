#pragma once

// The map scheme resource "Data\Res\MapScheme.proto" (namespace mapcustomization): the map
// schemes (label, chain, signpost-icon and link styling), the POI categories with their
// subcategories, the generic categories, the named link textures, their translated texts in one
// selected language, and the icon and texture images, read from the file on demand.
//
// One process-wide object, reached through a weak instance and a creator that the SDK installs
// at start-up (GetInstance). After the load the records never change; only their translated texts
// do, on SelectLanguage.
//
// Threads: created on the main thread; then read from any thread. Translated texts are read as
// copies under the resource's text lock and replaced as a whole under it (a language change
// builds the new texts aside, then swaps), so no reader sees half a name. Image and texture reads
// and the translations reader take the open file's lock around each seek-and-read sequence.

#include "DBTools/ResourceFile.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/CBFieldDecoders.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

namespace zp {
class Offscreen;
}

namespace mapcustomization {

using IconSource = zp::shared_ptr<zp::IconBlobDataSource>;

class CLabelInfo
{
public:
    virtual zp::uint32 GetId() const = 0;
    // A new source per call; for an entry without icon it yields no data.
    virtual IconSource GetIcon() const = 0;
    virtual float GetIconSize() const = 0; // mm
    virtual bool HasIcon() const = 0;
    virtual zp::uint32 GetTextColor() const = 0;        // ARGB
    virtual zp::uint32 GetTextOutlineColor() const = 0; // ARGB
    virtual float GetTextSize() const = 0;              // mm
    virtual ~CLabelInfo() = default;
};

class CChainInfo
{
public:
    virtual zp::uint32 GetId() const = 0;
    virtual IconSource GetIcon() const = 0;
    virtual bool HasIcon() const = 0;
    virtual ~CChainInfo() = default;
};

class CLinkInfo
{
public:
    // Element 0 when first is true, else element 2.
    virtual float GetFirstColorFactor(bool first) const = 0;
    // Element 1 when first is true, else element 3.
    virtual float GetSecondColorFactor(bool first) const = 0;

protected:
    ~CLinkInfo() = default;
};

class CTexture
{
public:
    virtual const zp::StringA* GetName() const = 0;
    // A PNG at its own size; a vector image with its longer side size pixels (64 when size is
    // 0), at most 4096. False when the image cannot be read or drawn.
    virtual bool Render(zp::Offscreen& target, zp::uint32 size) const = 0;
    virtual ~CTexture() = default;
};

class CScheme
{
public:
    virtual const zp::StringA* GetName() const = 0;
    // A copy: display names change with the language.
    virtual zp::StringW GetDisplayName() const = 0;
    // The entry of the key, else the scheme's default of that kind; never null.
    virtual const CLabelInfo* GetPoiLabelInfo(zp::uint32 poiCategoryId) const = 0;
    virtual const CLabelInfo* GetSettlementLabelInfo(zp::uint32 settlementType) const = 0;
    virtual const CChainInfo* GetChainInfo(zp::uint32 chainId) const = 0;
    virtual const CChainInfo* GetSignpostIconInfo(zp::uint32 pictogramId) const = 0;
    virtual const CLinkInfo* GetLinkInfo() const = 0;
    virtual const CLabelInfo* GetDefaultPoiLabelInfo() const = 0;
    virtual const CLabelInfo* GetDefaultSettlementLabelInfo() const = 0;
    virtual ~CScheme() = default;
};

class CCategory
{
public:
    // Copies: names change with the language.
    virtual zp::StringW GetName() const = 0;
    virtual zp::StringW GetShortName() const = 0;
    virtual ~CCategory() = default;
};

class CPoiSubcategory : public virtual CCategory
{
public:
    virtual zp::int32 GetIconId() const = 0;
};

class CPoiCategory : public virtual CPoiSubcategory
{
public:
    virtual zp::uint32 GetSubcategoriesCount() const = 0;
    // Null at or beyond the count.
    virtual const CPoiSubcategory* GetSubcategory(zp::uint32 index) const = 0;
};

class CGenericPoiCategory : public virtual CCategory
{
public:
    virtual zp::int32 GetId() const = 0;
    virtual IconSource GetIcon() const = 0;
    virtual zp::uint32 GetPoiCategoryIdsCount() const = 0;
    // 0xFFFF at or beyond the count.
    virtual zp::uint16 GetPoiCategoryId(zp::uint32 index) const = 0;
};

class CMapSchemeResource
{
public:
    static constexpr zp::uint32 kNoIcon = 0xFFFFFFFFu;

    struct TData;

    CMapSchemeResource() = default;
    ~CMapSchemeResource();
    CMapSchemeResource(const CMapSchemeResource&) = delete;
    CMapSchemeResource& operator=(const CMapSchemeResource&) = delete;

    // The live instance; else, with a path, a new resource loaded from it (published as the
    // instance; empty when the load fails, the creator is then not asked); else the creator's
    // result; else empty.
    static zp::shared_ptr<CMapSchemeResource> GetInstance(const zp::wchar16* path = nullptr);
    using Creator = zp::function<zp::shared_ptr<CMapSchemeResource>>;
    static void SetCreator(const Creator& creator);
    static void ResetCreator();
    // The data of the process-wide resource (null when there is none). The caller must hold a
    // strong reference to the resource for as long as it uses the data.
    static TData* GetData();

    // Loads the file into fresh data; on failure logs "Error loading map scheme resource" and
    // holds no data. Texts stay empty until a language is selected.
    bool Init(const zp::wchar16* path);
    // Replaces every translated text with the best-matching language's; false (texts unchanged,
    // one log line) when no language grades above 0 or the section cannot be read.
    bool SelectLanguage(const zp::TLanguageCode& language);

    bool IsLoaded() const { return m_data != nullptr; }
    // The first scheme; null without data.
    const CScheme* GetStyleData() const;
    zp::uint32 GetSchemesCount() const;
    // Null at or beyond the count.
    const CScheme* GetScheme(zp::uint32 index) const;
    const CScheme* FindScheme(const char* name) const;
    zp::uint64 GetPoiCategoriesCount() const;
    const CPoiCategory* GetPoiCategory(zp::uint64 id) const;
    zp::uint32 GetGenericCategoriesCount() const;
    const CGenericPoiCategory* GetGenericCategory(zp::uint32 index) const;
    const CGenericPoiCategory* FindGenericCategory(zp::int32 id) const;
    // The texture of exactly that name, or null.
    const CTexture* GetTextureInfo(const char* name) const;

    TData* GetOwnData() const { return m_data; }

private:
    TData* m_data = nullptr;
};

} // namespace mapcustomization
