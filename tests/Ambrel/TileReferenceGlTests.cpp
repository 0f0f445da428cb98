// Reference images under Xvfb: a seeded 512 x 512 tile drawn through the primitive renderers
// against the same geometry stroked and filled by cairo. Per colour class, coverage is taken at
// 50 % on both sides; >= 99 % of the pixels either side covers lie within 1 px of the other's,
// lines of 4 px and wider and the polygons have an intersection-over-union >= 0.95 (thin lines
// differ by half a pixel between any two rasterisers: no IoU bound), and no differing pixel lies
// farther than 1.5 px from cairo's outline. A failure writes actual.png, expected.png and
// diff.png into the test's working folder (nothing binary is committed).

#include "../Renderer/GlTargetTest.h"
#include "TileScene.h"

#include <QtGui/QImage>

#include <functional>
#include <string>

namespace {

using namespace tiletest;

using TMask = std::vector<unsigned char>;

// A colour class: its coverage value (0-255) of an RGBA pixel; covered from 128 up.
struct TClass
{
    const char* name;
    std::function<int(const unsigned char* rgba)> value;
    bool iou;
};

bool Near(const TMask& m, int x, int y)
{
    static const int d[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& o : d) {
        const int nx = x + o[0], ny = y + o[1];
        if (nx >= 0 && ny >= 0 && nx < KTile && ny < KTile && m[size_t(ny) * KTile + nx])
            return true;
    }
    return false;
}

// Distance from (x, y) to the nearest pixel of the reference's outline, searched up to radius 2
// (99 beyond): a pixel whose 4-neighbours differ in coverage, or one the reference covers only
// partly (an antialiased edge, including slivers thinner than a pixel that never reach 50 %).
double OutlineDistance(const TMask& m, const TMask& partial, int x, int y)
{
    double best = 99.0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 1 || ny < 1 || nx >= KTile - 1 || ny >= KTile - 1)
                continue;
            const unsigned char v = m[size_t(ny) * KTile + nx];
            const bool outline =
                partial[size_t(ny) * KTile + nx] || m[size_t(ny) * KTile + nx - 1] != v ||
                m[size_t(ny) * KTile + nx + 1] != v || m[size_t(ny - 1) * KTile + nx] != v ||
                m[size_t(ny + 1) * KTile + nx] != v;
            if (outline)
                best = std::min(best, std::sqrt(double(dx * dx + dy * dy)));
        }
    return best;
}

class TileReferenceGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        mpc.SetHorizontalScale(1.0f);
        tex.reset(new zp::CMapTexture);
        tex->SetImageSource(zp::CMapTexture::TImageSource(&DrawCapImage));
        primitives.reset(new zp::PrimitivesRenderer);
        primitives->InitShaders(rnd.get());
    }
    void Release() override
    {
        tile.lines.ReleaseBuffers(rnd.get(), true);
        tile.polygons.ReleaseBuffers(rnd.get(), true);
        primitives.reset();
        tex.reset();
    }

    std::vector<unsigned char> DrawGl(const TScene& s, bool polygons, float minW, float maxW)
    {
        MakeTarget(KTile, KTile);
        rnd->SetBlendFunc(6, 7, 1, 7);
        rnd->SetClearColor(0xFF000000u);
        rnd->ClearColorBuffer();
        tex->Bind(rnd.get(), zp::CMapTexture::KRoundCaps);
        BuildTile(s, mpc, *tex, tile, polygons, minW, maxW);
        tile.lines.UploadBuffers(rnd.get());
        tile.polygons.UploadBuffers(rnd.get());
        DrawTile(rnd.get(), *primitives, *tex, tile);
        return Read();
    }
    std::vector<unsigned char> DrawReference(const TScene& s, bool polygons, float minW, float maxW)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KTile, KTile);
        cairo_t* cr = cairo_create(surface);
        DrawCairo(cr, s, polygons, minW, maxW);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        std::vector<unsigned char> out(size_t(KTile) * KTile * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < KTile; ++y)
            for (int x = 0; x < KTile; ++x) {
                zp::uint32 argb;
                std::memcpy(&argb, data + size_t(y) * stride + 4 * x, 4);
                unsigned char* o = &out[(size_t(y) * KTile + x) * 4];
                o[0] = (argb >> 16) & 0xFF;
                o[1] = (argb >> 8) & 0xFF;
                o[2] = argb & 0xFF;
                o[3] = argb >> 24;
            }
        cairo_surface_destroy(surface);
        return out;
    }
    void Save(const std::vector<unsigned char>& img, const std::string& name)
    {
        QImage q(img.data(), KTile, KTile, QImage::Format_RGBA8888);
        q.save(QString::fromStdString(name));
    }
    void Compare(const std::vector<unsigned char>& actual,
                 const std::vector<unsigned char>& expected, const std::vector<TClass>& classes,
                 const std::string& what)
    {
        bool failed = false;
        std::vector<unsigned char> diff(actual.size(), 0);
        for (const TClass& c : classes) {
            TMask a(size_t(KTile) * KTile), e(a.size()), partial(a.size());
            uint64_t na = 0, ne = 0, both = 0, either = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                a[i] = c.value(&actual[i * 4]) >= 128;
                const int ev = c.value(&expected[i * 4]);
                e[i] = ev >= 128;
                partial[i] = ev > 8 && ev < 247;
                na += a[i];
                ne += e[i];
                both += a[i] && e[i];
                either += a[i] || e[i];
            }
            uint64_t aNear = 0, eNear = 0, far = 0;
            double worst = 0.0;
            for (int y = 0; y < KTile; ++y)
                for (int x = 0; x < KTile; ++x) {
                    const size_t i = size_t(y) * KTile + x;
                    if (a[i] && Near(e, x, y))
                        ++aNear;
                    if (e[i] && Near(a, x, y))
                        ++eNear;
                    if (a[i] != e[i]) {
                        diff[i * 4 + (a[i] ? 0 : 1)] = 255;
                        diff[i * 4 + 3] = 255;
                        const double d = OutlineDistance(e, partial, x, y);
                        worst = std::max(worst, d);
                        far += d > 1.5;
                    }
                }
            const double nearA = na ? double(aNear) / na : 1.0;
            const double nearE = ne ? double(eNear) / ne : 1.0;
            const double iou = either ? double(both) / either : 1.0;
            EXPECT_GT(na, 0u) << what << " " << c.name;
            EXPECT_GE(nearA, 0.99) << what << " " << c.name;
            EXPECT_GE(nearE, 0.99) << what << " " << c.name;
            if (c.iou) {
                EXPECT_GE(iou, 0.95) << what << " " << c.name;
            }
            EXPECT_EQ(far, 0u) << what << " " << c.name << " worst " << worst;
            failed = failed || nearA < 0.99 || nearE < 0.99 || (c.iou && iou < 0.95) || far;
        }
        if (failed) {
            Save(actual, what + "-actual.png");
            Save(expected, what + "-expected.png");
            Save(diff, what + "-diff.png");
        }
    }

    zp::CMarginPointsCreator mpc;
    std::unique_ptr<zp::CMapTexture> tex;
    std::unique_ptr<zp::PrimitivesRenderer> primitives;
    TGlTile tile;
};

const std::vector<TClass>& Classes(bool iou)
{
    static const std::vector<TClass> wide = {
        {"polygons", [](const unsigned char* p) { return int(p[2]); }, true},
        {"lines", [](const unsigned char* p) { return int(std::max(p[0], p[1])); }, true},
        {"inner lines", [](const unsigned char* p) { return int(p[1]); }, true}};
    static const std::vector<TClass> thin = {
        {"lines", [](const unsigned char* p) { return int(std::max(p[0], p[1])); }, false}};
    return iou ? wide : thin;
}

TEST_F(TileReferenceGlTest, MatchesCairo)
{
    const TScene scene = MakeScene(20261218u);
    ASSERT_EQ(scene.polygons.size(), 100u);
    ASSERT_EQ(scene.lines.size(), 200u);
    const struct
    {
        const char* name;
        bool polygons;
        float minW, maxW;
    } layers[] = {{"wide", true, 4.0f, 100.0f}, {"thin", false, 0.0f, 4.0f}};
    for (const auto& l : layers) {
        const auto actual = DrawGl(scene, l.polygons, l.minW, l.maxW);
        const auto expected = DrawReference(scene, l.polygons, l.minW, l.maxW);
        Compare(actual, expected, Classes(l.polygons), l.name);
        tile.lines.ReleaseBuffers(rnd.get(), true);
        tile.polygons.ReleaseBuffers(rnd.get(), true);
        rnd->ResetActiveFramebuffer();
        rnd->DeleteFramebuffer(fb);
        rnd->DeleteTexture(target);
        fb = target = renderer::KNone;
    }
}

} // namespace
