#include "Ambrel/Labels/GenericShaders.h"

namespace zp {

namespace {

const char* NeverNull(const char* p)
{
    return p ? p : "";
}

} // namespace

CGenericVertexShader::CGenericVertexShader(const char* source) : m_source(NeverNull(source)) {}

const char* CGenericVertexShader::GetSource() const
{
    return NeverNull(m_source.GetPtr());
}

const renderer::TShaderAttribute& CGenericVertexShader::GetAttribute(uint32) const
{
    static const renderer::TShaderAttribute KNoAttribute;
    return KNoAttribute;
}

CGenericFragmentShader::CGenericFragmentShader(const char* source) : m_source(NeverNull(source))
{
}

const char* CGenericFragmentShader::GetSource() const
{
    return NeverNull(m_source.GetPtr());
}

} // namespace zp
