#pragma once

// The basic shader library: eight vertex shaders (position plus every combination of texture
// coordinate, colour and normal) and eight fragment shaders (environment or vertex colour, with
// or without a texture, a texture's alpha only, with or without alpha discard). The renderer
// links a pair into a default program named vertex name + fragment name. The texts are GLSL ES
// 1.00 behind a preamble that turns the precision macros lp/mp/hp into nothing on desktop GL.
//
// Every vertex shader scales the clip-space position by 8: the transform the renderer uploads
// carries a factor 1/8 (fixed-point vertex units), and scaling x, y, z and w alike leaves the
// position after the perspective division unchanged.

#include "Platform/Strings/StringA.h"
#include "Renderer/ShaderProgram.h"

namespace renderer {

// The text in front of every basic shader.
extern const char* const KBasicShaderPreamble;

template <uint32 N> class CBasicVertexShader : public IVertexShader
{
public:
    int32 GetType() const override { return 0; }
    const char* GetSource() const override { return m_source.GetPtr(); }
    const char* GetName() const override { return m_name.GetPtr(); }
    // No bound check: callers stay below N.
    const TShaderAttribute& GetAttribute(uint32 index) const override
    {
        return m_attributes[index];
    }
    uint32 GetAttributeCount() const override { return N; }

protected:
    // mask: the semantic bits of the attributes (position always first), in record order.
    CBasicVertexShader(const char* name, uint32 mask);

    zp::StringA m_source;
    zp::StringA m_name;
    TShaderAttribute m_attributes[N];
};

class CBasicFragmentShader : public IFragmentShader
{
public:
    int32 GetType() const override { return 1; }
    const char* GetSource() const override { return m_source.GetPtr(); }
    const char* GetName() const override { return m_name.GetPtr(); }

protected:
    CBasicFragmentShader(const char* name, const char* body);

    zp::StringA m_source;
    zp::StringA m_name;
};

#define RENDERER_BASIC_VS(cls, n, mask)                                                            \
    class cls : public CBasicVertexShader<n>                                                       \
    {                                                                                              \
    public:                                                                                        \
        cls() : CBasicVertexShader<n>(#cls, mask) {}                                               \
    };
RENDERER_BASIC_VS(CVSBasic_P, 1, 1)
RENDERER_BASIC_VS(CVSBasic_PT, 2, 3)
RENDERER_BASIC_VS(CVSBasic_PC, 2, 5)
RENDERER_BASIC_VS(CVSBasic_PN, 2, 9)
RENDERER_BASIC_VS(CVSBasic_PTC, 3, 7)
RENDERER_BASIC_VS(CVSBasic_PTN, 3, 11)
RENDERER_BASIC_VS(CVSBasic_PCN, 3, 13)
RENDERER_BASIC_VS(CVSBasic_PTCN, 4, 15)
#undef RENDERER_BASIC_VS

#define RENDERER_BASIC_FS(cls)                                                                     \
    class cls : public CBasicFragmentShader                                                        \
    {                                                                                              \
    public:                                                                                        \
        cls();                                                                                     \
    };
RENDERER_BASIC_FS(CFSBasic_EnvColor)
RENDERER_BASIC_FS(CFSBasic_C)
RENDERER_BASIC_FS(CFSBasic_T_EnvColor)
RENDERER_BASIC_FS(CFSBasic_T_EnvColorA)
RENDERER_BASIC_FS(CFSBasic_TC)
RENDERER_BASIC_FS(CFSBasic_TCA)
RENDERER_BASIC_FS(CFSBasic_Ta_EnvColor)
RENDERER_BASIC_FS(CFSBasic_TaC)
#undef RENDERER_BASIC_FS

// One instance of each of the sixteen, indexed as the renderer's tables are.
class CBasicShaderLibrary
{
public:
    static constexpr uint32 KCount = 8;
    // Null for an index of 8 or more.
    const IVertexShader* GetVertexShader(uint32 index) const;
    const IFragmentShader* GetFragmentShader(uint32 index) const;

private:
    CVSBasic_P m_p;
    CVSBasic_PT m_pt;
    CVSBasic_PC m_pc;
    CVSBasic_PN m_pn;
    CVSBasic_PTC m_ptc;
    CVSBasic_PTN m_ptn;
    CVSBasic_PCN m_pcn;
    CVSBasic_PTCN m_ptcn;
    CFSBasic_EnvColor m_envColor;
    CFSBasic_C m_c;
    CFSBasic_T_EnvColor m_tEnvColor;
    CFSBasic_T_EnvColorA m_tEnvColorA;
    CFSBasic_TC m_tc;
    CFSBasic_TCA m_tca;
    CFSBasic_Ta_EnvColor m_taEnvColor;
    CFSBasic_TaC m_taC;
};

// The vertex shader for an attribute mask (1 position, 2 texture coordinate, 4 colour,
// 8 normal): the exact combinations with position give 1-7, every other mask 0.
uint32 GetBasicVertexShaderIndex(uint32 attributeMask);
// Names of the table (index 0-7; null otherwise).
const char* GetBasicVertexShaderName(uint32 index);
const char* GetBasicFragmentShaderName(uint32 index);
// True when name is the vertex shader's name followed by exactly the fragment shader's name.
bool IsBasicProgramName(const char* name, uint32 vertexIndex, uint32 fragmentIndex);
// The fragment shader for a colour mode (0 none, 1 texture, 2 alpha texture), vertex colours
// and alpha discard.
uint32 GetBasicFragmentShaderIndex(uint32 colorMode, bool vertexColors, bool alphaDiscard);

} // namespace renderer
