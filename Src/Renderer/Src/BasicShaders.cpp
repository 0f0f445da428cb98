#include "Renderer/BasicShaders.h"

#include <cstring>

namespace renderer {

const char* const KBasicShaderPreamble = "#ifdef GL_ES\n\t#define lp lowp\n\t#define mp mediump\n"
                                         "\t#define hp highp\n#else\n\t#define lp\n\t#define mp\n"
                                         "\t#define hp\n#endif\n";

namespace {

const char* const KVertexNames[] = {"CVSBasic_P",   "CVSBasic_PT",  "CVSBasic_PC",
                                    "CVSBasic_PN",  "CVSBasic_PTC", "CVSBasic_PTN",
                                    "CVSBasic_PCN", "CVSBasic_PTCN"};
const char* const KFragmentNames[] = {"CFSBasic_EnvColor",    "CFSBasic_C",  "CFSBasic_T_EnvColor",
                                      "CFSBasic_T_EnvColorA", "CFSBasic_TC", "CFSBasic_TCA",
                                      "CFSBasic_Ta_EnvColor", "CFSBasic_TaC"};

// The body of the vertex shader with these attributes: declarations in the order attributes,
// uniforms, varyings; statements in the order position, texture coordinate, colour, light.
void BuildVertexBody(zp::StringA& out, uint32 mask)
{
    const bool t = (mask & ESS_TexCoord) != 0;
    const bool c = (mask & ESS_Color) != 0;
    const bool n = (mask & ESS_Normal) != 0;
    out += "attribute hp vec4 avPosition;\n";
    if (t)
        out += "attribute mp vec2 avTexCoord;\n";
    if (c)
        out += "attribute mp vec4 avColor;\n";
    if (n)
        out += "attribute mp vec3 avNormal;\n";
    out += "uniform hp mat4 umTransfMatrix;\n";
    if (n)
        out += "uniform mp vec3 uvLightPosition;\n";
    if (mask == ESS_Position)
        out += "uniform hp float pointsize;\n";
    if (t)
        out += "varying mp vec2 vvTexCoord;\n";
    if (c)
        out += "varying mp vec4 vvColor;\n";
    if (n)
        out += "varying mp float vfLightFactor;\n";
    out += "void main()\n{\n\tgl_Position = umTransfMatrix * avPosition * 8.0;\n";
    if (mask == ESS_Position)
        out += "\tgl_PointSize = pointsize;\n";
    if (t)
        out += mask == (ESS_Position | ESS_TexCoord) ? "\tvvTexCoord = avTexCoord;}\n"
                                                     : "\tvvTexCoord = avTexCoord;\n";
    if (c)
        out += "\tvvColor = avColor;\n";
    if (n) {
        out += "\t// compute light factor which will influence the final pixel color\n"
               "\tmp vec3 vFragLight = normalize( uvLightPosition );\n"
               "\tmp vec3 vFragNormal = normalize( avNormal );\n"
               "\tvfLightFactor = max( 0.0, dot( vFragLight, vFragNormal ) );\n";
    }
    if (mask != (ESS_Position | ESS_TexCoord))
        out += "}\n";
}

} // namespace

template <uint32 N>
CBasicVertexShader<N>::CBasicVertexShader(const char* name, uint32 mask) : m_name(name)
{
    m_source = KBasicShaderPreamble;
    BuildVertexBody(m_source, mask);
    static const struct
    {
        uint8 bit;
        const char* name;
    } KRecords[] = {{ESS_Position, "avPosition"},
                    {ESS_TexCoord, "avTexCoord"},
                    {ESS_Color, "avColor"},
                    {ESS_Normal, "avNormal"}};
    uint32 i = 0;
    for (const auto& r : KRecords) {
        if ((mask & r.bit) && i < N) {
            m_attributes[i].name = r.name;
            m_attributes[i].semantic = r.bit;
            m_attributes[i].location = -1;
            ++i;
        }
    }
}

template class CBasicVertexShader<1>;
template class CBasicVertexShader<2>;
template class CBasicVertexShader<3>;
template class CBasicVertexShader<4>;

CBasicFragmentShader::CBasicFragmentShader(const char* name, const char* body) : m_name(name)
{
    m_source = KBasicShaderPreamble;
    m_source += body;
}

#define RENDERER_TEX_ENV_DECL                                                                      \
    "uniform sampler2D usTexSampler;\nuniform mp vec4 uvEnvColor;\nvarying mp vec2 vvTexCoord;\n"
#define RENDERER_TEX_COLOR_DECL                                                                    \
    "uniform sampler2D usTexSampler;\nvarying mp vec4 vvColor;\nvarying mp vec2 vvTexCoord;\n"

CFSBasic_EnvColor::CFSBasic_EnvColor()
    : CBasicFragmentShader("CFSBasic_EnvColor", "uniform mp vec4 uvEnvColor;\n"
                                                "void main()\n{\n"
                                                "\tgl_FragColor = uvEnvColor;\n}\n")
{
}

CFSBasic_C::CFSBasic_C()
    : CBasicFragmentShader("CFSBasic_C", "varying mp vec4 vvColor;\n"
                                         "void main()\n{\n"
                                         "\tgl_FragColor = vvColor;\n}\n")
{
}

CFSBasic_T_EnvColor::CFSBasic_T_EnvColor()
    : CBasicFragmentShader(
          "CFSBasic_T_EnvColor", RENDERER_TEX_ENV_DECL
          "void main()\n{\n"
          "\tgl_FragColor = uvEnvColor * texture2D( usTexSampler, vvTexCoord );\n}\n")
{
}

CFSBasic_T_EnvColorA::CFSBasic_T_EnvColorA()
    : CBasicFragmentShader("CFSBasic_T_EnvColorA", RENDERER_TEX_ENV_DECL
                           "void main()\n{\n"
                           "\tmp vec4 vTex = texture2D( usTexSampler, vvTexCoord );\n"
                           "\tif( vTex.w != 1.0) discard;\n"
                           "\tgl_FragColor = uvEnvColor * vTex;\n}\n")
{
}

CFSBasic_TC::CFSBasic_TC()
    : CBasicFragmentShader("CFSBasic_TC", RENDERER_TEX_COLOR_DECL
                           "void main()\n{\n"
                           "\tgl_FragColor = vvColor * texture2D( usTexSampler, vvTexCoord );\n}\n")
{
}

CFSBasic_TCA::CFSBasic_TCA()
    : CBasicFragmentShader("CFSBasic_TCA", RENDERER_TEX_COLOR_DECL
                           "void main()\n{\n"
                           "\tmp vec4 vTex = texture2D( usTexSampler, vvTexCoord );\n"
                           "\tif( vTex.w != 1.0) discard;\n"
                           "\tgl_FragColor = vvColor * vTex;\n}\n")
{
}

CFSBasic_Ta_EnvColor::CFSBasic_Ta_EnvColor()
    : CBasicFragmentShader(
          "CFSBasic_Ta_EnvColor", RENDERER_TEX_ENV_DECL
          "void main()\n{\n"
          "\tgl_FragColor.xyz = uvEnvColor.xyz;\n"
          "\tgl_FragColor.w = uvEnvColor.w * texture2D( usTexSampler, vvTexCoord ).a;\n}\n")
{
}

CFSBasic_TaC::CFSBasic_TaC()
    : CBasicFragmentShader(
          "CFSBasic_TaC", RENDERER_TEX_COLOR_DECL
          "void main()\n{\n"
          "\tgl_FragColor.xyz = vvColor.xyz;\n"
          "\tgl_FragColor.w = vvColor.w * texture2D( usTexSampler, vvTexCoord ).a;\n}\n")
{
}

#undef RENDERER_TEX_ENV_DECL
#undef RENDERER_TEX_COLOR_DECL

const IVertexShader* CBasicShaderLibrary::GetVertexShader(uint32 index) const
{
    const IVertexShader* const shaders[KCount] = {&m_p,   &m_pt,  &m_pc,  &m_pn,
                                                  &m_ptc, &m_ptn, &m_pcn, &m_ptcn};
    return index < KCount ? shaders[index] : nullptr;
}

const IFragmentShader* CBasicShaderLibrary::GetFragmentShader(uint32 index) const
{
    const IFragmentShader* const shaders[KCount] = {
        &m_envColor, &m_c, &m_tEnvColor, &m_tEnvColorA, &m_tc, &m_tca, &m_taEnvColor, &m_taC};
    return index < KCount ? shaders[index] : nullptr;
}

uint32 GetBasicVertexShaderIndex(uint32 attributeMask)
{
    switch (attributeMask) {
    case 3:
        return 1;
    case 5:
        return 2;
    case 9:
        return 3;
    case 7:
        return 4;
    case 11:
        return 5;
    case 13:
        return 6;
    case 15:
        return 7;
    default:
        return 0;
    }
}

const char* GetBasicVertexShaderName(uint32 index)
{
    return index < CBasicShaderLibrary::KCount ? KVertexNames[index] : nullptr;
}

const char* GetBasicFragmentShaderName(uint32 index)
{
    return index < CBasicShaderLibrary::KCount ? KFragmentNames[index] : nullptr;
}

bool IsBasicProgramName(const char* name, uint32 vertexIndex, uint32 fragmentIndex)
{
    const char* vertex = GetBasicVertexShaderName(vertexIndex);
    const char* fragment = GetBasicFragmentShaderName(fragmentIndex);
    if (!name || !vertex || !fragment)
        return false;
    const size_t length = std::strlen(vertex);
    return std::strncmp(name, vertex, length) == 0 && std::strcmp(name + length, fragment) == 0;
}

uint32 GetBasicFragmentShaderIndex(uint32 colorMode, bool vertexColors, bool alphaDiscard)
{
    if (colorMode == 1)
        return vertexColors ? (alphaDiscard ? 5 : 4) : (alphaDiscard ? 3 : 2);
    if (colorMode == 2)
        return vertexColors ? 7 : 6;
    return vertexColors ? 1 : 0;
}

} // namespace renderer
