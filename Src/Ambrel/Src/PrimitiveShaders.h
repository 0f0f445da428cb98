#pragma once

// GLSL sources of the primitive renderers' programs (vertex stages VS1-VS4, fragment stages
// FS1-FS6):
//   "DefaultPolyLineShader" VS1 + FS1, "BlurPolyLineShader" VS1 + FS2,
//   "PatternPolyLineShader" VS2 + FS3, "polygonShader" VS3 + FS4,
//   "texturedPolygonShader" VS3 + FS5, "defaultStylePrimitiveShader" VS4 + FS6 (the defaults).

namespace zp {
namespace primitive_shaders {

extern const char* const KVS1;
extern const char* const KVS2;
extern const char* const KVS3;
extern const char* const KVS4;
extern const char* const KFS1;
extern const char* const KFS2;
extern const char* const KFS3;
extern const char* const KFS4;
extern const char* const KFS5;
extern const char* const KFS6;

} // namespace primitive_shaders
} // namespace zp
