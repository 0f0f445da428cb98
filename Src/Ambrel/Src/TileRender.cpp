// A tile render's identity, visibility mark and terrain for picking.

#include "Ambrel/TileRender.h"

#include "Ambrel/Ambrel.h"

#include <algorithm>
#include <cmath>

namespace zp {

CTileRender::CTileRender(CAmbrel* globe, renderer::IRenderer* renderer,
                         CAmbrelDataCameraSpecific* record, NCFBOPoolMgr* pool)
    : m_globe(globe), m_renderer(renderer), m_record(record), m_pool(pool)
{
}

CTileRender::~CTileRender() = default;

void CTileRender::SetRect(const int32 rect[4])
{
    for (int32 k = 0; k < 4; ++k)
        m_rect[k] = rect[k];
}

bool CTileRender::BuildTerrain(const int32* heights, int32 count, int32 level)
{
    if (!m_globe || !heights || count < 1)
        return false;
    const int64 side = int64(count) + 1;
    m_positions.clear();
    if (!m_positions.reserve(uint64(side * side * 3)))
        return false;
    m_boxMin = Vec3<float>(1e30f, 1e30f, 1e30f);
    m_boxMax = Vec3<float>(-1e30f, -1e30f, -1e30f);
    vector<float> vertices;
    CMeshCreator::TRect rect;
    rect.x0 = m_rect[0];
    rect.y0 = m_rect[1];
    rect.x1 = m_rect[2];
    rect.y1 = m_rect[3];
    const bool made = CMeshCreator::MakeMesh3D(*m_globe, rect, count, heights, vertices,
                                               m_indices, this, false, Vec3<double>(), level);
    if (!made || m_positions.size() != uint64(side * side * 3)) {
        m_positions.clear();
        m_indices.clear();
        return false;
    }
    return true;
}

void CTileRender::OnVertex(const float position[3], int32, int32, int32)
{
    for (int32 k = 0; k < 3; ++k) {
        m_positions.push_back(position[k]);
        m_boxMin[k] = std::min(m_boxMin[k], position[k]);
        m_boxMax[k] = std::max(m_boxMax[k], position[k]);
    }
}

void CTileRender::GetBoundingBox(Vec3<float>& boxMin, Vec3<float>& boxMax) const
{
    boxMin = m_boxMin;
    boxMax = m_boxMax;
}

bool CTileRender::IntersectTerrain(const Vec3<float>& origin, const Vec3<float>& direction,
                                   float& distance, Vec3<float>& hit) const
{
    // Moeller-Trumbore over every grid triangle; the nearest hit in front of the origin wins.
    bool found = false;
    float best = 0.0f;
    const float* p = m_positions.data();
    for (uint64 k = 0; k + 2 < m_indices.size(); k += 3) {
        const float* a = p + 3 * uint64(m_indices[k]);
        const float* b = p + 3 * uint64(m_indices[k + 1]);
        const float* c = p + 3 * uint64(m_indices[k + 2]);
        const Vec3<float> v0(a[0], a[1], a[2]);
        const Vec3<float> e1 = Vec3<float>(b[0], b[1], b[2]) - v0;
        const Vec3<float> e2 = Vec3<float>(c[0], c[1], c[2]) - v0;
        const Vec3<float> pv = direction.Cross(e2);
        const float det = e1.Dot(pv);
        if (std::fabs(det) < 1e-20f)
            continue; // parallel to the triangle
        const float inv = 1.0f / det;
        const Vec3<float> tv = origin - v0;
        const float u = tv.Dot(pv) * inv;
        if (u < 0.0f || u > 1.0f)
            continue;
        const Vec3<float> qv = tv.Cross(e1);
        const float v = direction.Dot(qv) * inv;
        if (v < 0.0f || u + v > 1.0f)
            continue;
        const float t = e2.Dot(qv) * inv;
        if (t > 0.0f && (!found || t < best)) {
            best = t;
            found = true;
        }
    }
    if (found) {
        distance = best;
        hit = origin + direction * best;
    }
    return found;
}

} // namespace zp
