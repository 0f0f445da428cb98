#include "Ambrel/PrimitiveBuffer.h"

#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <cstring>

namespace zp {

namespace {

float ColorAsFloat(uint32 color)
{
    float f;
    std::memcpy(&f, &color, sizeof f);
    return f;
}

} // namespace

// ---- TPrimitiveDesc ----

void TPrimitiveDesc::SetTextureCoords(const CMapTexture* mapTexture)
{
    if (!mapTexture)
        return;
    const float widths[2] = {width2, width1};
    for (int32 pass = 0; pass < 2; ++pass) {
        float top, centre, left, right;
        mapTexture->GetCapCoords(2.0f * widths[pass], &top, &centre, &left, &right, 0.5f);
        float* t = texCoords + 8 * pass;
        const float pairs[8] = {left, centre, right, centre, left, top, right, top};
        std::memcpy(t, pairs, sizeof pairs);
    }
}

// ---- PrimitiveBuffer ----

bool PrimitiveBuffer::UploadSet(renderer::IRenderer* renderer, int32 set, vector<float>& vertices,
                                vector<uint16>& indices)
{
    if (!m_initialised || vertices.empty() || indices.empty())
        return false;
    const uint32 vb =
        renderer->CreateVertexBuffer(vertices.data(), uint32(vertices.size() * sizeof(float)));
    const uint32 ib =
        renderer->CreateIndexBuffer(indices.data(), uint32(indices.size() * sizeof(uint16)));
    if (vb == renderer::KNone || ib == renderer::KNone) {
        if (vb != renderer::KNone)
            renderer->DeleteBuffer(vb);
        if (ib != renderer::KNone)
            renderer->DeleteBuffer(ib);
        return false;
    }
    m_vertexBuffer[set] = vb;
    m_indexBuffer[set] = ib;
    m_uploadedIndices[set] = uint32(indices.size());
    if (!m_storage) {
        vertices.release();
        indices.release();
    }
    return true;
}

void PrimitiveBuffer::ReleaseSet(renderer::IRenderer* renderer, int32 set, bool bDelete)
{
    if (bDelete && renderer) {
        if (m_vertexBuffer[set] != renderer::KNone)
            renderer->DeleteBuffer(m_vertexBuffer[set]);
        if (m_indexBuffer[set] != renderer::KNone)
            renderer->DeleteBuffer(m_indexBuffer[set]);
    }
    m_vertexBuffer[set] = renderer::KNone;
    m_indexBuffer[set] = renderer::KNone;
    m_uploadedIndices[set] = 0;
}

// ---- PrimitiveBufferPolyLine ----

void PrimitiveBufferPolyLine::Init(int32 pointHint, int32 /*indexHint*/, TPrimitiveStorage* storage)
{
    if (pointHint == -1)
        pointHint = 0x4000;
    m_pointStep = 4 * std::max(pointHint, 0);
    m_indexStep = 12 * std::max(pointHint, 0);
    m_storage = storage;
    for (int32 s = 0; s < 2; ++s) {
        m_vertexBuffer[s] = renderer::KNone;
        m_indexBuffer[s] = renderer::KNone;
        m_vertices[s] = storage ? &storage->vertices[s] : &m_ownVertices[s];
        m_indices[s] = storage ? &storage->indices[s] : &m_ownIndices[s];
        m_vertices[s]->clear();
        m_indices[s]->clear();
        m_batches[s].clear();
        m_batches[s].push_back({0, 0});
        m_batchBase[s] = 0;
        m_batchCount[s] = 0;
    }
    m_patternTexture = -1;
    m_blur = false;
    m_initialised = pointHint != 0;
}

void PrimitiveBufferPolyLine::Finish()
{
    m_tempA.clear();
    m_tempB.clear();
    m_tempTex.clear();
}

uint32 PrimitiveBufferPolyLine::GetIndexCount(int32 set) const
{
    set &= 1;
    return m_vertexBuffer[set] != renderer::KNone ? m_uploadedIndices[set]
                                                  : uint32(m_indices[set]->size());
}

uint32 PrimitiveBufferPolyLine::GetVertexFloatCount(int32 set) const
{
    return uint32(m_vertices[set & 1]->size());
}

bool PrimitiveBufferPolyLine::Reserve(int32 set, uint64 floats, uint64 indices)
{
    vector<float>& v = *m_vertices[set];
    vector<uint16>& i = *m_indices[set];
    if (v.size() + floats > v.capacity()) {
        const uint64 step = std::max<uint64>(KFloatsPerVertex * uint64(m_pointStep), floats);
        if (!v.reserve(v.capacity() + step))
            return false;
    }
    if (i.size() + indices > i.capacity()) {
        const uint64 step = std::max<uint64>(uint64(m_indexStep), indices);
        if (!i.reserve(i.capacity() + step))
            return false;
    }
    return true;
}

void PrimitiveBufferPolyLine::AddPolyLineToBuffer(const TPrimitiveDesc& desc, bool noCaps,
                                                  const int32 origin[2], int32 mode,
                                                  const CMapTexture* mapTexture)
{
    if (!m_initialised || !m_pMargin)
        return;
    const int32 zero[2] = {0, 0};
    if (!origin)
        origin = zero;
    const int32 n = int32(desc.points.size());
    if (n < 2)
        return;
    if (!m_tempA.resize(uint64(4) * uint64(n)) || !m_tempB.resize(uint64(4) * uint64(n)))
        return;
    if (mode == KBand && m_patternTexture == -1) {
        int32 count = 0;
        if (!m_pMargin->CreateMarginPoints(desc.points.begin(), n, &count, desc.width1,
                                           m_tempA.data(), desc.width2, m_tempB.data(), noCaps) ||
            count == 0)
            return;
        // Pass 0: the first (outer) width in the second colour; pass 1: the inner width in the
        // first colour. A pass whose width is 0 has no points.
        if (desc.width1 > 0.0f)
            AddToSet(0, m_tempA.data(), count, false, desc.color2, origin, nullptr,
                     desc.texCoords + 8, !noCaps, desc.blur);
        if (desc.width2 > 0.0f)
            AddToSet(1, m_tempB.data(), count, false, desc.color1, origin, nullptr, desc.texCoords,
                     !noCaps, desc.blur);
        return;
    }
    const float width = std::max(desc.width1, 1.0f);
    TPatternRect rect;
    rect.right = 1.0f;
    rect.bottom = 1.0f;
    if (mode != KBand && mapTexture)
        mapTexture->GetPatternRect(mode, &rect);
    int32 count = 0;
    if (mode == KBand || mode == KMapPattern) {
        if (!m_tempA.resize(uint64(8) * uint64(n)) || !m_tempTex.resize(uint64(16) * uint64(n)))
            return;
        const float r3[3] = {rect.left, rect.top, rect.right};
        m_pMargin->CreatePatternTiles(desc.points.begin(), n, 32.0f * width, &count, m_tempA.data(),
                                      m_tempTex.data(), r3);
        System::Assert(uint64(count) <= m_tempA.size(), "nSurfPts < tempMarginPointsI.size()",
                       "PrimitiveBufferPolyLine::AddPolyLineToBuffer", __FILE__, __LINE__);
        if (count > m_pointStep) {
            m_pointStep = count;
            m_indexStep = 3 * count;
        }
    } else {
        if (!m_tempTex.resize(uint64(8) * uint64(n)))
            return;
        m_pMargin->CreateSegmentQuads(desc.points.begin(), n, width, &count, m_tempA.data(),
                                      m_tempTex.data(), 4.0f, 0.015625f);
        for (int32 k = 0; k < count; ++k)
            m_tempTex[uint64(2 * k)] = (k & 1) ? rect.right : rect.left;
    }
    if (count == 0)
        return;
    const float blurValue = mode == KMapPattern ? rect.bottom : desc.blur;
    AddToSet(0, m_tempA.data(), count, true, desc.color1, origin, m_tempTex.data(), nullptr,
             !noCaps, blurValue);
}

void PrimitiveBufferPolyLine::AddToSet(int32 set, const TPoint* points, int32 count, bool quads,
                                       uint32 color, const int32 origin[2], const float* texCoords,
                                       const float* bandCoords, bool caps, float blurValue)
{
    if (quads ? count < 4 : count < 3)
        return;
    // Chunks of at most one batch: quads whole, bands overlapping by one pair (even starts keep
    // the triangles' winding).
    const int32 maxChunk = quads ? int32(KMaxBatchVertices & ~3u) : int32(KMaxBatchVertices);
    const float colorBits = ColorAsFloat(color);
    int32 start = 0;
    for (;;) {
        const int32 chunk = std::min(count - start, maxChunk);
        const uint32 addIndices = quads ? uint32(6 * (chunk / 4)) : uint32(3 * (chunk - 2));
        if (m_batchCount[set] + uint32(chunk) > KMaxBatchVertices) {
            m_batches[set].push_back(
                {uint32(m_vertices[set]->size()), uint32(m_indices[set]->size())});
            m_batchBase[set] = 0;
            m_batchCount[set] = 0;
        }
        if (!Reserve(set, uint64(chunk) * KFloatsPerVertex, addIndices))
            return;
        vector<uint16>& idx = *m_indices[set];
        const uint32 b = m_batchBase[set];
        if (quads) {
            for (int32 q = 0; q + 3 < chunk; q += 4) {
                const uint16 tri[6] = {uint16(b + q),     uint16(b + q + 1), uint16(b + q + 2),
                                       uint16(b + q + 2), uint16(b + q + 1), uint16(b + q + 3)};
                for (uint16 i : tri)
                    idx.push_back(i);
            }
        } else {
            for (int32 i = 0; i + 2 < chunk; ++i) {
                const bool even = (i & 1) == 0;
                idx.push_back(uint16(b + i));
                idx.push_back(uint16(b + i + (even ? 1 : 2)));
                idx.push_back(uint16(b + i + (even ? 2 : 1)));
            }
        }
        vector<float>& v = *m_vertices[set];
        for (int32 k = 0; k < chunk; ++k) {
            const int32 g = start + k;
            float u, tv, blurCoord;
            if (quads) {
                u = texCoords[2 * g];
                tv = texCoords[2 * g + 1];
                blurCoord = 0.0f;
                if (g >= count - 2)
                    blurCoord = caps ? 10.0f : float(g - (count - 2));
            } else {
                const bool left = (g & 1) == 0;
                const bool cap = caps && (g < 2 || g >= count - 2);
                const int32 pair = cap ? (left ? 2 : 3) : (left ? 0 : 1);
                u = bandCoords[2 * pair];
                tv = bandCoords[2 * pair + 1];
                blurCoord = cap ? 10.0f : (left ? 0.0f : 1.0f);
            }
            const float vertex[KFloatsPerVertex] = {float(points[g].x - origin[0]),
                                                    float(points[g].y - origin[1]),
                                                    colorBits,
                                                    u,
                                                    tv,
                                                    blurValue,
                                                    blurCoord};
            for (float f : vertex)
                v.push_back(f);
        }
        m_batchBase[set] += uint32(chunk);
        m_batchCount[set] += uint32(chunk);
        if (start + chunk >= count)
            break;
        start += quads ? chunk : chunk - 2;
    }
}

bool PrimitiveBufferPolyLine::UploadBuffers(renderer::IRenderer* renderer)
{
    bool any = false;
    for (int32 s = 0; s < 2; ++s)
        any = UploadSet(renderer, s, *m_vertices[s], *m_indices[s]) || any;
    return any;
}

void PrimitiveBufferPolyLine::ReleaseBuffers(renderer::IRenderer* renderer, bool bDelete)
{
    for (int32 s = 0; s < 2; ++s) {
        ReleaseSet(renderer, s, bDelete);
        if (!m_storage) {
            m_vertices[s]->release();
            m_indices[s]->release();
        } else {
            m_vertices[s]->clear();
            m_indices[s]->clear();
        }
        m_batches[s].clear();
        m_batchBase[s] = 0;
        m_batchCount[s] = 0;
    }
}

// ---- PrimitiveBufferPolygon ----

void PrimitiveBufferPolygon::Init(int32 pointHint, int32 indexHint, TPrimitiveStorage* storage)
{
    const uint64 vertices = pointHint == -1 ? 0x10000u : uint64(std::max(pointHint, 0));
    const uint64 indices = indexHint == -1 ? 3 * vertices : uint64(std::max(indexHint, 0));
    m_storage = storage;
    m_vertices = storage ? &storage->vertices[0] : &m_ownVertices;
    m_indices = storage ? &storage->indices[0] : &m_ownIndices;
    m_vertices->clear();
    m_indices->clear();
    m_vertexCapacity = KFloatsPerVertex * vertices;
    m_indexCapacity = indices;
    m_vertices->reserve(m_vertexCapacity);
    m_indices->reserve(m_indexCapacity);
    m_batches.clear();
    m_batches.push_back({0, 0});
    m_batchBase = 0;
    m_batchCount = 0;
    m_vertexBuffer[0] = renderer::KNone;
    m_indexBuffer[0] = renderer::KNone;
    m_initialised = true;
    m_fillTexture = 0;
}

void PrimitiveBufferPolygon::SetOrigin(const int32 rect[4])
{
    std::memcpy(m_origin, rect, sizeof m_origin);
}

void PrimitiveBufferPolygon::SetTileSubRect(const float rect[4])
{
    std::memcpy(m_subRect, rect, sizeof m_subRect);
}

void PrimitiveBufferPolygon::BeginVertices(uint32 n)
{
    if (m_batchCount + n > KMaxBatchVertices) {
        m_batches.push_back(
            {uint32(m_vertices->size() / KFloatsPerVertex), uint32(m_indices->size())});
        m_batchBase = 0;
        m_batchCount = 0;
    }
}

void PrimitiveBufferPolygon::PushVertex(float x, float y, uint32 color, float u, float v)
{
    const float vertex[KFloatsPerVertex] = {x, y, ColorAsFloat(color), u, v};
    for (float f : vertex)
        m_vertices->push_back(f);
}

const PrimitiveBuffer::TPoint*
PrimitiveBufferPolygon::AddPolygon(const TPrimitiveDesc& desc, const CMapTexture* mapTexture,
                                   const int32 originRect[4], const TPoint& offset, bool absolute)
{
    const TPoint* points = desc.points.begin();
    if (!m_initialised)
        return points;
    if (originRect)
        SetOrigin(originRect);
    m_pMapTexture = mapTexture;
    float u = 0.0f, v = 1.0f;
    if (mapTexture)
        mapTexture->GetSolidCoords(&u, &v);
    uint32 n = uint32(desc.points.size());
    if (offset.x == 0 && offset.y == 0 && n > 0)
        --n;
    if (n < 3)
        return points + desc.points.size();
    // Triangles: the description's, else ear clipping of the ring, else a fan.
    vector<uint16> fan;
    const vector<uint16>* tris = &desc.indices;
    if (desc.indices.empty()) {
        vector<TTriangle> clipped;
        if (Geometry2D<int32>::TriangulateToIndices(reinterpret_cast<const Vec2<int32>*>(points), n,
                                                    clipped) == Geometry2D<int32>::KTriOk &&
            !clipped.empty()) {
            for (const TTriangle& t : clipped) {
                fan.push_back(uint16(t.a));
                fan.push_back(uint16(t.b));
                fan.push_back(uint16(t.c));
            }
        } else {
            for (uint32 j = n - 2; j >= 1; --j) {
                fan.push_back(0);
                fan.push_back(uint16(j));
                fan.push_back(uint16(j + 1));
            }
        }
        tris = &fan;
    }
    if (n > KMaxBatchVertices ||
        m_vertices->size() + uint64(n) * KFloatsPerVertex > m_vertexCapacity ||
        m_indices->size() + tris->size() > m_indexCapacity) {
        ZP_LOG(Log::Warning, "<%s><%s> Polygon of %u points refused: buffer capacity reached",
               "Ambrel", "PrimitiveBufferPolygon::AddPolygon", unsigned(n));
        return points + n;
    }
    BeginVertices(n);
    for (uint16 i : *tris)
        m_indices->push_back(uint16(i + m_batchBase));
    const float ox = absolute ? 0.0f : float(m_origin[0]);
    const float oy = absolute ? 0.0f : float(m_origin[1]);
    for (uint32 j = 0; j < n; ++j) {
        const float x = float(int64(points[j].x) + offset.x) - ox;
        const float y = float(int64(points[j].y) + offset.y) - oy;
        PushVertex(x, y, desc.polygonColor, u, v);
    }
    m_batchBase += n;
    m_batchCount += n;
    return points + n;
}

void PrimitiveBufferPolygon::AddPolygonOutline(const TPrimitiveDesc& desc,
                                               const CMapTexture* mapTexture,
                                               const int32 originRect[4])
{
    if (!m_initialised || !m_pMargin)
        return;
    if (originRect)
        SetOrigin(originRect);
    const int32 n = int32(desc.points.size());
    if (n < 2 || !m_temp.resize(uint64(4) * uint64(n)))
        return;
    int32 count = 0;
    if (!m_pMargin->CreateMarginPoints(desc.points.begin(), n, &count, desc.width1, m_temp.data(),
                                       0.0f, nullptr, true) ||
        count < 3 || uint32(count) > KMaxBatchVertices)
        return;
    float top = 0, centre = 0, left = 0, right = 0;
    if (mapTexture)
        mapTexture->GetCapCoords(2.0f * desc.width1, &top, &centre, &left, &right, 0.5f);
    BeginVertices(uint32(count));
    // The outline grows the arrays in large steps (fills never do).
    const uint64 needFloats = m_vertices->size() + uint64(count) * KFloatsPerVertex;
    const uint64 needIndices = m_indices->size() + 3 * uint64(count - 2);
    if (needFloats > m_vertices->capacity())
        m_vertices->reserve(m_vertices->capacity() + std::max<uint64>(0x50000, needFloats));
    if (needIndices > m_indices->capacity())
        m_indices->reserve(m_indices->capacity() + std::max<uint64>(0x30000, needIndices));
    m_vertexCapacity = std::max<uint64>(m_vertexCapacity, m_vertices->capacity());
    m_indexCapacity = std::max<uint64>(m_indexCapacity, m_indices->capacity());
    const uint32 b = m_batchBase;
    for (int32 i = 0; i + 2 < count; ++i) {
        const bool even = (i & 1) == 0;
        m_indices->push_back(uint16(b + i));
        m_indices->push_back(uint16(b + i + (even ? 1 : 2)));
        m_indices->push_back(uint16(b + i + (even ? 2 : 1)));
    }
    for (int32 k = 0; k < count; ++k)
        PushVertex(float(m_temp[uint64(k)].x - m_origin[0]),
                   float(m_temp[uint64(k)].y - m_origin[1]), desc.polygonColor,
                   (k & 1) ? right : left, centre);
    m_batchBase += uint32(count);
    m_batchCount += uint32(count);
}

uint32 PrimitiveBufferPolygon::GetStartIndex() const
{
    ZP_ASSERT(false, "zp::PrimitiveBufferPolygon::GetStartIndex");
    return 0;
}

uint32 PrimitiveBufferPolygon::GetStartVertex() const
{
    ZP_ASSERT(false, "zp::PrimitiveBufferPolygon::GetStartVertex");
    return 0;
}

bool PrimitiveBufferPolygon::UploadBuffers(renderer::IRenderer* renderer)
{
    return UploadSet(renderer, 0, *m_vertices, *m_indices);
}

void PrimitiveBufferPolygon::ReleaseBuffers(renderer::IRenderer* renderer, bool bDelete)
{
    ReleaseSet(renderer, 0, bDelete);
    if (!m_storage) {
        m_vertices->release();
        m_indices->release();
    } else {
        m_vertices->clear();
        m_indices->clear();
    }
    m_batches.clear();
    m_batchBase = 0;
    m_batchCount = 0;
}

} // namespace zp
