// A tile render: its mesh job and upload, the tile texture from the framebuffer pool, the
// component passes, terrain heights and ray hits.

#include "Ambrel/TileRender.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/GraphicStash.h"
#include "Ambrel/FBOPoolMgr.h"
#include "Ambrel/RenderLayer.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"
#include "Ambrel/StyleContainer.h"

#include "Platform/Utils/Log.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry3D.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace {

constexpr int64 KLowestLevelKey = 52; // the layer's lowest visible level (style property)
constexpr double KMaxHitDistance = 10.0;
constexpr double KParallel = 1e-14;
constexpr uint8 KFloat = 5;

const Vec3<double> KBoxMin(10.0, 10.0, 10.0);
const Vec3<double> KBoxMax(-10.0, -10.0, -10.0);

// Cells per side of a flat mesh by level.
int32 FlatGridSize(int32 level)
{
    if (level <= 1)
        return 64;
    if (level == 2)
        return 32;
    if (level == 3)
        return 16;
    if (level == 4)
        return 8;
    if (level <= 8)
        return 4;
    if (level <= 12)
        return 2;
    return 1;
}

// Moeller-Trumbore: distance along the ray, false for a miss or a ray parallel to the triangle.
bool HitTriangle(const Vec3<double>& o, const Vec3<double>& d, const Vec3<double>& a,
                 const Vec3<double>& b, const Vec3<double>& c, double& t)
{
    const Vec3<double> e1 = b - a, e2 = c - a;
    const Vec3<double> p = d.Cross(e2);
    const double det = e1.Dot(p);
    if (std::fabs(det) < KParallel)
        return false;
    const double inv = 1.0 / det;
    const Vec3<double> s = o - a;
    const double u = s.Dot(p) * inv;
    if (u < 0.0 || u > 1.0)
        return false;
    const Vec3<double> q = s.Cross(e1);
    const double v = d.Dot(q) * inv;
    if (v < 0.0 || u + v > 1.0)
        return false;
    t = e2.Dot(q) * inv;
    return t > 0.0;
}

// One on-screen pass over a tile's components: pass runs on the layer of every component whose
// layer is visible at zoom, with one drawn set shared by the whole pass.
using TComponentPtr = shared_ptr<IGraphicComponent>;
using TOnScreenPass = void (IRenderLayer::*)(const TComponentPtr&, IRenderLayer::TDrawnSet&,
                                             C3DCameraView*, ICamera*);
void RenderPassOnScreen(const vector<TComponentPtr>& components, uint32 zoom, TOnScreenPass pass,
                        C3DCameraView* view, ICamera* camera)
{
    IRenderLayer::TDrawnSet drawn;
    for (uint64 k = 0; k < components.size(); ++k) {
        const TComponentPtr& c = components[k];
        if (!c)
            continue;
        ZP_ASSERT(c->m_pLayer, "graphicComponentPtr->m_pLayer");
        IRenderLayer* layer = c->m_pLayer;
        if (layer && zoom >= uint32(layer->m_minLevel) && zoom <= uint32(layer->m_maxLevel))
            (layer->*pass)(c, drawn, view, camera);
    }
}

} // namespace

