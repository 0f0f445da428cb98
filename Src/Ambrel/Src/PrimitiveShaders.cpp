#include "PrimitiveShaders.h"

// GLSL 1.00 ES / 1.10 text: every stage starts with the precision header (lp, mp, hp are the
// GL ES qualifiers and empty on desktop GL). Fragment stages that set a default precision use
// highp, the pattern stage mediump.

namespace zp {
namespace primitive_shaders {

#define ZP_PRECISION_HEADER                                                                        \
    "#ifdef GL_ES\n#define lp lowp\n#define mp mediump\n#define hp highp\n#else\n"                 \
    "#define lp\n#define mp\n#define hp\n#endif\n"

#define ZP_VS_ATTRIBUTES                                                                           \
    "attribute hp vec4 a_position;\nattribute mp vec2 a_texCoord;\nattribute mp vec4 a_color;\n"   \
    "uniform hp mat4 u_mvp;\nvarying mp vec2 vvTexCoord;\nvarying mp vec4 vvColor;\n"

#define ZP_FS_HIGHP "#ifdef GL_ES\nprecision highp float;\n#endif\n"

const char* const KVS1 = ZP_PRECISION_HEADER ZP_VS_ATTRIBUTES
    "attribute mp vec2 a_distance;\nattribute float a_blurValue;\n"
    "attribute float a_blurCoordinate;\nvarying float vvBlurValue;\nvarying float vvBlurCoord;\n"
    "void main()\n{\n\tgl_Position = u_mvp * a_position;\n\tvvTexCoord = a_texCoord;\n"
    "\tvvColor = a_color;\n\tvvBlurValue = a_blurValue;\n\tvvBlurCoord = a_blurCoordinate;\n}\n";

const char* const KVS2 = ZP_PRECISION_HEADER ZP_VS_ATTRIBUTES
    "attribute mp vec2 a_distance;\nattribute float a_blurValue;\n"
    "attribute float a_blurCoordinate;\n"
    "void main()\n{\n\tgl_Position = u_mvp * a_position;\n"
    "\tvvTexCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);\n\tvvColor = a_color;\n}\n";

// Fill textures are laid out in clip space, so they repeat with the drawn area.
const char* const KVS3 = ZP_PRECISION_HEADER ZP_VS_ATTRIBUTES
    "attribute mp float a_opacity;\n"
    "void main()\n{\n\tvec4 p = 8.0 * (u_mvp * a_position);\n\tgl_Position = p;\n"
    "\tvvTexCoord = vec2(p.x, -p.y);\n\tvvColor = a_color;\n}\n";

const char* const KVS4 = ZP_PRECISION_HEADER ZP_VS_ATTRIBUTES
    "void main()\n{\n\tgl_Position = u_mvp * a_position;\n\tvvTexCoord = a_texCoord;\n"
    "\tvvColor = a_color;\n}\n";

// A blur value above 0 repeats the pattern inside the first vvBlurValue of the texture height.
const char* const KFS1 = ZP_PRECISION_HEADER ZP_FS_HIGHP
    "uniform sampler2D s_texture;\nvarying mp vec2 vvTexCoord;\nvarying mp vec4 vvColor;\n"
    "varying float vvBlurValue;\nvarying float vvBlurCoord;\n"
    "void main()\n{\n\tif (vvBlurValue > 0.0) {\n"
    "\t\tfloat v = fract(vvTexCoord.y) * vvBlurValue;\n"
    "\t\tgl_FragColor = vvColor * texture2D(s_texture, vec2(vvTexCoord.x, v));\n"
    "\t} else {\n\t\tgl_FragColor = vvColor * texture2D(s_texture, vvTexCoord);\n\t}\n}\n";

// Soft edges: alpha rises from the band's edges (coordinate 0 and 1) to its centre line.
const char* const KFS2 = ZP_PRECISION_HEADER ZP_FS_HIGHP
    "uniform sampler2D s_texture;\nvarying mp vec2 vvTexCoord;\nvarying mp vec4 vvColor;\n"
    "varying float vvBlurValue;\nvarying float vvBlurCoord;\n"
    "void main()\n{\n\tfloat b = 1.0;\n\tif (vvBlurCoord <= 1.0)\n"
    "\t\tb = (1.0 - abs(0.5 - vvBlurCoord) * 2.0) / vvBlurValue;\n\telse\n\t\tb = 0.3;\n"
    "\tvec4 c = vvColor * texture2D(s_texture, vvTexCoord);\n\tc.a *= b;\n"
    "\tgl_FragColor = c;\n}\n";

const char* const KFS3 = ZP_PRECISION_HEADER
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "uniform sampler2D s_texture;\nuniform float u_opacity;\nuniform vec4 u_color;\n"
    "varying mp vec2 vvTexCoord;\nvarying mp vec4 vvColor;\n"
    "void main()\n{\n\tgl_FragColor = vvColor * texture2D(s_texture, vvTexCoord);\n}\n";

const char* const KFS4 = ZP_PRECISION_HEADER ZP_FS_HIGHP
    "varying mp vec4 vvColor;\nvoid main()\n{\n\tgl_FragColor = vvColor;\n}\n";

const char* const KFS5 = ZP_PRECISION_HEADER ZP_FS_HIGHP
    "uniform sampler2D s_texture;\nvarying mp vec2 vvTexCoord;\nvarying mp vec4 vvColor;\n"
    "void main()\n{\n\tvec4 c = texture2D(s_texture, vvTexCoord);\n\tc.a *= vvColor.a;\n"
    "\tgl_FragColor = c;\n}\n";

const char* const KFS6 = ZP_PRECISION_HEADER ZP_FS_HIGHP
    "uniform float u_opacity;\nvarying mp vec4 vvColor;\n"
    "void main()\n{\n\tvec4 c = vvColor;\n\tc.a *= u_opacity;\n\tgl_FragColor = c;\n}\n";

#undef ZP_PRECISION_HEADER
#undef ZP_VS_ATTRIBUTES
#undef ZP_FS_HIGHP

} // namespace primitive_shaders
} // namespace zp
