#pragma once

// icon::Service: the engine's store of icon images over icon::DB. It looks icons up by uid,
// renders them into the caller's bitmaps through a 32-entry cache of rendered bitmaps (for
// targets under 4096 pixels), remembers the natural size of every icon it was asked about, adds
// images (BMP, JPEG, PNG, GIF, TGA) with a uid derived from their CRC-32 and removes added ones.
// While it exists it is the process-wide icon service (IService) of the icon objects; it is the
// SDK's public icon database (tev::IIconDatabase).
//
// Render-cache key: uid << 32 | ((width << 15 | height) << 2) | pixel code (0 24-bit, 1 32-bit,
// + 2 for the other channel order).
//
// Codes: as icon::DB, and -12 index out of range.
// Threads: no lock of its own; the callers serialise access (the QML layer's manager lock).

#include "Engine/Icon/IconBase.h"
#include "Engine/Icon/IconDB.h"

#include "tev/IIconDatabase.h"

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/STL/stl_map.h"

namespace icon {

class Service : public IService, public tev::IIconDatabase, public zp::zpAlloc
{
public:
    // Builds an icon object for a uid (probe: only whether the uid is known, answering a
    // non-null marker without an object). The SDK's factory also knows the map scheme's and
    // the country data's icons; without one, kinds 0 and 5 stored in the files are known.
    using TFactory = tev::IIcon* (*)(Service& service, zp::int32 uid, bool probe);

    explicit Service(TFactory factory = nullptr);
    // Clears the process-wide pointer; closes the files.
    ~Service() override;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    DB& GetDB() { return m_db; }
    void SetCacheBypass(bool bypass) { m_bypassCache = bypass; }
    zp::uint32 GetCachedRenderCount() const { return m_cache ? m_cache->GetKeyCount() : 0; }

    // --- the public slots ---
    zp::int32 GetIcon(tev::IIcon*& out, zp::int32 uid) override;
    zp::int32 GetIconByIndex(tev::IIcon*& out, zp::int32 index) override;
    zp::int32 GetIconCount() override;
    // Adds every record of another icon file to the read-write file: the number of new icons,
    // or the open or add code that stopped it.
    zp::int32 ImportIcons(const zp::wchar16* path);
    zp::int32 ImportIcons(const tev::IString& path) override;
    // Public image formats: 0 BMP, 1 JPEG, 2 GIF, 3 PNG, 4 TGA, 6 detected from the bytes. The
    // out icon is set whenever a uid came back (also with -5).
    zp::int32 AddIcon(tev::IIcon*& out, const void* data, zp::uint32 size, zp::int32 format);
    // The same with the buffer's bytes.
    zp::int32 AddIcon(tev::IIcon*& out, const tev::IDataBuffer& data, zp::int32 format) override;
    // Kind 5 only (else -11).
    zp::int32 RemoveIcon(zp::int32 uid) override;

    // A stored uid for the icon: the icon's own when the factory knows it; a stream icon's image
    // added to the read-write file (its new or existing uid); else -1.
    zp::int32 StoreIcon(const tev::IIcon& icon);

    // --- for the icon objects and the navigation images ---
    zp::int32 RenderIcon(zp::int32 uid, tev::IBitmap& target) override;
    bool GetIconSize(zp::int32 uid, tev::TIconSize& size) override;
    zp::int32 GetIconSize(zp::int32 uid, zp::int32& width, zp::int32& height);
    zp::int32 RenderIconToOffscreen(zp::Offscreen& target, zp::int32 uid);

private:
    using TRenderCache = zp::data_cache<zp::Offscreen, zp::uint64>;
    struct TSize
    {
        zp::int32 width;
        zp::int32 height;
    };
    // Renders through the cache entry of key (or straight when key is 0): 0 or a code.
    zp::int32 RenderCached(zp::Offscreen& target, zp::int32 uid, zp::uint64 key);

    DB m_db;
    TFactory m_factory;
    zp::map<zp::int32, TSize> m_sizes;
    TRenderCache* m_cache = nullptr;
    bool m_bypassCache = false;
};

} // namespace icon
