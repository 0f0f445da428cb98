#pragma once

// tev::IIcon: an icon or image of the public interface (shareable kind), identified by a 32-bit
// uid. Three rendering operations stand next to each other; the interface itself implements the
// first two, which ignore everything after the target and render exactly as the plain Render
// does, so an icon class that does not override them renders the same pixels with the same code
// through all three. The icon classes themselves (database icons, image blobs, containers,
// navigation images) belong to the map resources and the route presentation.
//
// Threads: the thread that draws; the reference count is atomic.

#include "tev/IBitmap.h"
#include "tev/Shared.h"

namespace tev {

// Parameter records of the icon kinds that render with parameters (lane, turn and signpost
// images); the defaults never read them.
struct IconRenderParams;
struct IconColorParams;

struct TIconSize
{
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class IIcon : public IShared
{
public:
    // Kind of the icon object; 0 unless a class says otherwise.
    virtual int32_t GetIconKind() const { return 0; }
    // -1: no image.
    virtual int32_t GetUid() const = 0;
    // Copies another icon's content into this one.
    virtual void Assign(const IIcon& other) = 0;
    // The first two renderings: by default the plain Render with the target alone.
    virtual int32_t Render(IBitmap& target, const IconRenderParams* parameters, uint32_t value)
    {
        return Render(target);
    }
    virtual int32_t Render(IBitmap& target, const IconColorParams* parameters, uint32_t value)
    {
        return Render(target);
    }
    // Renders the icon into the whole target.
    virtual int32_t Render(IBitmap& target) = 0;
    // The natural size.
    virtual TIconSize GetSize() const = 0;
    virtual TIconSize GetAspectRatio() const { return TIconSize{1, 1}; }
    virtual bool IsValid() const { return GetUid() != -1; }
    // A new object with the same content and one reference for the caller.
    virtual IIcon* Clone() const = 0;
    virtual bool IsEqual(const IIcon& other) const { return GetUid() == other.GetUid(); }
};

} // namespace tev
