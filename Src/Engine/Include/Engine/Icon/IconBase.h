#pragma once

// The bases of the engine's icon objects (namespace icon) and what they share:
// - IIconBase: typed views (each answers the object itself when it is of that class, else null);
// - IAspectRatioIcon: the aspect ratio, computed once from the natural size;
// - IService: what icons of the icon database render and size themselves through; the icon
//   database registers itself as the process-wide one (none until it exists);
// - TRenderTarget: a public render target's pixels lent to an Offscreen for one drawing.
//
// Codes: -4 unsupported or blob render failure, -11 empty container, -14 allocation failure,
// -15 bad target size, undecodable image or missing service, -21 failed drawing.
//
// Threads: icons are shared between the main thread and the render paths; their reference counts
// change atomically, rendering is not locked.

#include "tev/IIcon.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/Offscreen.h"

class CLaneIcon;
class CTurnAGIcon;
class CSignpostIcon;

namespace icon {

class StreamIconImpl;
class IconImpl;
class CIconContainer;
class CProtofileIcon;

constexpr int32_t KIconUnsupported = -4;
constexpr int32_t KIconNotFound = -11;
constexpr int32_t KIconNoMemory = -14;
constexpr int32_t KIconBadTarget = -15;
constexpr int32_t KIconDrawFailed = -21;

class IIconBase : public tev::IIcon, public zp::zpAlloc
{
public:
    virtual StreamIconImpl* AsStreamIcon() { return nullptr; }
    virtual IconImpl* AsIconImpl() { return nullptr; }
    virtual CIconContainer* AsContainer() { return nullptr; }
    virtual CLaneIcon* AsLaneIcon() { return nullptr; }
    virtual CTurnAGIcon* AsTurnIcon() { return nullptr; }
    virtual CSignpostIcon* AsSignpostIcon() { return nullptr; }
    virtual CProtofileIcon* AsProtofileIcon() { return nullptr; }

protected:
    IIconBase() = default;
    IIconBase(const IIconBase&) : tev::IIcon(), zp::zpAlloc() {}
};

class IAspectRatioIcon : public IIconBase
{
public:
    // Computed once: an invalid icon answers {1, 1} without keeping it; both sides 0 give {1, 1};
    // a wider icon {w / h, 1}, else {1, h / w}.
    void GetAspectRatioF(float& x, float& y) const;
    // The same, each side truncated to an integer.
    tev::TIconSize GetAspectRatio() const override;

protected:
    IAspectRatioIcon() = default;
    IAspectRatioIcon(const IAspectRatioIcon& other)
        : IIconBase(other), m_aspectX(other.m_aspectX), m_aspectY(other.m_aspectY)
    {
    }
    // Takes over another icon's aspect ratio (its integer form when it is no aspect-ratio icon).
    void CopyAspectRatio(const tev::IIcon& other);

    mutable float m_aspectX = 0.0f;
    mutable float m_aspectY = 0.0f;
};

// The icon database as the icons of kind 0 and 5 see it.
class IService
{
public:
    virtual ~IService() = default;
    virtual int32_t RenderIcon(int32_t uid, tev::IBitmap& target) = 0;
    virtual bool GetIconSize(int32_t uid, tev::TIconSize& size) = 0;

    // The process-wide service, null while there is none. Set by the icon database on the main
    // thread; read by any thread that renders.
    static IService* Get();
    static void Set(IService* service);
};

// A public bitmap's pixels as an Offscreen: formats 1 and 2 are 24-bit, 3 and 6 32-bit, 5
// 16-bit; 2 and 6 have the other channel order. The Offscreen never owns the pixels; the
// destructor gives them back and ends the drawing on the bitmap.
class TRenderTarget
{
public:
    explicit TRenderTarget(tev::IBitmap& target);
    ~TRenderTarget();
    TRenderTarget(const TRenderTarget&) = delete;
    TRenderTarget& operator=(const TRenderTarget&) = delete;

    // False for a pixel format without a known depth or a bitmap without pixels.
    bool IsValid() const { return m_valid; }
    zp::Offscreen& Get() { return m_offscreen; }

private:
    tev::IBitmap& m_target;
    zp::Offscreen m_offscreen;
    bool m_valid = false;
};

// Logs "Invalid bmp size" for a target below 1 x 1 pixel and answers false.
bool CheckTargetSize(tev::IBitmap& target, const char* method);

} // namespace icon
