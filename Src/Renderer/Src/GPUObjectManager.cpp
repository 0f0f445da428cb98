#include "Renderer/GPUObjectManager.h"

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/Log.h"
#include "Renderer/Renderer.h"

namespace renderer {

namespace {
const char* const KFn = "renderer::CGPUObjectManager";

// Decoded images are asked for in GL's channel order: bytes R,G,B(,A) for 24 and 32 bits, and
// for 16 bits the order whose red sits in bits 11-15 (GL_UNSIGNED_SHORT_5_6_5).
zp::uint16 DecodeOrder(zp::int32 depth)
{
    return depth == 16 ? zp::clrTypeBGR : zp::clrTypeRGB;
}
} // namespace

// --- Face sources -----------------------------------------------------------------------------

class CGPUObjectManager::IFaceSource
{
public:
    // Uploads face (or layer) `face`, filled from source entry `index`.
    virtual bool Fill(CGPUObjectManager& mgr, const TTextureParams& params, int32 face,
                      int32 index) = 0;

protected:
    ~IFaceSource() = default;
};

class CGPUObjectManager::CPixelSource final : public IFaceSource
{
public:
    explicit CPixelSource(const void* const* pixels) : m_pixels(pixels) {}
    bool Fill(CGPUObjectManager& mgr, const TTextureParams& params, int32 face,
              int32 index) override
    {
        if (!mgr.m_owner->UploadTextureImage(params, face, m_pixels[index]))
            return false;
        mgr.m_creationBytes +=
            int64((GetColorFormatBits(params.colorFormat) * uint64(uint32(params.width)) + 31) /
                  32) *
            4 * params.height;
        return true;
    }

private:
    const void* const* m_pixels;
};

class CGPUObjectManager::COffscreenSource final : public IFaceSource
{
public:
    explicit COffscreenSource(zp::Offscreen* const* images) : m_images(images) {}
    bool Fill(CGPUObjectManager& mgr, const TTextureParams& params, int32 face,
              int32 index) override
    {
        return m_images[index] && mgr.UploadOffscreen(params, face, *m_images[index]);
    }

private:
    zp::Offscreen* const* m_images;
};

class CGPUObjectManager::CStreamSource final : public IFaceSource
{
public:
    CStreamSource(zp::Stream* stream, int32 decoder, int32 depth)
        : m_stream(stream), m_decoder(decoder), m_depth(depth)
    {
    }
    bool Fill(CGPUObjectManager& mgr, const TTextureParams& params, int32 face, int32) override
    {
        zp::Offscreen image;
        bool ok = false;
        if (m_decoder == 0)
            ok = image.LoadImage(*m_stream, true, m_depth, DecodeOrder(m_depth), 4);
        else if (m_decoder == 1)
            ok = image.LoadJPEG(*m_stream, true, m_depth, DecodeOrder(m_depth), 4);
        return ok && mgr.UploadOffscreen(params, face, image);
    }

private:
    zp::Stream* m_stream;
    int32 m_decoder;
    int32 m_depth;
};

class CGPUObjectManager::CFileSource final : public IFaceSource
{
public:
    CFileSource(const zp::StringW* paths, int32 kind, int32 depth)
        : m_paths(paths), m_kind(kind), m_depth(depth)
    {
    }
    bool Fill(CGPUObjectManager& mgr, const TTextureParams& params, int32 face,
              int32 index) override
    {
        const zp::wchar16* path = m_paths[index].GetPtr();
        zp::Offscreen image;
        bool ok = false;
        if (m_kind == 0) {
            zp::BinFile file;
            ok =
                file.Open(path, 2) && image.LoadImage(file, true, m_depth, DecodeOrder(m_depth), 4);
        } else if (m_kind >= 1 && m_kind <= 3) {
            ok = zp::ImageCodec::LoadFile(path, image, true, m_depth, DecodeOrder(m_depth), 4);
        } else if (m_kind == 4) {
            ok = zp::LoadTGA(path, image, true, m_depth, DecodeOrder(m_depth), 4);
        }
        return ok && mgr.UploadOffscreen(params, face, image);
    }

private:
    const zp::StringW* m_paths;
    int32 m_kind;
    int32 m_depth;
};

// --- Manager ----------------------------------------------------------------------------------

CGPUObjectManager::CGPUObjectManager(CRenderer* owner) : m_owner(owner) {}

CGPUObjectManager::~CGPUObjectManager() = default;

bool CGPUObjectManager::UploadOffscreen(const TTextureParams& params, int32 face,
                                        const zp::Offscreen& image)
{
    TTextureParams p = params;
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    switch (image.GetColorDepth()) {
    case 16:
        p.colorFormat = EClr_RGB16_5_6_5;
        break;
    case 24:
        p.colorFormat = EClr_RGB24_8_8_8;
        break;
    case 32:
        p.colorFormat = EClr_RGBA32_8_8_8_8;
        break;
    default:
        // No GL format matches the buffer of other depths: uploading it as 32-bit RGBA would
        // read past its end.
        ZP_LOG(zp::Log::Warning, "<%s> CGPUObjectManager - offscreen depth %d not supported", KFn,
               image.GetColorDepth());
        return false;
    }
    // The upload reads rows at the offscreen's own alignment (0: rows without padding).
    p.rowAlignment = image.GetAlign() != 0 ? image.GetAlign() : 1;
    const uint8* pixels = image.GetImage();
    if (!m_owner->UploadTextureImage(p, face, pixels))
        return false;
    m_creationBytes +=
        int64((GetColorFormatBits(p.colorFormat) * uint64(uint32(p.width)) + 31) / 32) * 4 *
        p.height;
    return true;
}

uint32 CGPUObjectManager::CreateTexture(const TTextureParams& params, IFaceSource& source,
                                        bool ascendingFaces)
{
    if (!m_owner || m_units.empty() || m_currentUnit < 0 ||
        m_currentUnit >= int32(m_units.size()) || params.kind < 0 || params.kind >= KTexKinds)
        return KNone;
    if (m_currentUnit != m_lastActiveUnit) {
        m_owner->ActivateTextureUnit(m_currentUnit);
        m_lastActiveUnit = m_currentUnit;
    }
    const uint32 name = m_owner->CreateTextureObject(params);
    TUnitRow& row = m_units[uint64(m_currentUnit)];
    row.requested[params.kind] = name;
    row.bound[params.kind] = name;
    if (name == KNone)
        return KNone;

    m_creationBytes = 0;
    bool ok = true;
    switch (params.kind) {
    case KTex2D:
        ok = source.Fill(*this, params, 0, 0);
        break;
    case KTex3D:
        ok = false;
        break; // only two-dimensional faces can be filled
    case KTexCube:
        if (ascendingFaces) {
            for (int32 f = 0; f < 6 && ok; ++f)
                ok = source.Fill(*this, params, f, f);
        } else {
            for (int32 f = 5; f >= 0 && ok; --f)
                ok = source.Fill(*this, params, f, f);
        }
        break;
    case KTex2DArray:
        for (int32 layer = 0; layer < params.depth && ok; ++layer)
            ok = source.Fill(*this, params, layer, layer);
        break;
    }
    if (!ok) {
        m_owner->DeleteTextureObject(name);
        row.requested[params.kind] = KNone;
        return KNone;
    }
    TObjectRecord record;
    record.type = KTypeTexture;
    record.name = name;
    record.size = m_creationBytes;
    record.kind = params.kind;
    return AddObjectToMap(m_textures, record) ? name : KNone;
}

uint32 CGPUObjectManager::CreateTextureFromPixels(const TTextureParams& params,
                                                  const void* const* pixels)
{
    if (!pixels)
        return KNone;
    CPixelSource source(pixels);
    return CreateTexture(params, source, false);
}

uint32 CGPUObjectManager::CreateTextureFromOffscreens(const TTextureParams& params,
                                                      zp::Offscreen* const* offscreens)
{
    if (!offscreens)
        return KNone;
    COffscreenSource source(offscreens);
    return CreateTexture(params, source, false);
}

uint32 CGPUObjectManager::CreateTextureFromStream(const TTextureParams& params, zp::Stream* stream,
                                                  int32 decoder, int32 bitsPerPixel)
{
    if (!stream || (decoder != 0 && decoder != 1))
        return KNone;
    CStreamSource source(stream, decoder, bitsPerPixel == 8 ? 24 : bitsPerPixel);
    return CreateTexture(params, source, true);
}

uint32 CGPUObjectManager::CreateTextureFromFiles(const TTextureParams& params,
                                                 const zp::StringW* paths, int32 fileKind,
                                                 int32 bitsPerPixel)
{
    if (!paths || fileKind < 0 || fileKind > 4)
        return KNone;
    CFileSource source(paths, fileKind, bitsPerPixel == 8 ? 24 : bitsPerPixel);
    return CreateTexture(params, source, false);
}

uint32 CGPUObjectManager::CreateBuffer(int32 kind, const void* data, uint32 size)
{
    if (!m_owner)
        return KNone;
    const uint32 name = m_owner->CreateBufferObject(kind == 1, data, size);
    if (name == KNone)
        return KNone;
    TObjectRecord record;
    record.type = KTypeBuffer;
    record.name = name;
    record.size = size;
    record.kind = kind;
    return AddObjectToMap(m_buffers, record) ? name : KNone;
}

uint32 CGPUObjectManager::CreateFramebuffer(uint32 colorTexture, uint32 depthRenderbuffer,
                                            uint32 stencilRenderbuffer)
{
    if (!m_owner)
        return KNone;
    TFramebufferAttachments attachments;
    attachments.colorTexture = colorTexture;
    attachments.depthRenderbuffer = depthRenderbuffer;
    attachments.stencilRenderbuffer = stencilRenderbuffer;
    const uint32 name = m_owner->LoadFramebuffer(attachments);
    if (name == KNone)
        return KNone;
    TObjectRecord record;
    record.type = KTypeFramebuffer;
    record.name = name;
    return AddObjectToMap(m_framebuffers, record) ? name : KNone;
}

void CGPUObjectManager::UpdateBuffer(uint32 name, const void* data, uint32 offset, uint32 size)
{
    auto it = m_buffers.objects.find(name);
    if (it == m_buffers.objects.end()) {
        ZP_LOG(zp::Log::Error, "<%s> CGPUObjectManager::UpdateBuffer failed to find %i buffer!",
               "renderer::CGPUObjectManager::UpdateBuffer", int32(name));
        return;
    }
    const TObjectRecord& record = it->second;
    if (int64(offset) >= record.size)
        return;
    const int64 room = record.size - offset;
    const uint32 count = int64(size) < room ? size : uint32(room);
    m_owner->UpdateBufferObject(name, record.kind == 1, data, offset, count);
}

bool CGPUObjectManager::AddObjectToMap(TRegistry& registry, const TObjectRecord& record)
{
    if (registry.objects.find(record.name) != registry.objects.end()) {
        // GL handed out a name that is still registered: the book cannot hold both, so the new
        // object is deleted at once and charged nothing.
        ZP_LOG(zp::Log::Warning,
               "<%s> CGPUObjectManager::AddObjectToMap - id %u already inserted, real id %u, "
               "object type %u",
               "renderer::CGPUObjectManager::AddObjectToMap", record.name, record.name,
               record.type);
        if (record.type == KTypeTexture)
            m_owner->DeleteTextureObject(record.name);
        else if (record.type == KTypeBuffer)
            m_owner->DeleteBufferObject(record.name);
        else
            m_owner->DeleteFramebufferObject(record.name);
        return false;
    }
    if (!registry.objects.insert(record.name, record).second)
        return false;
    registry.bytes += record.size;
    const int64 sum = m_textures.bytes + m_buffers.bytes + m_framebuffers.bytes;
    if (sum > m_peak)
        m_peak = sum;
    return true;
}

bool CGPUObjectManager::AddObjectToDeletionList(TRegistry& registry, uint32 name)
{
    auto it = registry.objects.find(name);
    if (it == registry.objects.end()) {
        ZP_LOG(zp::Log::Warning,
               "<%s> CGPUObjectManager::AddObjectToDeletionList - id %u not found",
               "renderer::CGPUObjectManager::AddObjectToDeletionList", name);
        return false;
    }
    if (!registry.queue.push_back(it->second))
        return false;
    registry.objects.erase(it);
    return true;
}

void CGPUObjectManager::DeleteQueue(TRegistry& registry, uint32 type)
{
    for (uint64 i = 0; i < registry.queue.size(); ++i) {
        const TObjectRecord& record = registry.queue[i];
        if (type == KTypeTexture)
            m_owner->DeleteTextureObject(record.name);
        else if (type == KTypeBuffer)
            m_owner->DeleteBufferObject(record.name);
        else
            m_owner->DeleteFramebufferObject(record.name);
        registry.bytes -= record.size;
    }
    registry.queue.clear();
}

void CGPUObjectManager::DeleteObjectsInDeletionLists()
{
    DeleteQueue(m_textures, KTypeTexture);
    DeleteQueue(m_buffers, KTypeBuffer);
    DeleteQueue(m_framebuffers, KTypeFramebuffer);
}

void CGPUObjectManager::MoveAllObjectsToDeletionLists(bool deleteRenderbuffers)
{
    for (TRegistry* registry : {&m_textures, &m_buffers, &m_framebuffers}) {
        for (auto it = registry->objects.begin(); it != registry->objects.end(); ++it)
            registry->queue.push_back(it->second);
        registry->objects.clear();
    }
    if (m_owner)
        m_owner->ReleaseRenderbuffers(deleteRenderbuffers);
}

void CGPUObjectManager::DropDeletionLists()
{
    for (TRegistry* registry : {&m_textures, &m_buffers, &m_framebuffers}) {
        for (uint64 i = 0; i < registry->queue.size(); ++i)
            registry->bytes -= registry->queue[i].size;
        registry->queue.clear();
    }
}

void CGPUObjectManager::ResetBindingsAndNotify()
{
    zp::vector<IRenderingListener*> listeners;
    {
        zp::ScopedLock lock(&m_sync);
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            listeners.push_back(*it);
    }
    for (uint64 i = 0; i < listeners.size(); ++i)
        listeners[i]->OnResourcesReleased();
    const int32 n = BoundUnitCount();
    for (int32 u = 0; u < n; ++u)
        for (int32 k = 0; k < KTexKinds; ++k) {
            m_units[uint64(u)].requested[k] = KNone;
            m_units[uint64(u)].bound[k] = KNone;
        }
    m_activeVertexBuffer = KNone;
    m_activeIndexBuffer = KNone;
    m_activeFramebuffer = KNone;
}

// --- Texture binding --------------------------------------------------------------------------

int32 CGPUObjectManager::BoundUnitCount() const
{
    const int32 count = int32(m_units.size());
    return m_highestUnit + 1 < count ? m_highestUnit + 1 : count;
}

void CGPUObjectManager::SetActiveTexture(uint32 name)
{
    if (name == KNone || m_currentUnit < 0 || m_currentUnit >= int32(m_units.size()))
        return;
    TUnitRow& row = m_units[uint64(m_currentUnit)];
    if (row.requested[m_lastKind] == name)
        return;
    auto it = m_textures.objects.find(name);
    if (it == m_textures.objects.end()) {
        ZP_LOG(zp::Log::Error,
               "<%s> CGPUObjectManager::SetActiveTexture failed to find %i texture!",
               "renderer::CGPUObjectManager::SetActiveTexture", int32(name));
        return;
    }
    row.requested[it->second.kind] = name;
    m_lastKind = it->second.kind;
}

void CGPUObjectManager::ClearActiveTexture(int32 kind)
{
    if (kind < 0 || kind >= KTexKinds || m_currentUnit < 0 ||
        m_currentUnit >= int32(m_units.size()))
        return;
    m_units[uint64(m_currentUnit)].requested[kind] = KNone;
}

uint32 CGPUObjectManager::GetActiveTexture(int32 kind) const
{
    if (kind < 0 || kind >= KTexKinds || m_currentUnit < 0 ||
        m_currentUnit >= int32(m_units.size()))
        return KNone;
    return m_units[uint64(m_currentUnit)].requested[kind];
}

void CGPUObjectManager::SetActiveTextureUnit(int32 unit)
{
    m_currentUnit = unit;
    if (unit > m_highestUnit)
        m_highestUnit = unit;
}

void CGPUObjectManager::SetTextureUnitCount(int32 count)
{
    if (count <= 0) {
        m_units.clear();
        return;
    }
    const uint64 old = m_units.size();
    TUnitRow empty;
    for (int32 k = 0; k < KTexKinds; ++k) {
        empty.requested[k] = KNone;
        empty.bound[k] = KNone;
    }
    if (uint64(count) < old) {
        m_units.erase(m_units.begin() + count, m_units.end());
        return;
    }
    for (uint64 i = old; i < uint64(count); ++i)
        m_units.push_back(empty);
}

void CGPUObjectManager::ApplyTextureBinding(int32 unit, int32 kind)
{
    if (unit < 0 || unit >= int32(m_units.size()) || kind < 0 || kind >= KTexKinds)
        return;
    if (unit != m_lastActiveUnit) {
        m_owner->ActivateTextureUnit(unit);
        m_lastActiveUnit = unit;
    }
    TUnitRow& row = m_units[uint64(unit)];
    if (row.requested[kind] != row.bound[kind]) {
        m_owner->BindTextureObject(kind, row.requested[kind]);
        row.bound[kind] = row.requested[kind];
    }
}

bool CGPUObjectManager::ApplyTextureBindings(bool force)
{
    const int32 n = BoundUnitCount();
    bool any = false;
    for (int32 u = n - 1; u >= 0; --u) {
        TUnitRow& row = m_units[uint64(u)];
        if (force) {
            m_owner->ActivateTextureUnit(u);
            m_currentUnit = u;
            m_lastActiveUnit = u;
        }
        for (int32 k = KTexKinds - 1; k >= 0; --k) {
            if (!force && row.requested[k] == row.bound[k])
                continue;
            if (!force && u != m_lastActiveUnit) {
                m_owner->ActivateTextureUnit(u);
                m_lastActiveUnit = u;
            }
            m_owner->BindTextureObject(k, row.requested[k]);
            row.bound[k] = row.requested[k];
            any = true;
        }
    }
    return force || any;
}

bool CGPUObjectManager::AreTextureBindingsApplied() const
{
    const int32 n = BoundUnitCount();
    for (int32 u = 0; u < n; ++u)
        for (int32 k = 0; k < KTexKinds; ++k)
            if (m_units[uint64(u)].requested[k] != m_units[uint64(u)].bound[k])
                return false;
    return true;
}

// --- Buffer and framebuffer binding -----------------------------------------------------------

void CGPUObjectManager::SetActiveVertexBuffer(uint32 name)
{
    if (name == m_activeVertexBuffer)
        return;
    auto it = m_buffers.objects.find(name);
    if (it == m_buffers.objects.end() || it->second.kind != 0) {
        ZP_LOG(zp::Log::Error,
               "<%s> CGPUObjectManager::SetActiveVertexBuffer failed to find %i vertex buffer!",
               "renderer::CGPUObjectManager::SetActiveVertexBuffer", int32(name));
        return;
    }
    m_owner->BindBufferObject(false, name);
    m_activeVertexBuffer = name;
}

void CGPUObjectManager::ResetActiveVertexBuffer()
{
    m_activeVertexBuffer = KNone;
    m_owner->BindBufferObject(false, 0);
}

void CGPUObjectManager::SetActiveIndexBuffer(uint32 name)
{
    if (name == m_activeIndexBuffer)
        return;
    auto it = m_buffers.objects.find(name);
    if (it == m_buffers.objects.end() || it->second.kind != 1) {
        ZP_LOG(zp::Log::Error,
               "<%s> CGPUObjectManager::SetActiveIndexBuffer failed to find %i index buffer!",
               "renderer::CGPUObjectManager::SetActiveIndexBuffer", int32(name));
        return;
    }
    m_owner->BindBufferObject(true, name);
    m_activeIndexBuffer = name;
}

void CGPUObjectManager::ResetActiveIndexBuffer()
{
    m_activeIndexBuffer = KNone;
    m_owner->BindBufferObject(true, 0);
}

void CGPUObjectManager::SetActiveFramebuffer(uint32 name)
{
    if (name == m_activeFramebuffer)
        return;
    if (name != KNone && m_framebuffers.objects.find(name) == m_framebuffers.objects.end()) {
        ZP_LOG(zp::Log::Error,
               "<%s> CGPUObjectManager::SetActiveFramebuffer failed to find %i framebuffer!",
               "renderer::CGPUObjectManager::SetActiveFramebuffer", int32(name));
        return;
    }
    m_owner->BindFramebuffer(name);
    m_activeFramebuffer = name;
}

void CGPUObjectManager::ResetActiveFramebuffer()
{
    if (m_activeFramebuffer == KNone)
        return;
    m_activeFramebuffer = KNone;
    m_owner->BindFramebuffer(KNone);
}

// --- Memory and listeners ---------------------------------------------------------------------

uint64 CGPUObjectManager::GetUsedMemory() const
{
    return uint64(m_textures.bytes + m_buffers.bytes + m_framebuffers.bytes);
}

void CGPUObjectManager::PrintPeakMemoryUse() const
{
    ZP_LOG(zp::Log::Info,
           "<%s> GPU memory peak: %lld bytes (textures: %lld bytes) (buffers: %lld bytes)",
           "renderer::CGPUObjectManager::PrintPeakMemoryUse", static_cast<long long>(m_peak),
           static_cast<long long>(m_textures.bytes), static_cast<long long>(m_buffers.bytes));
}

void CGPUObjectManager::AddObserver(IRenderingListener* listener)
{
    zp::ScopedLock lock(&m_sync);
    m_listeners.insert(listener);
}

void CGPUObjectManager::RemoveObserver(IRenderingListener* listener)
{
    zp::ScopedLock lock(&m_sync);
    auto it = m_listeners.find(listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

const CGPUObjectManager::TObjectRecord* CGPUObjectManager::Find(const TRegistry& registry,
                                                                uint32 name)
{
    auto it = registry.objects.find(name);
    return it == registry.objects.end() ? nullptr : &it->second;
}

} // namespace renderer
