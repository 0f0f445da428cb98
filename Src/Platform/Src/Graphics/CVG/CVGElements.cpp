// The element table of the vector image renderer.

#include "Graphics/CVG/CVGElements.h"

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
    case KEndCode:
        return new CEofElement();
    default:
        // Transforms (1-6), shapes (21-26), paints (27-29) and paths (30) are not drawn yet;
        // 7-20 never have an element.
        return nullptr;
    }
}

IElement* ElementsMgr::GetElement(uint32 code)
{
    if (!m_elements || code >= KCodeCount)
        return nullptr;
    IElement*& slot = m_elements[code];
    if (slot) {
        slot->Reset();
        return slot;
    }
    slot = Create(code);
    return slot;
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
