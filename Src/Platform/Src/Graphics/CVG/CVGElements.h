#pragma once

// The vector image elements: one object per operation code, which reads its operands from the
// image stream and draws or changes state through the current cairo manager; and the table
// that creates and caches them. The shapes, paints, transforms and the path live in Elements/;
// codes 7-20 (path commands) have no element of their own.
// Threads: the renderer's (one image at a time, under its lock).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

namespace zp {

class CCairoMgr;
class ICVGImageStream;
class ITransformElement;
class IUrlElement;

class IElement : public zpAlloc
{
public:
    virtual ~IElement() = default;
    // Forgets per-image state before the element is used again.
    virtual void Reset() {}
    // Reads the operands and draws; false when the image is broken (or, for the end-of-image
    // element, at its regular end).
    virtual bool Process(CCairoMgr& manager, ICVGImageStream& stream) = 0;

protected:
    uint16 m_flags = 0;
};

class CNoneElement : public IElement
{
public:
    bool Process(CCairoMgr&, ICVGImageStream&) override { return true; }
};

class CEofElement : public IElement
{
public:
    bool Process(CCairoMgr&, ICVGImageStream&) override { return false; }
};

class ElementsMgr
{
public:
    enum : uint32 { KCodeCount = 32, KEndCode = 31 };

    ElementsMgr() = default;
    ~ElementsMgr() { Clear(); }
    ElementsMgr(const ElementsMgr&) = delete;
    ElementsMgr& operator=(const ElementsMgr&) = delete;

    // Reserves the 32 empty entries; false when that allocation fails.
    bool Init();
    // The element of a code (0..31): the cached one after Reset, else a new one; null for
    // codes without an element, beyond the table or when the allocation fails.
    IElement* GetElement(uint32 code);
    // Destroys every element and frees the table.
    void Clear();
    bool IsReady() const { return m_elements != nullptr; }
    // The transform side of the element of codes 1-6 (made when missing, no Reset); else null.
    ITransformElement* GetTransformElement(uint32 code);
    // The paint side of the element of codes 27-29 (made when missing, no Reset); else null.
    IUrlElement* GetPaintElement(uint32 code);

private:
    IElement* Create(uint32 code);
    IElement* Slot(uint32 code);

    IElement** m_elements = nullptr;
};

} // namespace zp
