// The element table of the vector image renderer.

#include "Graphics/CVG/CVGElements.h"

#include "Graphics/CVG/Elements/GraphicsElements.h"
#include "Graphics/CVG/Elements/PaintElements.h"
#include "Graphics/CVG/Elements/PathElement.h"
#include "Graphics/CVG/Elements/TransformElements.h"

namespace zp {

bool ElementsMgr::Init()
{
    if (m_elements)
        return true;
    m_elements = static_cast<IElement**>(CoreCalloc(KCodeCount, sizeof(IElement*)));
    if (!m_elements) {
        return false;
    }
    return true;
}

IElement* ElementsMgr::Create(uint32 code)
{
    switch (code) {
    case 0:
        return new CNoneElement();
    case 1:
        return new CMatrixElement();
    case 2:
        return new CScaleElement();
    case 3:
        return new CTranslateElement();
    case 4:
        return new CRotateElement();
    case 5:
        return new CSchewXElement();
    case 6:
        return new CSchewYElement();
    case 21:
        return new CRectElement(this);
    case 22:
        return new CCircleElement(this);
    case 23:
        return new CEllipseElement(this);
    case 24:
        return new CLineElement(this);
    case 25:
        return new CPolygonElement(this);
    case 26:
        return new CPolyLineElement(this);
    case 27:
        return new CLinearGradientElement(this);
    case 28:
        return new CRadialGradientElement(this);
    case 29:
        return new CSolidColorElement();
    case 30:
        return new CPathElement(this);
    case KEndCode:
        return new CEofElement();
    default:
        // Path command codes (7-20) are read by the path element, never on their own.
        return nullptr;
    }
}

IElement* ElementsMgr::Slot(uint32 code)
{
    if (!m_elements || code >= KCodeCount)
        return nullptr;
    IElement*& slot = m_elements[code];
    if (!slot)
        slot = Create(code);
    return slot;
}

IElement* ElementsMgr::GetElement(uint32 code)
{
    if (!m_elements || code >= KCodeCount)
        return nullptr;
    if (IElement* existing = m_elements[code]) {
        existing->Reset();
        return existing;
    }
    return Slot(code);
}

ITransformElement* ElementsMgr::GetTransformElement(uint32 code)
{
    if (code < 1 || code > 6)
        return nullptr;
    return dynamic_cast<ITransformElement*>(Slot(code));
}

IUrlElement* ElementsMgr::GetPaintElement(uint32 code)
{
    if (code < 27 || code > 29)
        return nullptr;
    return dynamic_cast<IUrlElement*>(Slot(code));
}

void ElementsMgr::Clear()
{
    if (!m_elements)
        return;
    for (uint32 i = 0; i < KCodeCount; ++i)
        delete m_elements[i];
    CoreFree(m_elements);
    m_elements = nullptr;
}

} // namespace zp
