#include "Renderer/ShaderProgram.h"

#include <cstring>

namespace renderer {

CShaderProgram::CShaderProgram(const char* name, IShaderListener* listener) : m_name(name)
{
    if (listener)
        m_listeners.insert(listener);
    m_invalid.name = "invalid";
    m_invalid.semantic = ESS_Unknown;
    m_invalid.location = -1;
}

void CShaderProgram::AddListener(IShaderListener* listener)
{
    if (listener)
        m_listeners.insert(listener);
}

bool CShaderProgram::RemoveListener(IShaderListener* listener)
{
    m_listeners.erase(listener);
    return m_listeners.empty();
}

const TShaderAttribute& CShaderProgram::GetAttribute(uint32 index) const
{
    return index < m_attributeCount ? m_attributes[index] : m_invalid;
}

uint32 CShaderProgram::FindAttribute(const char* name) const
{
    // All eight records, as records beyond the count keep their empty name.
    for (uint32 i = 0; i < KMaxAttributes; ++i)
        if (std::strcmp(m_attributes[i].name, name) == 0)
            return i;
    return KNotFound;
}

void CShaderProgram::SetAttribute(uint32 index, const char* name, uint8 semantic, int32 location)
{
    if (index >= KMaxAttributes)
        return;
    m_attributeNames[index] = name ? name : "";
    m_attributes[index].name = m_attributeNames[index].GetPtr();
    m_attributes[index].semantic = semantic;
    m_attributes[index].location = location;
}

} // namespace renderer
