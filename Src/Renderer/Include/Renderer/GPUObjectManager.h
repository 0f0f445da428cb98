#pragma once

// CGPUObjectManager: the book of every texture, buffer and framebuffer the renderer creates,
// keyed by GL name. Binds lazily (texture binds are recorded and sent only where requested and
// bound differ; buffer and framebuffer binds skip the active name), defers deletion to the next
// frame start or release, counts the bytes of textures and buffers and their peak, and keeps the
// set of rendering listeners.
//
// Threads: render thread, except AddObserver/RemoveObserver (any thread, under m_sync).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Utils/ThreadSync.h"
#include "Renderer/IRenderer.h"

namespace renderer {

class CRenderer;

class CGPUObjectManager : public zp::zpAlloc
{
public:
    enum : uint32 { KTypeTexture = 0, KTypeBuffer = 1, KTypeFramebuffer = 2 };

    struct TObjectRecord
    {
        uint32 type = 0;
        uint32 name = KNone;
        int64 size = 0; // bytes; framebuffers 0
        int32 kind = 0; // texture kind, or 0 vertex / 1 index buffer
    };

    explicit CGPUObjectManager(CRenderer* owner);
    ~CGPUObjectManager();
    CGPUObjectManager(const CGPUObjectManager&) = delete;
    CGPUObjectManager& operator=(const CGPUObjectManager&) = delete;

    // --- Textures: the new GL name, or KNone ---
    uint32 CreateTextureFromPixels(const TTextureParams& params, const void* const* pixels);
    uint32 CreateTextureFromOffscreens(const TTextureParams& params,
                                       zp::Offscreen* const* offscreens);
    // decoder 0: the general stream decoder, 1: JPEG.
    uint32 CreateTextureFromStream(const TTextureParams& params, zp::Stream* stream, int32 decoder,
                                   int32 bitsPerPixel);
    // fileKind 0: general decoder over a BinFile, 1-3: the image library, 4: TGA.
    uint32 CreateTextureFromFiles(const TTextureParams& params, const zp::StringW* paths,
                                  int32 fileKind, int32 bitsPerPixel);
    bool DeleteTexture(uint32 name) { return AddObjectToDeletionList(m_textures, name); }

    // --- Buffers and framebuffers ---
    uint32 CreateBuffer(int32 kind, const void* data, uint32 size);
    void UpdateBuffer(uint32 name, const void* data, uint32 offset, uint32 size);
    bool DeleteBuffer(uint32 name) { return AddObjectToDeletionList(m_buffers, name); }
    uint32 CreateFramebuffer(uint32 colorTexture, uint32 depthRenderbuffer,
                             uint32 stencilRenderbuffer);
    bool DeleteFramebuffer(uint32 name) { return AddObjectToDeletionList(m_framebuffers, name); }

    // --- Texture binding (lazy) ---
    void SetActiveTexture(uint32 name);
    void ClearActiveTexture(int32 kind);
    uint32 GetActiveTexture(int32 kind) const;
    void SetActiveTextureUnit(int32 unit);
    void SetTextureUnitCount(int32 count);
    int32 GetActiveTextureUnit() const { return m_currentUnit; }
    void ApplyTextureBinding(int32 unit, int32 kind);
    bool ApplyTextureBindings(bool force);
    bool AreTextureBindingsApplied() const;

    // --- Buffer and framebuffer binding (eager, redundant binds skipped) ---
    void SetActiveVertexBuffer(uint32 name);
    void ResetActiveVertexBuffer();
    uint32 GetActiveVertexBuffer() const { return m_activeVertexBuffer; }
    void SetActiveIndexBuffer(uint32 name);
    void ResetActiveIndexBuffer();
    uint32 GetActiveIndexBuffer() const { return m_activeIndexBuffer; }
    void SetActiveFramebuffer(uint32 name);
    void ResetActiveFramebuffer();
    uint32 GetActiveFramebuffer() const { return m_activeFramebuffer; }

    // --- Deletion and reset ---
    void DeleteObjectsInDeletionLists();
    void MoveAllObjectsToDeletionLists(bool deleteRenderbuffers);
    void DropDeletionLists();
    // Listeners are called outside the critical section, on a copy of the set, so that they may
    // register or unregister from inside OnResourcesReleased.
    void ResetBindingsAndNotify();

    // --- Memory and listeners ---
    uint64 GetUsedMemory() const;
    uint64 GetPeakMemory() const { return uint64(m_peak); }
    uint64 GetTextureMemory() const { return uint64(m_textures.bytes); }
    uint64 GetBufferMemory() const { return uint64(m_buffers.bytes); }
    void PrintPeakMemoryUse() const;
    void AddObserver(IRenderingListener* listener);
    void RemoveObserver(IRenderingListener* listener);

    // For checks: the record of a registered name (null when absent).
    const TObjectRecord* FindTexture(uint32 name) const { return Find(m_textures, name); }
    const TObjectRecord* FindBuffer(uint32 name) const { return Find(m_buffers, name); }
    const TObjectRecord* FindFramebuffer(uint32 name) const { return Find(m_framebuffers, name); }

private:
    struct TRegistry
    {
        zp::map<uint32, TObjectRecord> objects;
        zp::vector<TObjectRecord> queue; // deletion requested, not yet deleted in GL
        int64 bytes = 0;
    };
    struct TUnitRow
    {
        uint32 requested[KTexKinds];
        uint32 bound[KTexKinds];
    };
    // The source of one face or layer: answers whether the upload succeeded.
    class IFaceSource;
    class CPixelSource;
    class COffscreenSource;
    class CStreamSource;
    class CFileSource;

    uint32 CreateTexture(const TTextureParams& params, IFaceSource& source, bool ascendingFaces);
    bool UploadOffscreen(const TTextureParams& params, int32 face, const zp::Offscreen& image);
    bool AddObjectToMap(TRegistry& registry, const TObjectRecord& record);
    bool AddObjectToDeletionList(TRegistry& registry, uint32 name);
    void DeleteQueue(TRegistry& registry, uint32 type);
    static const TObjectRecord* Find(const TRegistry& registry, uint32 name);
    int32 BoundUnitCount() const;

    CRenderer* m_owner;
    TRegistry m_textures;
    TRegistry m_buffers;
    TRegistry m_framebuffers;
    int64 m_peak = 0;
    int64 m_creationBytes = 0;
    zp::vector<TUnitRow> m_units;
    int32 m_currentUnit = -1;
    int32 m_lastActiveUnit = -1;
    int32 m_highestUnit = 0;
    int32 m_lastKind = 0;
    uint32 m_activeVertexBuffer = KNone;
    uint32 m_activeIndexBuffer = KNone;
    uint32 m_activeFramebuffer = KNone;
    zp::set<IRenderingListener*> m_listeners;
    mutable zp::ThreadSync m_sync;
};

} // namespace renderer
