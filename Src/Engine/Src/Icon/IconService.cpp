// The icon service: look-ups, the render cache, sizes, adds and removals.

#include "Engine/Icon/IconService.h"

#include "Engine/ApiImpl/IconImpl.h"
#include "Engine/Icon/IconUidUtils.h"
#include "Engine/Icon/StreamIconImpl.h"

#include "tev/IDataBuffer.h"

#include <cstring>

using namespace zp;

namespace icon {

namespace {

constexpr int32 kRenderCacheEntries = 32;
constexpr int32 kMaxCachedPixels = 4096;

// 0 for 24-bit, 1 for 32-bit pixels, + 2 for the RGB channel order; -1 not cacheable.
int32 PixelCode(int32 depth, uint16 colorType)
{
    const int32 base = depth == 24 ? 0 : (depth == 32 ? 1 : -1);
    return base < 0 ? -1 : base + (colorType == clrTypeRGB ? 2 : 0);
}

uint64 CacheKey(int32 uid, int32 w, int32 h, int32 code)
{
    return (uint64(uint32(uid)) << 32) |
           (uint64((uint32(w) << 15) | uint32(h)) << 2) | uint64(code);
}

void CopyPixels(Offscreen& target, const Offscreen& source)
{
    const uint32 rowBytes = uint32(target.GetWidth()) * uint32(target.GetColorDepth()) / 8;
    for (int32 y = 0; y < target.GetHeight(); ++y)
        std::memcpy(target.GetImage() + size_t(y) * target.GetRowBytes(),
                    source.GetImage() + size_t(y) * source.GetRowBytes(), rowBytes);
}

tev::IIcon* DefaultFactory(Service& service, int32 uid, bool probe)
{
    if (service.GetDB().Contains(uid) != 0)
        return nullptr;
    static IconImpl known(0);
    return probe ? &known : new IconImpl(uint32(uid));
}

} // namespace

Service::Service(TFactory factory) : m_factory(factory ? factory : DefaultFactory)
{
    m_cache = new TRenderCache(kRenderCacheEntries, true, 0.8f);
    if (m_cache && !m_cache->IsValid()) {
        delete m_cache;
        m_cache = nullptr;
    }
    IService::Set(this);
}

Service::~Service()
{
    if (IService::Get() == this)
        IService::Set(nullptr);
    delete m_cache;
}

int32 Service::GetIcon(tev::IIcon*& out, int32 uid)
{
    out = nullptr;
    if (uid == 2147483647) {
        out = new IconImpl(uint32(uid));
        return out ? 0 : KIconNoMemory;
    }
    out = m_factory(*this, uid, false);
    return out ? 0 : KIconNotFound;
}

int32 Service::GetIconByIndex(tev::IIcon*& out, int32 index)
{
    out = nullptr;
    if (index < 0 || index >= GetIconCount())
        return -12;
    const int32 uid = m_db.GetUidAt(uint32(index));
    if (uid == -1)
        return -12;
    out = new IconImpl(uint32(uid));
    return out ? 0 : KIconNoMemory;
}

int32 Service::GetIconCount() { return int32(m_db.Count()); }

int32 Service::ImportIcons(const wchar16* path)
{
    DB other;
    int32 code = other.Open(path, true);
    if (code != 0)
        return code;
    int32 added = 0;
    const uint32 count = other.Count();
    for (uint32 i = 0; i < count; ++i) {
        BinMem bytes;
        int32 type = -1;
        if (!other.GetImageAt(i, bytes, type) || type == -1 || bytes.GetSize() == 0)
            continue;
        int32 newUid = 0;
        code = m_db.Add(bytes, type, newUid);
        if (newUid == 0)
            return code;
        if (code == 0)
            ++added;
    }
    return added;
}

int32 Service::ImportIcons(const tev::IString& path)
{
    const wchar16* text = path.c_str();
    return ImportIcons(text ? text : u"");
}

int32 Service::AddIcon(tev::IIcon*& out, const tev::IDataBuffer& data, int32 format)
{
    return AddIcon(out, data.GetConstData(), data.GetSize(), format);
}

int32 Service::AddIcon(tev::IIcon*& out, const void* data, uint32 size, int32 format)
{
    out = nullptr;
    BinMem stream(data, size, false);
    int32 type = -1;
    switch (format) {
    case 0: type = DB::KTypeBMP; break;
    case 1: type = DB::KTypeJPEG; break;
    case 2: type = DB::KTypeGIF; break;
    case 3: type = DB::KTypePNG; break;
    case 4: type = DB::KTypeTGA; break;
    case 6: {
        const int32 detected = Offscreen::DetectImageType(stream);
        type = detected >= 1 && detected <= 5 ? detected - 1 : -1;
        break;
    }
    default: break;
    }
    if (type < 0)
        return KIconBadTarget;
    int32 uid = 0;
    const int32 code = m_db.Add(stream, type, uid);
    if (uid != 0)
        out = new IconImpl(uint32(uid));
    return code;
}

int32 Service::RemoveIcon(int32 uid)
{
    if (IconUidUtils::GetKind(uid) != 5)
        return KIconNotFound;
    m_sizes.erase(uid);
    return m_db.Remove(uid);
}

int32 Service::StoreIcon(const tev::IIcon& icon)
{
    const int32 uid = icon.GetUid();
    if (!m_factory || uid == -1)
        return -1;
    if (m_factory(*this, uid, true))
        return uid;
    const auto* stream = dynamic_cast<const StreamIconImpl*>(&icon);
    if (IconUidUtils::GetKind(uid) != 9 || !stream || !stream->GetBytes())
        return -1;
    BinMem& bytes = *stream->GetBytes();
    bytes.SeekStart();
    int32 stored = 0;
    m_db.Add(bytes, stream->GetType(), stored);
    bytes.SeekStart();
    return stored != 0 ? stored : -1;
}

int32 Service::GetIconSize(int32 uid, int32& width, int32& height)
{
    auto it = m_sizes.find(uid);
    if (it != m_sizes.end()) {
        width = it->second.width;
        height = it->second.height;
        return 0;
    }
    const int32 code = m_db.GetSize(uid, width, height);
    if (code == 0)
        m_sizes.insert(uid, TSize{width, height});
    return code;
}

bool Service::GetIconSize(int32 uid, tev::TIconSize& size)
{
    int32 w = 0, h = 0;
    if (GetIconSize(uid, w, h) != 0)
        return false;
    size = tev::TIconSize{w, h};
    return true;
}

int32 Service::RenderCached(Offscreen& target, int32 uid, uint64 key)
{
    if (key == 0 || !m_cache)
        return m_db.Render(target, uid);
    TRenderCache::_chunk_data* entry = nullptr;
    if (m_cache->get(key, true, entry)) {
        CopyPixels(target, entry->value);
        return 0;
    }
    if (!entry)
        return m_db.Render(target, uid);
    Offscreen& bitmap = entry->value;
    if (!bitmap.AllocImage(target.GetWidth(), target.GetHeight(), target.GetColorDepth(),
                           target.GetColorType(), 4)) {
        m_cache->remove(entry);
        return KIconNoMemory;
    }
    const int32 code = m_db.Render(bitmap, uid);
    if (code != 0) {
        m_cache->remove(entry); // rendered again next time
        return code;
    }
    CopyPixels(target, bitmap);
    return 0;
}

int32 Service::RenderIcon(int32 uid, tev::IBitmap& target)
{
    const uint32 kind = IconUidUtils::GetKind(uid);
    if (kind != 0 && kind != 5)
        return KIconUnsupported;
    TRenderTarget wrapped(target);
    if (!wrapped.IsValid())
        return KIconBadTarget;
    Offscreen& out = wrapped.Get();
    const int32 w = out.GetWidth(), h = out.GetHeight();
    const int32 code = PixelCode(out.GetColorDepth(), out.GetColorType());
    uint64 key = 0;
    if (!m_bypassCache && code >= 0 && w <= 32767 && h <= 32767 && w * h < kMaxCachedPixels)
        key = CacheKey(uid, w, h, code);
    if (key != 0)
        return RenderCached(out, uid, key);
    Offscreen temporary;
    if (!temporary.AllocImage(w, h, out.GetColorDepth(), out.GetColorType(), 4))
        return KIconNoMemory;
    const int32 result = m_db.Render(temporary, uid);
    if (result == 0)
        CopyPixels(out, temporary);
    return result;
}

int32 Service::RenderIconToOffscreen(Offscreen& target, int32 uid)
{
    const uint32 kind = IconUidUtils::GetKind(uid);
    if (kind != 0 && kind != 5)
        return KIconUnsupported;
    const int32 w = target.GetWidth(), h = target.GetHeight();
    const int32 code = PixelCode(target.GetColorDepth(), target.GetColorType());
    uint64 key = 0;
    if (!m_bypassCache && code >= 0 && w <= 32767 && h <= 32767)
        key = CacheKey(uid, w, h, code);
    return RenderCached(target, uid, key);
}

} // namespace icon
