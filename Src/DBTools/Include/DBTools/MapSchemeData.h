#pragma once

// The records of the map scheme resource (CMapSchemeResource::TData) and their look-ups.
//
// Icon values of labels, chains and generic categories, and texture offsets, are absolute file
// positions after the load (0xFFFFFFFF: none); POI category and subcategory icon values are kept
// as the file gives them. Keyed lists are sorted by key (unsigned) at the end of the load; a
// look-up is a lower-bound binary search that falls back to the scheme's default of that kind.
//
// Records keep a pointer to the data that holds them (set by the load's finishing pass), through
// which their icon sources reach the resource's open file.

#include "DBTools/MapScheme.h"

namespace mapcustomization {

struct CMapSchemeResource::TData : public zp::zpAlloc
{
    struct TLabelInfo : public virtual CLabelInfo
    {
        zp::uint32 m_id = 0;
        zp::int32 m_icon = -1;
        float m_iconSize = 0.0f;
        zp::uint32 m_textColor = 0;
        zp::uint32 m_textOutlineColor = 0;
        float m_textSize = 0.0f;
        const TData* m_owner = nullptr;

        zp::uint32 GetId() const override { return m_id; }
        IconSource GetIcon() const override;
        float GetIconSize() const override { return m_iconSize; }
        bool HasIcon() const override { return m_icon != -1; }
        zp::uint32 GetTextColor() const override { return m_textColor; }
        zp::uint32 GetTextOutlineColor() const override { return m_textOutlineColor; }
        float GetTextSize() const override { return m_textSize; }
        // The style values of other (its key stays).
        void CopyStyle(const TLabelInfo& other);
    };

    struct TChainInfo : public CChainInfo
    {
        zp::uint32 m_id = 0;
        zp::int32 m_icon = -1;
        const TData* m_owner = nullptr;

        zp::uint32 GetId() const override { return m_id; }
        IconSource GetIcon() const override;
        bool HasIcon() const override { return m_icon != -1; }
    };

    struct TLinkInfo : public CLinkInfo
    {
        float m_colorFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};

        float GetFirstColorFactor(bool first) const override
        {
            return first ? m_colorFactors[0] : m_colorFactors[2];
        }
        float GetSecondColorFactor(bool first) const override
        {
            return first ? m_colorFactors[1] : m_colorFactors[3];
        }
    };

    struct TTextureInfo : public CTexture
    {
        zp::StringA m_name;
        zp::int32 m_offset = -1;
        const TData* m_owner = nullptr;

        const zp::StringA* GetName() const override { return &m_name; }
        bool Render(zp::Offscreen& target, zp::uint32 size) const override;
    };

    struct TScheme : public CScheme
    {
        zp::StringA m_name;
        zp::StringW m_displayName;
        zp::vector<TLabelInfo> m_poiLabels;
        zp::vector<TLabelInfo> m_settlementLabels;
        zp::vector<TChainInfo> m_chains;
        zp::vector<TChainInfo> m_signpostIcons;
        TLinkInfo m_linkInfo;
        TLabelInfo m_defaultPoiLabel;
        TLabelInfo m_defaultSettlementLabel;
        TChainInfo m_defaultChain;
        TChainInfo m_defaultSignpostIcon;
        // POI category id -> position in m_poiLabels + 1 (0: none), for the ids below its size;
        // built by the load when the ids are dense (POI labels are looked up per drawn POI).
        zp::vector<zp::uint32> m_poiSlots;

        // Builds m_poiSlots over the sorted m_poiLabels.
        void IndexPoiLabels();

        const zp::StringA* GetName() const override { return &m_name; }
        zp::StringW GetDisplayName() const override;
        const CLabelInfo* GetPoiLabelInfo(zp::uint32 id) const override;
        const CLabelInfo* GetSettlementLabelInfo(zp::uint32 type) const override;
        const CChainInfo* GetChainInfo(zp::uint32 id) const override;
        const CChainInfo* GetSignpostIconInfo(zp::uint32 id) const override;
        const CLinkInfo* GetLinkInfo() const override { return &m_linkInfo; }
        const CLabelInfo* GetDefaultPoiLabelInfo() const override { return &m_defaultPoiLabel; }
        const CLabelInfo* GetDefaultSettlementLabelInfo() const override
        {
            return &m_defaultSettlementLabel;
        }
    };

    struct TCategory : public virtual CCategory
    {
        zp::int32 m_id = -1;
        zp::StringW m_name;
        zp::StringW m_shortName;
        zp::int32 m_icon = 0;

        zp::StringW GetName() const override;
        zp::StringW GetShortName() const override;
    };

    struct TPoiSubcategory : public TCategory, public virtual CPoiSubcategory
    {
        zp::int32 GetIconId() const override { return m_icon; }
    };

    struct TPoiCategory : public TPoiSubcategory, public virtual CPoiCategory
    {
        zp::vector<TPoiSubcategory> m_subcategories;

        zp::uint32 GetSubcategoriesCount() const override
        {
            return static_cast<zp::uint32>(m_subcategories.size());
        }
        const CPoiSubcategory* GetSubcategory(zp::uint32 index) const override;
    };

    struct TGenericCategory : public TCategory, public virtual CGenericPoiCategory
    {
        TGenericCategory() { m_icon = -1; }
        zp::vector<zp::uint16> m_poiCategoryIds;
        const TData* m_owner = nullptr;

        zp::int32 GetId() const override { return m_id; }
        IconSource GetIcon() const override;
        zp::uint32 GetPoiCategoryIdsCount() const override
        {
            return static_cast<zp::uint32>(m_poiCategoryIds.size());
        }
        zp::uint16 GetPoiCategoryId(zp::uint32 index) const override;
    };

    struct TDecoder;
    struct TTranslationsDecoder;
    // The image source of the map scheme file (source kind 50).
    using TIconBlobDataSource = dbtools::CResourceImageSource;

    zp::vector<TScheme> m_schemes;
    zp::vector<TPoiCategory> m_poiCategories;
    zp::vector<TGenericCategory> m_genericCategories;
    zp::StructInfoDecoder m_translations; // position 0: the file has none
    zp::vector<TTextureInfo> m_textures;  // ascending by name
    zp::shared_ptr<dbtools::CResourceFile> m_file;

    // A new image source of the map scheme file (kind 50) at an absolute position.
    IconSource MakeIconSource(zp::int32 icon) const;
    // Every translated text in the file's order (display names, then per POI category its name
    // and short name and those of its subcategories, then the generic categories').
    zp::uint64 CountTexts() const;
    // Gives the records texts (in that order) under the text lock; a list of another length
    // changes nothing.
    void AssignTexts(zp::vector<zp::StringW>& texts);
};

// The lock under which translated texts of every map scheme are read and replaced.
zp::ThreadSync& MapSchemeTextLock();

} // namespace mapcustomization