CTileRender::CTileRender(CAmbrel* globe, renderer::IRenderer* renderer,
                         CAmbrelDataCameraSpecific* record, NCFBOPoolMgr* pool)
    : m_pRenderer(renderer), m_pGlobe(globe), m_pSceneContext(record), m_pFBOPool(pool),
      m_boxMin(KBoxMin), m_boxMax(KBoxMax)
{
    for (int32 r = 0; r < KSubBoxes; ++r)
        for (int32 c = 0; c < KSubBoxes; ++c) {
            m_subMin[r][c] = KBoxMin;
            m_subMax[r][c] = KBoxMax;
        }
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CTileRender::~CTileRender()
{
    JoinMesh();
    for (uint64 k = 0; k < m_components.size(); ++k) {
        const TComponentPtr& c = m_components[k];
        if (c && c->m_pLayer && c->m_pLayer->GetStash())
            c->m_pLayer->GetStash()->ReleaseTile(c->m_tileId);
    }
    FreeRows();
    ReleaseGPUObjects();
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
}

int32 CTileRender::GetLevel() const
{
    return qttools::GetTileLevel64(m_tileId);
}

int32 CTileRender::CurrentLevel() const
{
    return m_pSceneContext ? m_pSceneContext->GetLevel() : 0;
}

void CTileRender::SetRect(const int32 rect[4])
{
    for (int32 k = 0; k < 4; ++k)
        m_rect[k] = rect[k];
}

void CTileRender::SetDirty(bool release)
{
    m_bDirty = true;
    if (release)
        ReleaseGPUObjects();
}

void CTileRender::ReleaseGPUObjects()
{
    if (m_framebuffer != -1 && m_pFBOPool)
        m_pFBOPool->ReleaseFramebuffer(m_texture, m_framebuffer);
    m_framebuffer = -1;
    m_texture = -1;
    if (m_pRenderer) {
        if (m_ibo != renderer::KNone)
            m_pRenderer->DeleteBuffer(m_ibo);
        if (m_vbo != renderer::KNone)
            m_pRenderer->DeleteBuffer(m_vbo);
    }
    m_ibo = m_vbo = renderer::KNone;
    m_indexCount = 0;
    ReleaseDebugBuffers();
}

// ---- mesh ----

void CTileRender::FreeRows()
{
    m_rows = vector<Vec3<double>>();
    m_rowCount = 0;
}

void CTileRender::BuildMesh(const THeights& heights, int32 resolution, int32 parentLevel)
{
    if (m_vbo != renderer::KNone || m_vertices.size() != 0 || !m_pGlobe)
        return;
    FreeRows();
    const bool elevated = heights && resolution >= 1 && resolution <= KMaxResolution;
    if (elevated && m_rows.resize(uint64(resolution + 1) * uint64(resolution + 1)))
        m_rowCount = resolution + 1;
    CMeshCreator::TRect rect;
    rect.x0 = m_rect[0];
    rect.y0 = m_rect[1];
    rect.x1 = m_rect[2];
    rect.y1 = m_rect[3];
    m_centre = m_pGlobe->GeoToCartesian(int32((int64(rect.x0) + rect.x1) / 2),
                                        int32((int64(rect.y0) + rect.y1) / 2));
    m_gridSize = elevated ? resolution : FlatGridSize(GetLevel());
    m_heights = elevated ? heights : THeights();
    m_boxMin = KBoxMin;
    m_boxMax = KBoxMax;
    if (elevated) {
        if (m_heightResolution <= 0)
            m_heightResolution = resolution;
        CMeshCreator::MakeMesh3D(*m_pGlobe, rect, m_gridSize, heights.get(), m_vertices,
                                 m_indices, this, true, m_centre, parentLevel);
    } else {
        CMeshCreator::MakeMesh(*m_pGlobe, rect, m_gridSize, m_vertices, m_indices, 0, &m_centre);
    }
}

void CTileRender::PostBuildMesh(const shared_ptr<CTileRender>& self, const THeights& heights,
                                int32 resolution, int32 parentLevel)
{
    if (!self)
        return;
    ThreadsPool* pool = Platform::GetThreadsPool();
    if (pool) {
        // The job's reference keeps the render alive until the mesh is built; the pool empties
        // the procedure when the job completes, which breaks the render -> session -> job ->
        // render cycle.
        const shared_ptr<CTileRender> keep = self;
        self->m_meshSession = pool->Execute(procedure<void>(
            [keep, heights, resolution, parentLevel]() {
                keep->BuildMesh(heights, resolution, parentLevel);
            }));
        if (self->m_meshSession)
            return;
    }
    self->BuildMesh(heights, resolution, parentLevel);
}

void CTileRender::JoinMesh()
{
    if (!m_meshSession)
        return;
    ThreadsPool::TSession::Wait(m_meshSession, -1);
    m_meshSession.reset();
}

void CTileRender::OnVertex(const float position[3], int32 column, int32 row, int32 count)
{
    const Vec3<double> p(position[0], position[1], position[2]);
    if (row >= 0 && row < m_rowCount && column >= 0 && column < m_rowCount)
        m_rows[uint64(row) * uint64(m_rowCount) + uint64(column)] = p;
    Extend(m_boxMin, m_boxMax, p);
    const int32 g = m_gridSize > 0 ? m_gridSize : count;
    const int32 h = m_heightResolution > 0 ? m_heightResolution : g;
    const int32 step = h > 0 && g >= h ? g / h : 1;
    const int32 r = row / (step > 0 ? step : 1);
    const int32 c = column / (step > 0 ? step : 1);
    const int32 cells = h < 9 ? 1 : h / KSubBoxes; // height cells per sub-box side
    const int32 last = h / cells - 1;
    // A vertex on a sub-box border extends both neighbours.
    const int32 r0 = std::max(0, (r - 1) / cells), r1 = std::min(r / cells, last);
    const int32 c0 = std::max(0, (c - 1) / cells), c1 = std::min(c / cells, last);
    for (int32 i = r0; i <= r1 && i < KSubBoxes; ++i)
        for (int32 j = c0; j <= c1 && j < KSubBoxes; ++j)
            Extend(m_subMin[i][j], m_subMax[i][j], p);
}

void CTileRender::Extend(Vec3<double>& boxMin, Vec3<double>& boxMax, const Vec3<double>& p)
{
    for (int32 a = 0; a < 3; ++a) {
        boxMin[a] = p[a] < boxMin[a] ? p[a] : boxMin[a];
        boxMax[a] = p[a] > boxMax[a] ? p[a] : boxMax[a];
    }
}

void CTileRender::UploadMesh()
{
    if (m_vbo != renderer::KNone || m_vertices.size() == 0 || !m_pRenderer)
        return;
    m_vbo = m_pRenderer->CreateVertexBuffer(m_vertices.data(),
                                            uint32(m_vertices.size() * sizeof(float)));
    m_ibo = m_pRenderer->CreateIndexBuffer(m_indices.data(),
                                           uint32(m_indices.size() * sizeof(uint16)));
    m_indexCount = uint32(m_indices.size());
    m_vertexCount = uint32(m_vertices.size() / 5);
    m_vertices = vector<float>();
    m_indices = vector<uint16>();
}

// ---- passes ----

bool CTileRender::UploadComponents(const int32& textureSize)
{
    if (textureSize != m_textureSize) {
        m_textureSize = textureSize;
        if (m_framebuffer != -1) {
            if (m_pFBOPool)
                m_pFBOPool->ReleaseFramebuffer(m_texture, m_framebuffer);
            m_framebuffer = m_texture = -1;
            m_bDirty = true;
        }
    }
    if (m_framebuffer == -1) {
        m_textureSize = textureSize;
        if (m_pFBOPool) {
            const NCFBOPoolMgr::TFramebufferEntry e =
                m_pFBOPool->AcquireFramebuffer(textureSize, textureSize, KTextureFormat,
                                               KTextureFlag);
            m_framebuffer = e.framebufferId;
            m_texture = e.textureId;
        }
        if (m_framebuffer == -1 || m_texture == -1) {
            if (m_framebuffer != -1 && m_pFBOPool)
                m_pFBOPool->ReleaseFramebuffer(m_texture, m_framebuffer);
            m_framebuffer = m_texture = -1;
            if (!m_poolFailureLogged) {
                m_poolFailureLogged = true;
                ZP_LOG(Log::Error, "<%s><%s> Could not create framebuffer / texture!", "Ambrel",
                       "CTileRender::UploadComponents");
            }
            return false;
        }
    }
    if (!m_bDirty)
        return true;
    const uint32 zoom = uint32(CurrentLevel());
    for (uint64 k = 0; k < m_components.size(); ++k) {
        const TComponentPtr& c = m_components[k];
        if (!c)
            continue;
        ZP_ASSERT(c->m_pLayer, "graphicComponentPtr->m_pLayer");
        if (!c->m_pLayer)
            continue;
        if (c->m_tile)
            c->WaitBuild();
        if (c->m_parent)
            c->m_parent->WaitBuild();
        const TLayerStyleList* styles = c->m_pLayer->GetStyleList();
        int32 lowest = 0;
        if (styles && styles->size() == 1 && (*styles)[0])
            (*styles)[0]->GetIntValue(uint32(KLowestLevelKey), lowest);
        if (uint32(lowest) > zoom)
            continue; // not shown at this zoom: not uploaded
        if (!c->m_tile && c->m_parent)
            c->m_parent->Upload();
        c->Upload();
    }
    return true;
}

void CTileRender::RenderComponentsToTexture(const int32& textureSize, C3DCameraView* view)
{
    if (!m_bDirty || !m_pRenderer || m_framebuffer == -1)
        return; // without a texture the tile keeps its old state
    m_bDirty = false;
    int32 vx = 0, vy = 0, vw = 0, vh = 0;
    m_pRenderer->GetViewport(vx, vy, vw, vh);
    const uint32 savedFramebuffer = m_pRenderer->GetActiveFramebuffer();
    vector<TComponentPtr> list;
    for (uint64 k = 0; k < m_components.size(); ++k)
        if (m_components[k])
            list.push_back(m_components[k]);
    if (list.size() != 0) {
        m_pRenderer->SetActiveFramebuffer(uint32(m_framebuffer));
        m_pRenderer->Disable(renderer::EPF_CullFace);
        m_pRenderer->SetColorMask(0xF);
        m_pRenderer->SetViewport(0, 0, textureSize, textureSize);
        m_pRenderer->Disable(renderer::EPF_DepthTest);
        const int64 zoom = CurrentLevel();
        const int32 viewSetting = m_pSceneContext ? m_pSceneContext->GetSceneViewSetting() : 0;
        CTileRenderData pass;
        pass.tileId = m_tileId;
        for (uint64 k = 0; k < list.size(); ++k) {
            const TComponentPtr& c = list[k];
            IRenderLayer* layer = c->m_pLayer;
            if (!layer)
                continue;
            // Buildings (data type 4 of location 1) go into a tile texture only from components
            // at most two levels coarser than the zoom.
            const IGraphicStash* stash = layer->GetStash();
            const dp::CDataProvider* provider = stash ? stash->GetDataProvider() : nullptr;
            if (viewSetting == 0 && provider && provider->GetParam() == 1 &&
                provider->GetType() == 4 &&
                uint64(zoom - c->GetLevel()) > 2)
                continue;
            layer->RenderToTexture(textureSize, c, view, &pass);
        }
    }
    m_pRenderer->SetActiveFramebuffer(savedFramebuffer);
    m_pRenderer->SetViewport(vx, vy, vw, vh);
}

void CTileRender::PushTileMatrix(C3DCameraView* view)
{
    // The view matrix with the tile centre folded into its translation in double precision:
    // the vertices are small offsets from the centre, so floats keep their precision.
    const Mat4<double>& v = view->GetViewMatrix();
    double m[16];
    for (int32 k = 0; k < 16; ++k)
        m[k] = v.m[k];
    for (int32 r = 0; r < 3; ++r)
        m[4 * r + 3] = v.m[4 * r] * m_centre.x + v.m[4 * r + 1] * m_centre.y +
                       v.m[4 * r + 2] * m_centre.z + v.m[4 * r + 3];
    float columnMajor[16];
    for (int32 r = 0; r < 4; ++r)
        for (int32 c = 0; c < 4; ++c)
            columnMajor[4 * c + r] = float(m[4 * r + c]);
    m_pRenderer->PushMatrix(1);
    m_pRenderer->LoadMatrix(1, columnMajor);
}

void CTileRender::RenderTileOnScreen(C3DCameraView* view, ICamera* camera, ITileLighting* lighting)
{
    if (m_vbo == renderer::KNone || m_texture == -1 || !view || !m_pRenderer)
        return;
    PushTileMatrix(view);
    m_pRenderer->Disable(renderer::EPF_Blend);
    m_pRenderer->Enable(renderer::EPF_Texture);
    m_pRenderer->SetActiveTextureUnit(0);
    m_pRenderer->SetActiveTexture(uint32(m_texture));
    int32 positionAttribute = 0, texCoordAttribute = 1;
    if (lighting) {
        // The lighting object's program is in use: the renderer keeps its default one away.
        m_pRenderer->DisableDefaultShaders();
        lighting->PrepareProgram(view, camera, m_centre, positionAttribute, texCoordAttribute);
    } else {
        m_pRenderer->SetCullFace(1);
        m_pRenderer->SetFrontFace(1);
        m_pRenderer->Enable(renderer::EPF_CullFace);
    }
    renderer::TDrawCall call;
    call.primitive = renderer::KPrimTriangles;
    call.vertexCount = m_vertexCount;
    call.indexCount = m_indexCount;
    call.indexBuffer = m_ibo;
    call.indices = nullptr;
    renderer::TVertexStream position;
    position.semantic = renderer::KSemPosition;
    position.components = 3;
    position.type = KFloat;
    position.stride = 20;
    position.pointer = 0;
    position.buffer = m_vbo;
    renderer::TVertexStream uv = position;
    uv.semantic = renderer::KSemTexCoord;
    uv.components = 2;
    uv.pointer = 12;
    // Streams sit at the program's attribute indices (a draw holds at most eight).
    const bool placed = positionAttribute >= 0 && positionAttribute < 8 && texCoordAttribute >= 0 &&
                        texCoordAttribute < 8 && positionAttribute != texCoordAttribute;
    if (placed) {
        call.SetStream(uint32(positionAttribute), position);
        call.SetStream(uint32(texCoordAttribute), uv);
        m_pRenderer->Draw(call);
    }
    m_pRenderer->PopMatrix(1);
    m_pRenderer->ClearActiveTexture(renderer::KTex2D);
    m_pRenderer->Disable(renderer::EPF_Texture);
    if (lighting)
        m_pRenderer->EnableDefaultShaders();
}

void CTileRender::RenderComponentsOnScreen(C3DCameraView* view, ICamera* camera)
{
    RenderPassOnScreen(m_components, uint32(CurrentLevel()), &IRenderLayer::RenderOnScreen, view,
                       camera);
}

void CTileRender::RenderLateOnScreen(C3DCameraView* view, ICamera* camera)
{
    RenderPassOnScreen(m_components, uint32(CurrentLevel()), &IRenderLayer::RenderLateOnScreen,
                       view, camera);
}

void CTileRender::ClearInFrameFlags()
{
    for (uint64 k = 0; k < m_components.size(); ++k) {
        const TComponentPtr& c = m_components[k];
        if (!c)
            continue;
        IGraphicComponent* source = c->m_tile ? c.get() : c->m_parent.get();
        if (source)
            source->m_bInFrame = false;
    }
}

void CTileRender::ClearComponents()
{
    for (uint64 k = 0; k < m_components.size(); ++k) {
        const TComponentPtr& c = m_components[k];
        if (c && c->m_parent && c->m_pLayer && c->m_pLayer->GetStash())
            c->m_pLayer->GetStash()->ReleaseTile(c->m_parent->m_tileId);
    }
    m_components.clear();
}

// ---- terrain ----

int32 CTileRender::GetHeightAt(const int32 point[2]) const
{
    if (!HasTerrain())
        return KNoHeight;
    const int32 n = m_gridSize;
    const int32 side = n + 1;
    const int32* h = m_heights.get();
    const float cell = float(std::abs(int64(m_rect[2]) - m_rect[0])) / float(n);
    const int64 dx = int64(point[0]) - m_rect[0];
    const int64 dy = int64(point[1]) - m_rect[1];
    int32 i = DoubleToInt32(double(float(dx) / cell));
    int32 j = DoubleToInt32(double(float(dy) / cell));
    int64 rx = dx - DoubleToInt64(double(i * cell));
    int64 ry = dy - DoubleToInt64(double(j * cell));
    const int64 s = DoubleToInt64(double(cell));
    // The far edge belongs to the last cell, at that cell's far side.
    if (i > n - 1) {
        i = n - 1;
        rx = dx - DoubleToInt64(double(i * cell));
    }
    if (j > n - 1) {
        j = n - 1;
        ry = dy - DoubleToInt64(double(j * cell));
    }
    i = i < 0 ? 0 : i;
    j = j < 0 ? 0 : j;
    const int64 a = h[i + j * side];
    const int64 c = h[(i + 1) + (j + 1) * side];
    int64 bx, by, bz;
    if (rx > ry) {
        bx = s, by = 0, bz = h[(i + 1) + j * side];
    } else {
        bx = 0, by = s, bz = h[i + (j + 1) * side];
    }
    // The plane through A = (0, 0, a), B and C = (s, s, c): N = (C - A) x (B - A).
    const int64 ux = s, uy = s, uz = c - a;
    const int64 vx = bx, vy = by, vz = bz - a;
    const int64 nx = uy * vz - uz * vy;
    const int64 ny = uz * vx - ux * vz;
    const int64 nz = ux * vy - uy * vx;
    if (nz == 0)
        return int32(a);
    return int32(a - (nx * rx + ny * ry) / nz);
}

bool CTileRender::IntersectRay(const Vec3<double>& origin, const Vec3<double>& direction,
                               Vec3<double>& out) const
{
    const int32 h = m_heightResolution;
    if (!HasTerrain() || h <= 0 || m_rowCount < m_gridSize + 1)
        return false;
    const int32 boxes = h < KSubBoxes ? h : KSubBoxes;
    const int32 cells = m_gridSize / boxes > 0 ? m_gridSize / boxes : 1;
    double best = KMaxHitDistance;
    bool found = false;
    for (int32 br = 0; br < boxes; ++br) {
        for (int32 bc = 0; bc < boxes; ++bc) {
            Vec3<double> boxHit;
            if (!Geometry3D<double>::IntersectRayBox(origin, direction, m_subMin[br][bc],
                                                     m_subMax[br][bc], boxHit, true))
                continue;
            for (int32 r = br * cells; r < (br + 1) * cells && r < m_gridSize; ++r) {
                for (int32 c = bc * cells; c < (bc + 1) * cells && c < m_gridSize; ++c) {
                    // The mesh's two triangles of the cell (column c, row r).
                    const Vec3<double>& p00 = At(r, c);
                    const Vec3<double>& p10 = At(r, c + 1);
                    const Vec3<double>& p01 = At(r + 1, c);
                    const Vec3<double>& p11 = At(r + 1, c + 1);
                    double t = 0.0;
                    if (HitTriangle(origin, direction, p00, p11, p01, t) && t < best) {
                        best = t;
                        found = true;
                    }
                    if (HitTriangle(origin, direction, p00, p10, p11, t) && t < best) {
                        best = t;
                        found = true;
                    }
                }
            }
        }
    }
    if (found)
        out = origin + direction * best;
    return found;
}

void CTileRender::GetBoundingBox(Vec3<double>& boxMin, Vec3<double>& boxMax) const
{
    boxMin = m_boxMin;
    boxMax = m_boxMax;
}

void CTileRender::GetSubBox(int32 column, int32 row, Vec3<double>& boxMin,
                            Vec3<double>& boxMax) const
{
    if (column < 0 || row < 0 || column >= KSubBoxes || row >= KSubBoxes) {
        boxMin = KBoxMin;
        boxMax = KBoxMax;
        return;
    }
    boxMin = m_subMin[row][column];
    boxMax = m_subMax[row][column];
}

} // namespace zp
