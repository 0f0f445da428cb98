#pragma once

// Generic shader objects: a vertex and a fragment shader that carry a caller's own GLSL text to
// the renderer's shader manager, which compiles and links it (scene objects, sky and culling
// code, primitive style renderers and palette shaders hand over their text this way).
//
// The source is never null (an empty text without one); generic shaders have no header text and
// no vertex attribute records (the manager reads the attributes from GL after linking).
// Threads: built anywhere, read by the render thread.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringA.h"
#include "Renderer/ShaderProgram.h"

namespace zp {

class CGenericVertexShader : public renderer::IVertexShader, public zpAlloc
{
public:
    CGenericVertexShader() = default;
    // Keeps a copy of the text (null: empty).
    explicit CGenericVertexShader(const char* source);

    int32 GetType() const override { return 0; }
    const char* GetSource() const override;
    const char* GetName() const override { return "generic vertex"; }
    // No header text.
    const char* GetHeader() const { return nullptr; }
    // No attribute records: GetAttributeCount is 0 and every index answers an empty record.
    const renderer::TShaderAttribute& GetAttribute(uint32 index) const override;

private:
    StringA m_source;
};

class CGenericFragmentShader : public renderer::IFragmentShader, public zpAlloc
{
public:
    CGenericFragmentShader() = default;
    explicit CGenericFragmentShader(const char* source);

    int32 GetType() const override { return 1; }
    const char* GetSource() const override;
    const char* GetName() const override { return "generic fragment"; }
    const char* GetHeader() const { return nullptr; }

private:
    StringA m_source;
};

} // namespace zp
