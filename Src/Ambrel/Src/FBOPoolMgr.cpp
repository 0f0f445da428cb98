// The framebuffer pool of one renderer: lending, giving back, trimming and set-up.

#include "Ambrel/FBOPoolMgr.h"

#include "Platform/Utils/System.h"

namespace zp {

namespace {

constexpr uint32 KNoneId = 0xFFFFFFFFu;

// log2 of a power of two by its de Bruijn product (other values land on some table entry: only
// powers of two are meant).
uint32 Log2OfPowerOfTwo(uint32 v)
{
    static const uint8 KTable[32] = {0,  1,  28, 2,  29, 14, 24, 3, 30, 22, 20, 15, 25, 17, 4,  8,
                                     31, 27, 13, 23, 21, 19, 16, 7, 26, 12, 18, 6,  11, 5,  10, 9};
    if (v == 0)
        return 0;
    return KTable[uint32(v * 0x077CB531u) >> 27];
}

uint32 FormatCode(uint32 format)
{
    switch (format) {
    case renderer::EClr_R32F:
        return 64;
    case renderer::EClr_RGB16_5_6_5:
        return 48;
    case renderer::EClr_RGB24_8_8_8:
        return 32;
    case renderer::EClr_RGBA16_5_5_5_1:
        return 16;
    default:
        return 0;
    }
}

// Grows a list's room as the set-up asks: max(minimum, capacity + min(capacity, 1000)).
template <class T> void ReserveAtLeast(vector<T>& list, uint64 minimum)
{
    const uint64 cap = list.capacity();
    if (cap >= minimum)
        return;
    const uint64 grown = cap + (cap < 1000 ? cap : 1000);
    list.reserve(grown > minimum ? grown : minimum);
}

// Counts of idle entries by kind during a trim (lists hold a few kinds).
struct TKindCount
{
    uint16 key;
    int32 count;
};

int32 CountIdle(vector<TKindCount>& counts, uint16 key)
{
    for (uint64 i = 0; i < counts.size(); ++i)
        if (counts[i].key == key)
            return ++counts[i].count;
    counts.push_back(TKindCount{key, 1});
    return 1;
}

} // namespace

NCFBOPoolMgr::NCFBOPoolMgr(ITimerClock* clock) : m_clock(clock ? clock : ITimerClock::System()) {}

NCFBOPoolMgr::~NCFBOPoolMgr()
{
    ReleaseAll();
}

uint16 NCFBOPoolMgr::KindKey(int32 width, int32 height, uint32 format, uint32 type)
{
    const uint32 w = Log2OfPowerOfTwo(uint32(width)) & 15u;
    const uint32 h = Log2OfPowerOfTwo(uint32(height)) & 15u;
    return uint16((w << 12) | (h << 8) | FormatCode(format) | (type & 15u));
}

int64 NCFBOPoolMgr::NowMs() const
{
    return ITimerClock::TicksToMs(m_clock->GetCounter(), m_clock->GetFrequency());
}

bool NCFBOPoolMgr::Init()
{
    if (m_pRenderer && !m_registered) {
        m_pRenderer->RegisterObserver(this);
        m_registered = true;
    }
    ReserveAtLeast(m_textures, 50);
    ReserveAtLeast(m_framebuffers, 100);
    return true;
}

void NCFBOPoolMgr::ReleaseAll()
{
    if (m_pRenderer && m_registered) {
        m_pRenderer->UnregisterObserver(this);
        m_registered = false;
    }
    for (uint64 i = 0; i < m_textures.size(); ++i) {
        DeleteTextureId(m_textures[i].textureId);
        m_textures[i].textureId = -1;
    }
    for (uint64 i = 0; i < m_framebuffers.size(); ++i) {
        TFramebufferEntry& e = m_framebuffers[i];
        if (!IsValidId(e.framebufferId))
            continue;
        DeleteFramebufferId(e.framebufferId);
        e.framebufferId = -1;
        DeleteTextureId(e.textureId);
        e.textureId = -1;
    }
    m_textures.clear();
    m_framebuffers.clear();
}

void NCFBOPoolMgr::ContextReset()
{
    m_textures.clear();
    m_framebuffers.clear();
}

// ---- renderer calls ----

int32 NCFBOPoolMgr::CreateTextureObject(int32 width, int32 height, uint32 format)
{
    if (!m_pRenderer)
        return -1;
    renderer::TTextureParams params;
    params.width = width;
    params.height = height;
    params.colorFormat = format;
    const void* faces[1] = {nullptr}; // storage only, no pixels
    return int32(m_pRenderer->CreateTextureFromPixels(params, faces));
}

int32 NCFBOPoolMgr::CreateFramebufferObject(int32 textureId)
{
    const int32 id = int32(m_pRenderer->CreateFramebuffer(uint32(textureId), KNoneId, KNoneId));
    // Making the framebuffer binds it in GL behind the renderer's cached binding: bind what the
    // renderer believes is active again, and leave depth and stencil test off.
    m_pRenderer->BindFramebuffer(m_pRenderer->GetActiveFramebuffer());
    m_pRenderer->Disable(renderer::EPF_DepthTest | renderer::EPF_StencilTest);
    return id;
}

void NCFBOPoolMgr::DeleteTextureId(int32 id)
{
    if (m_pRenderer && IsValidId(id))
        m_pRenderer->DeleteTexture(uint32(id));
}

void NCFBOPoolMgr::DeleteFramebufferId(int32 id)
{
    if (m_pRenderer && IsValidId(id))
        m_pRenderer->DeleteFramebuffer(uint32(id));
}

// ---- lending ----

NCFBOPoolMgr::TTextureEntry NCFBOPoolMgr::AcquireTexture(int32 width, int32 height, uint32 format,
                                                         uint32 type)
{
    const uint16 key = KindKey(width, height, format, type);
    for (uint64 i = 0; i < m_textures.size(); ++i)
        if (m_textures[i].key == key && !m_textures[i].locked) {
            m_textures[i].locked = 1;
            return m_textures[i];
        }
    TTextureEntry entry;
    entry.textureId = CreateTextureObject(width, height, format);
    entry.key = key;
    entry.locked = 1;
    m_textures.push_back(entry);
    return entry;
}

void NCFBOPoolMgr::ReleaseTexture(int32 textureId)
{
    if (textureId == -1)
        return;
    for (uint64 i = 0; i < m_textures.size(); ++i) {
        TTextureEntry& listItem = m_textures[i];
        if (listItem.textureId != textureId)
            continue;
        System::Assert(listItem.locked != 0, "(*listItem).bLocked", "NCFBOPoolMgr::ReleaseTexture",
                       __FILE__, __LINE__);
        DeleteTextureId(listItem.textureId);
        m_textures.erase(&listItem);
        return;
    }
}

NCFBOPoolMgr::TFramebufferEntry NCFBOPoolMgr::AcquireFramebuffer(int32 width, int32 height,
                                                                 uint32 format, uint32 type)
{
    const uint16 key = KindKey(width, height, format, type);
    for (uint64 i = 0; i < m_framebuffers.size(); ++i)
        if (m_framebuffers[i].key == key && !m_framebuffers[i].locked) {
            m_framebuffers[i].locked = 1;
            return m_framebuffers[i];
        }
    TFramebufferEntry entry;
    entry.key = key;
    entry.locked = 1;
    if (m_pRenderer) {
        const uint32 bound = m_pRenderer->GetActiveTexture(renderer::KTex2D);
        entry.textureId = CreateTextureObject(width, height, format);
        if (bound == KNoneId)
            m_pRenderer->ClearActiveTexture(renderer::KTex2D);
        else
            m_pRenderer->SetActiveTexture(bound);
        if (entry.textureId != -1) {
            entry.framebufferId = CreateFramebufferObject(entry.textureId);
            if (entry.framebufferId == -1) {
                // No framebuffer: the texture could never be given back through the pair, so
                // it goes now and the caller gets -1 for both.
                DeleteTextureId(entry.textureId);
                entry.textureId = -1;
            }
        }
    }
    m_framebuffers.push_back(entry);
    return entry;
}

void NCFBOPoolMgr::ReleaseFramebuffer(int32 textureId, int32 framebufferId)
{
    if (textureId == -1 && framebufferId == -1)
        return;
    for (uint64 i = 0; i < m_framebuffers.size(); ++i) {
        TFramebufferEntry& e = m_framebuffers[i];
        if (e.textureId != textureId || e.framebufferId != framebufferId)
            continue;
        if (!IsValidId(e.framebufferId))
            return;
        DeleteFramebufferId(e.framebufferId);
        DeleteTextureId(e.textureId);
        m_framebuffers.erase(&e);
        return;
    }
}

void NCFBOPoolMgr::Trim()
{
    const int64 now = NowMs();
    if (now - m_lastTrimTime < KTrimIntervalMs)
        return;
    m_lastTrimTime = now;

    // The kept entries go to fresh lists first; only when both could be made are the surplus
    // objects deleted, so a failed allocation leaves the pool exactly as it was.
    vector<TFramebufferEntry> framebuffers;
    vector<TTextureEntry> textures;
    vector<TKindCount> counts;
    if (!framebuffers.reserve(m_framebuffers.size()) || !textures.reserve(m_textures.size()) ||
        !counts.reserve(m_framebuffers.size() + m_textures.size()))
        return;
    for (uint64 i = 0; i < m_framebuffers.size(); ++i) {
        const TFramebufferEntry& e = m_framebuffers[i];
        if (e.locked || CountIdle(counts, e.key) <= KIdleFramebuffers)
            framebuffers.push_back(e);
    }
    counts.clear();
    for (uint64 i = 0; i < m_textures.size(); ++i) {
        const TTextureEntry& e = m_textures[i];
        if (e.locked || CountIdle(counts, e.key) <= KIdleTextures)
            textures.push_back(e);
    }

    counts.clear();
    for (uint64 i = 0; i < m_framebuffers.size(); ++i) {
        const TFramebufferEntry& e = m_framebuffers[i];
        if (!e.locked && CountIdle(counts, e.key) > KIdleFramebuffers) {
            DeleteFramebufferId(e.framebufferId);
            DeleteTextureId(e.textureId);
        }
    }
    counts.clear();
    for (uint64 i = 0; i < m_textures.size(); ++i) {
        const TTextureEntry& e = m_textures[i];
        if (!e.locked && CountIdle(counts, e.key) > KIdleTextures)
            DeleteTextureId(e.textureId);
    }
    m_framebuffers = static_cast<vector<TFramebufferEntry>&&>(framebuffers);
    m_textures = static_cast<vector<TTextureEntry>&&>(textures);
}

// ---- entries kept by their users ----

bool NCFBOPoolMgr::RecreateTexture(TTextureEntry& entry, int32 width, int32 height, uint32 format,
                                   uint32 type)
{
    DeleteTextureId(entry.textureId);
    entry.textureId = CreateTextureObject(width, height, format);
    entry.key = KindKey(width, height, format, type);
    return entry.textureId != -1;
}

void NCFBOPoolMgr::DeleteTexture(TTextureEntry& entry)
{
    DeleteTextureId(entry.textureId);
    entry.textureId = -1;
}

bool NCFBOPoolMgr::RecreateFramebuffer(TFramebufferEntry& entry, int32 width, int32 height,
                                       uint32 format, uint32 type)
{
    if (IsValidId(entry.framebufferId)) {
        DeleteFramebufferId(entry.framebufferId);
        entry.framebufferId = -1;
        DeleteTextureId(entry.textureId);
        entry.textureId = -1;
    }
    if (!m_pRenderer)
        return false;
    if (entry.textureId == -1) {
        const uint32 bound = m_pRenderer->GetActiveTexture(renderer::KTex2D);
        entry.textureId = CreateTextureObject(width, height, format);
        if (bound == KNoneId)
            m_pRenderer->ClearActiveTexture(renderer::KTex2D);
        else
            m_pRenderer->SetActiveTexture(bound);
    }
    if (entry.textureId != -1)
        entry.framebufferId = CreateFramebufferObject(entry.textureId);
    entry.key = KindKey(width, height, format, type);
    return entry.textureId != -1 && entry.framebufferId != -1;
}

void NCFBOPoolMgr::DeleteFramebuffer(TFramebufferEntry& entry)
{
    DeleteFramebufferId(entry.framebufferId);
    entry.framebufferId = -1;
    DeleteTextureId(entry.textureId);
    entry.textureId = -1;
}

} // namespace zp
