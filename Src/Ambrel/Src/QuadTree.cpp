// QuadTree: the depth-first walk of one root tile that lists the tiles a camera view draws.

#include "Ambrel/Culler.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"
#include "Ambrel/TileRender.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include "QTreeTools/QTreeIdOps.h"

namespace zp {

namespace {

constexpr double EARTH_RADIUS_OPENGL_UNITS = 1.0;
// Below this ratio of camera height to distance a deep tile in full view is too far to matter.
constexpr double KFarRatio = 0.025;

// Points of the unit globe lifted to a height (1/32 m); height 0 leaves them as they are.
Vec3<double> Lifted(Vec3<double> p, int32 height)
{
    if (height != 0)
        p.SetLength(1.0 + height * CAmbrel::KHeightToRadius);
    return p;
}

} // namespace

QuadTree::~QuadTree()
{
    DropChildren();
}

void QuadTree::DropChildren()
{
    for (int32 k = 0; k < 4; ++k) {
        delete m_children[k];
        m_children[k] = nullptr;
    }
}

int32 QuadTree::CountDescendants() const
{
    int32 n = 0;
    for (int32 k = 0; k < 4; ++k)
        if (m_children[k])
            n += 1 + m_children[k]->CountDescendants();
    return n;
}

void QuadTree::Init(uint64 tileId, const int32* extent)
{
    qttools::TTileXY xy;
    qttools::DecodeTileId64(tileId, xy);
    m_column = int32(xy.column);
    m_row = int32(xy.row);
    m_level = int32(xy.level);
    if (extent) {
        for (int32 k = 0; k < 4; ++k)
            m_extent[k] = extent[k];
    } else {
        qttools::TTileRect r;
        qttools::TileXYToRect(CAmbrelDataCameraSpecific::TileSizes(), m_column, m_row,
                              uint32(m_level), r);
        m_extent[0] = r.x0;
        m_extent[1] = r.y0;
        m_extent[2] = r.x1;
        m_extent[3] = r.y1;
    }
    m_initialised = true;
}

bool QuadTree::IsFacing(const TConstantProps& props) const
{
    const CAmbrel& globe = *props.pAmbrel;
    const ICamera& camera = *props.camera;
    for (int32 k = 0; k < 4; ++k)
        if (globe.IsFacingCamera(m_corners[k], camera))
            return true;
    if (globe.IsFacingCamera(m_cornerSum / 4.0, camera))
        return true;
    if (m_level > 2)
        return false;
    // Large tiles can bulge over the horizon between their corners.
    for (int32 k = 0; k < 4; ++k)
        if (globe.IsFacingCamera((m_corners[k] + m_corners[(k + 1) & 3]) * 0.5, camera))
            return true;
    return false;
}

void QuadTree::Subdivide(uint64 tileId, TTileRenderList& out, uint32& deepest,
                         const TConstantProps& props, const int32* extent)
{
    if (!props.pAmbrel || !props.camera || !props.view || !props.record)
        return;
    CAmbrel& globe = *props.pAmbrel;
    if (!m_initialised) {
        Init(tileId, extent);
        const int32 xs[4] = {m_extent[0], m_extent[2], m_extent[2], m_extent[0]};
        const int32 ys[4] = {m_extent[1], m_extent[1], m_extent[3], m_extent[3]};
        m_cornerSum = Vec3<double>();
        for (int32 k = 0; k < 4; ++k) {
            m_corners[k] = globe.GeoToCartesian(xs[k], ys[k]);
            m_cornerSum += m_corners[k];
        }
        m_centrePoint = globe.GeoToCartesian(int32((int64(m_extent[0]) + m_extent[2]) / 2),
                                             int32((int64(m_extent[1]) + m_extent[3]) / 2));
    }

    if (!IsFacing(props)) {
        DropChildren();
        return;
    }

    // The enclosure test: skipped for the largest tiles, and for levels 3-5 when zoomed in.
    int32 midHeight = 0;
    bool heightsKnown = true;
    bool fullyInside = false;
    if (m_level > 2 && (m_level > 5 || props.zoomLevel <= 10.0f)) {
        // Without terrain the enclosure never changes (heights 0, known): asked once per node.
        const bool flat = !props.elevation && !props.record->HasElevation();
        if (!flat || !m_enclosureKept) {
            double points[3 * CAmbrelDataCameraSpecific::KMaxEnclosurePoints];
            int32 count = 0;
            heightsKnown =
                props.record->GetTileEnclosure(tileId, points, midHeight, count, m_level < 8);
            for (int32 k = 0; k < count; ++k)
                m_enclosure[k] = Vec3<double>(points[3 * k], points[3 * k + 1], points[3 * k + 2]);
            m_enclosureCount = count;
            m_enclosureKept = flat;
        }
        const C3DFrustum* frustum = props.view->GetFrustum();
        const int32 side =
            frustum ? frustum->ClassifyPointsBySides(m_enclosure, m_enclosureCount) : 1;
        if (side == 2) {
            DropChildren();
            return;
        }
        fullyInside = side == 0;
    }

    const int32 targetLevel = props.northUp ? int32(props.zoomLevel)
                                            : (props.maxLevel < KGlobeMaxLevel ? props.maxLevel
                                                                               : KGlobeMaxLevel);
    // North-up views report a level-14 tile listed before its heights are known, so that
    // they are asked for.
    const bool reportMissing = props.northUp && props.reportMissingElevation && !heightsKnown &&
                               m_level == KReportLevel && props.record;
    if (m_level >= targetLevel) {
        if (reportMissing)
            props.record->ReportMissingElevation(tileId);
        Emit(tileId, out, deepest, props, fullyInside);
        if (deepest < uint32(targetLevel))
            deepest = uint32(targetLevel);
        return;
    }
    const bool polar = m_level == 3 && (m_row == 0 || uint32(m_row) == props.lastPolarRow);

    if (props.northUp && props.culler) {
        int32 k = 0;
        const bool region = props.culler->IsBeyondStrip(m_extent, m_level, props, k);
        if (k == 7 && region)
            return;
        if (!(polar || region) && (heightsKnown || m_level < KReportLevel)) {
            Split(out, deepest, props);
            return;
        }
        if (reportMissing)
            props.record->ReportMissingElevation(tileId);
        Emit(tileId, out, deepest, props, fullyInside);
        return;
    }

    // Globe mode: project the corners (lifted to the tile's mean height with terrain).
    Vec2<double> projected[4];
    int32 inView = 0;
    for (int32 k = 0; k < 4; ++k) {
        if (props.elevation) {
            System::Assert(globe.GetRadius() == EARTH_RADIUS_OPENGL_UNITS,
                           "pConstantProps->pAmbrel->GetRadius() == EARTH_RADIUS_OPENGL_UNITS",
                           "QuadTree::Subdivide", __FILE__, __LINE__);
            m_corners[k] = Lifted(m_corners[k], midHeight);
        }
        bool inFront = false;
        projected[k] = props.view->WorldToScreen(m_corners[k], &inFront);
        if (inFront)
            ++inView;
    }
    float factor = 1.0f;
    if (props.focus) {
        // Tilted views: tiles much farther than the camera height refine less.
        const Vec3<double> points[5] = {m_centrePoint, m_corners[0], m_corners[1], m_corners[2],
                                        m_corners[3]};
        const Vec3<double> eye = props.camera->GetPosition();
        double nearest = 1e300;
        for (int32 k = 0; k < 5; ++k) {
            const double d = (Lifted(points[k], midHeight) - eye).Length();
            nearest = d < nearest ? d : nearest;
        }
        const double j = nearest > 0.0 ? props.cameraHeight / nearest : 1.0;
        if (j < KFarRatio && inView == 4 && m_level > 5)
            return;
        const double clamped = j < 0.0 ? 0.0 : (j > 1.0 ? 1.0 : j);
        factor = float(1.5 - 0.7 * clamped);
    }
    if (!polar && props.culler &&
        props.culler->NeedsRefine(tileId, projected, m_level, factor, props, inView))
        Split(out, deepest, props);
    else
        Emit(tileId, out, deepest, props, fullyInside);
}

void QuadTree::Emit(uint64 tileId, TTileRenderList& out, uint32& deepest,
                    const TConstantProps& props, bool fullyInside)
{
    auto entry = props.record->GetOrCreateTileRender(tileId, false);
    if (entry == props.record->End() || !entry->second)
        return;
    CTileRender& render = *entry->second;
    render.SetFullyInside(fullyInside);
    render.SetCullWeight(1.0f);
    render.SetLevelListed(false);
    render.SetOffScreen(false);
    render.SetVisible(true);
    out.push_back(entry->second);
    if (deepest < uint32(m_level))
        deepest = uint32(m_level);
}

void QuadTree::Split(TTileRenderList& out, uint32& deepest, const TConstantProps& props)
{
    const int32 xm = int32((int64(m_extent[0]) + m_extent[2]) / 2);
    const int32 ym = int32((int64(m_extent[1]) + m_extent[3]) / 2);
    const int32 extents[4][4] = {{m_extent[0], m_extent[1], xm, ym},
                                 {xm, m_extent[1], m_extent[2], ym},
                                 {xm, ym, m_extent[2], m_extent[3]},
                                 {m_extent[0], ym, xm, m_extent[3]}};
    const int32 dc[4] = {0, 1, 1, 0};
    const int32 dr[4] = {0, 0, 1, 1};
    for (int32 k = 0; k < 4; ++k) {
        if (!m_children[k])
            m_children[k] = new QuadTree();
        if (!m_children[k])
            continue; // out of memory: the child is left out
        const uint64 id = qttools::BuildTileId64(uint32(2 * m_column + dc[k]),
                                                 uint32(2 * m_row + dr[k]), uint32(m_level + 1));
        m_children[k]->Subdivide(id, out, deepest, props, extents[k]);
    }
}

} // namespace zp
