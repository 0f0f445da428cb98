// The GPU object manager and the GL object primitives over the recording GL table: the book of
// names and bytes, lazy binds, deferred deletion, uploads with padding and repacking.

#include "RendererTestSupport.h"

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Strings/DString.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <fstream>

#include <numeric>

using namespace renderer;

namespace {

using rtest::RendererTest;

std::vector<unsigned char> Bytes(size_t n)
{
    std::vector<unsigned char> v(n);
    std::iota(v.begin(), v.end(), 1);
    return v;
}

uint32 Texture2D(rtest::TestRenderer& r, int32 w, int32 h, uint32 format,
                 const unsigned char* pixels)
{
    TTextureParams p;
    p.width = w;
    p.height = h;
    p.colorFormat = format;
    const void* faces[1] = {pixels};
    return r.CreateTextureFromPixels(p, faces);
}

TEST_F(RendererTest, TextureBytesAreChargedByWholeWords)
{
    struct Case
    {
        uint32 format;
        uint64 bytes;
    };
    const std::vector<unsigned char> pixels = Bytes(64);
    for (const Case& c : {Case{EClr_RGB24_8_8_8, 60}, Case{EClr_L8, 20}}) {
        const uint64 before = rnd->GetUsedMemory();
        const uint32 name = Texture2D(*rnd, 3, 5, c.format, pixels.data());
        ASSERT_NE(name, KNone);
        EXPECT_EQ(Mgr().FindTexture(name)->size, int64(c.bytes));
        EXPECT_EQ(rnd->GetUsedMemory() - before, c.bytes);
    }
}

TEST_F(RendererTest, DeletionWaitsForTheNextFrameAndTwiceIsRefused)
{
    const std::vector<unsigned char> pixels = Bytes(64);
    const uint32 name = Texture2D(*rnd, 4, 4, EClr_RGBA32_8_8_8_8, pixels.data());
    gl.calls.clear();
    EXPECT_TRUE(rnd->DeleteTexture(name));
    EXPECT_FALSE(rnd->DeleteTexture(name));
    EXPECT_EQ(gl.Count("DeleteTextures"), 0u);
    EXPECT_EQ(rnd->GetUsedMemory(), 64u); // still charged while queued
    rnd->BeginFrame(false);
    EXPECT_EQ(gl.Calls("DeleteTextures"),
              std::vector<std::string>{"DeleteTextures(1,[" + std::to_string(name) + "])"});
    EXPECT_EQ(rnd->GetUsedMemory(), 0u);

    // A release with a live context deletes at once.
    const uint32 vb = rnd->CreateVertexBuffer(nullptr, 8);
    gl.calls.clear();
    rnd->ReleaseResources(true);
    EXPECT_EQ(gl.Calls("DeleteBuffers"),
              std::vector<std::string>{"DeleteBuffers(1,[" + std::to_string(vb) + "])"});
}

TEST_F(RendererTest, DestroyingWhileBatchingDrawsNothing)
{
    auto* other = new rtest::TestRenderer(gl.Table());
    ASSERT_TRUE(other->Init(TContextPredicate()));
    const std::vector<unsigned char> pixels = Bytes(64);
    Texture2D(*other, 4, 4, EClr_RGBA32_8_8_8_8, pixels.data());
    other->BeginBatching();
    float pos[9] = {};
    T3DPolygon p;
    p.vertexCount = 3;
    p.positions = pos;
    ASSERT_TRUE(other->GetDefaultBatch()->Add3DPolygon(p, KPrimTriangles));
    gl.calls.clear();
    delete other; // deletes its texture in GL without reaching the (destroyed) draw path
    EXPECT_EQ(gl.Count("DeleteTextures"), 1u);
}

TEST_F(RendererTest, UpdateTextureRegionAppliesThePendingBindFirst)
{
    const std::vector<unsigned char> pixels = Bytes(64);
    const uint32 a = Texture2D(*rnd, 4, 4, EClr_RGBA32_8_8_8_8, pixels.data());
    Texture2D(*rnd, 4, 4, EClr_RGBA32_8_8_8_8, pixels.data());
    rnd->SetActiveTexture(a);
    gl.calls.clear();
    rnd->UpdateTextureRegion(TRect{3, 2, 1, 1}, EClr_RGBA32_8_8_8_8, pixels.data());
    const std::vector<std::string> expected = {"BindTexture(3553," + std::to_string(a) + ")",
                                               "TexSubImage2D(3553,0,3,2,2,1,6408,5121,ptr)"};
    EXPECT_EQ(gl.calls, expected);
    gl.calls.clear();
    rnd->UpdateTextureRegion(TRect{0, 0, 1, 1}, 0x1234, pixels.data());
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(RendererTest, CubeMapWithAFailingFaceLeavesNothing)
{
    const std::vector<unsigned char> pixels = Bytes(64);
    const void* faces[6] = {pixels.data(), pixels.data(), pixels.data(),
                            pixels.data(), pixels.data(), pixels.data()};
    TTextureParams p;
    p.kind = KTexCube;
    p.width = p.height = 4;
    p.colorFormat = 0x9999; // no GL format: every face upload fails
    EXPECT_EQ(rnd->CreateTextureFromPixels(p, faces), KNone);
    EXPECT_EQ(rnd->GetActiveTexture(KTexCube), KNone);
    EXPECT_EQ(rnd->GetUsedMemory(), 0u);
    EXPECT_EQ(gl.Count("DeleteTextures"), 1u);

    p.colorFormat = EClr_RGBA32_8_8_8_8;
    const uint32 cube = rnd->CreateTextureFromPixels(p, faces);
    ASSERT_NE(cube, KNone);
    // Faces go from 5 down to 0.
    ASSERT_EQ(gl.images.size(), 6u);
    EXPECT_EQ(gl.images.front().target, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5));
    EXPECT_EQ(gl.images.back().target, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    EXPECT_EQ(rnd->GetUsedMemory(), 6u * 64u);
}

TEST_F(RendererTest, ArrayAndVolumeTextures)
{
    struct Case
    {
        int32 kind, layers;
        bool created;
    };
    const std::vector<unsigned char> pixels = Bytes(64);
    const void* layers[1] = {pixels.data()};
    for (const Case& c :
         {Case{KTex2DArray, 0, true}, Case{KTex2DArray, 1, false}, Case{KTex3D, 1, false}}) {
        TTextureParams p;
        p.kind = c.kind;
        p.depth = c.layers;
        p.width = p.height = 4;
        const uint32 name = rnd->CreateTextureFromPixels(p, layers);
        EXPECT_EQ(name != KNone, c.created) << c.kind << "/" << c.layers;
        if (c.created) {
            EXPECT_EQ(Mgr().FindTexture(name)->size, 0);
        }
    }
}

TEST_F(RendererTest, UpdateBufferClampsToTheBuffer)
{
    const std::vector<unsigned char> data = Bytes(100);
    const uint32 vb = rnd->CreateVertexBuffer(data.data(), 64);
    ASSERT_NE(vb, KNone);
    struct Case
    {
        uint32 offset, size;
        std::string call; // empty: nothing written
    };
    const Case cases[] = {{10, 100, "BufferSubData(34962,10,54,ptr)"},
                          {64, 4, ""},
                          {0, 8, "BufferSubData(34962,0,8,ptr)"}};
    for (const Case& c : cases) {
        gl.calls.clear();
        rnd->UpdateBuffer(vb, data.data(), c.offset, c.size);
        const auto writes = gl.Calls("BufferSubData");
        if (c.call.empty())
            EXPECT_TRUE(writes.empty());
        else
            EXPECT_EQ(writes, std::vector<std::string>{c.call});
    }
}

TEST_F(RendererTest, ReleaseWithADeadContextDropsEverythingWithoutGl)
{
    const std::vector<unsigned char> data = Bytes(64);
    Texture2D(*rnd, 4, 4, EClr_RGBA32_8_8_8_8, data.data());
    rnd->CreateIndexBuffer(data.data(), 32);
    const uint64 peak = rnd->GetPeakMemory();
    EXPECT_EQ(peak, 96u);
    gl.calls.clear();
    alive = false;
    rnd->ReleaseResources(true); // the context is gone: nothing changes
    EXPECT_EQ(rnd->GetUsedMemory(), 96u);
    rnd->ReleaseResources(false);
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_EQ(rnd->GetUsedMemory(), 0u);
    EXPECT_EQ(rnd->GetPeakMemory(), peak);
}

TEST_F(RendererTest, TextureBindsAreLazy)
{
    const std::vector<unsigned char> data = Bytes(64);
    const uint32 a = Texture2D(*rnd, 4, 4, EClr_RGBA32_8_8_8_8, data.data());
    const uint32 b = Texture2D(*rnd, 4, 4, EClr_RGBA32_8_8_8_8, data.data());
    gl.calls.clear();
    rnd->SetActiveTexture(a);
    rnd->SetActiveTexture(b);
    rnd->SetActiveTexture(a);
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_EQ(rnd->GetActiveTexture(KTex2D), a);
    // b was bound last by its creation: one bind of a, then nothing more.
    EXPECT_TRUE(Mgr().ApplyTextureBindings(false));
    EXPECT_EQ(gl.Calls("BindTexture"),
              std::vector<std::string>{"BindTexture(3553," + std::to_string(a) + ")"});
    gl.calls.clear();
    EXPECT_FALSE(Mgr().ApplyTextureBindings(false));
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_TRUE(Mgr().AreTextureBindingsApplied());
}

TEST_F(RendererTest, BufferAndFramebufferBindsSkipTheActiveName)
{
    const uint32 vb = rnd->CreateVertexBuffer(nullptr, 16);
    const uint32 ib = rnd->CreateIndexBuffer(nullptr, 16);
    gl.calls.clear();
    Mgr().SetActiveVertexBuffer(vb);
    Mgr().SetActiveVertexBuffer(vb);
    Mgr().SetActiveVertexBuffer(ib); // not a vertex buffer: logged, the active one stays
    EXPECT_EQ(gl.Count("BindBuffer"), 1u);
    EXPECT_EQ(Mgr().GetActiveVertexBuffer(), vb);
    rnd->SetActiveFramebuffer(KNone); // already the default
    EXPECT_EQ(gl.Count("BindFramebuffer"), 0u);
}

TEST_F(RendererTest, ARegisteredNameHandedOutAgainIsDeletedAndNotCharged)
{
    const uint32 vb = rnd->CreateVertexBuffer(nullptr, 16);
    gl.forcedNames.push_back(vb);
    gl.calls.clear();
    EXPECT_EQ(rnd->CreateVertexBuffer(nullptr, 100), KNone);
    EXPECT_EQ(gl.Count("DeleteBuffers"), 1u);
    EXPECT_EQ(rnd->GetUsedMemory(), 16u);
}

TEST_F(RendererTest, OffscreensOfOtherDepthsAreRefused)
{
    zp::Offscreen image(4, 4, 8, zp::Offscreen::KKindMemory, zp::clrTypeRGB, 4);
    zp::Offscreen* images[1] = {&image};
    TTextureParams p;
    EXPECT_EQ(rnd->CreateTextureFromOffscreens(p, images), KNone);
    EXPECT_EQ(gl.Count("TexImage2D"), 0u);

    zp::Offscreen rgb(3, 5, 24, zp::Offscreen::KKindMemory, zp::clrTypeRGB, 4);
    images[0] = &rgb;
    const uint32 name = rnd->CreateTextureFromOffscreens(p, images);
    ASSERT_NE(name, KNone);
    EXPECT_EQ(Mgr().FindTexture(name)->size, 60);
    EXPECT_EQ(gl.images.back().format, GLenum(GL_RGB));
}

TEST_F(RendererTest, OffscreenRowsAreReadAtTheirOwnAlignment)
{
    // Alignment 1: 9-byte rows, repacked to GL's 4-byte rows.
    zp::Offscreen image(3, 2, 24, zp::Offscreen::KKindMemory, zp::clrTypeRGB, 1);
    for (uint32 i = 0; i < 18; ++i)
        image.GetImage()[i] = uint8_t(i + 1);
    zp::Offscreen* images[1] = {&image};
    TTextureParams p;
    ASSERT_NE(rnd->CreateTextureFromOffscreens(p, images), KNone);
    const rtest::TexImage& uploaded = gl.images.back();
    ASSERT_EQ(uploaded.data.size(), 24u);
    EXPECT_EQ(uploaded.data[12], 10); // the second row starts with the tenth byte
}

TEST_F(RendererTest, TexturesFromImageFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage png(5, 3, QImage::Format_RGB888);
    png.fill(QColor(10, 20, 30));
    const std::string pngPath = (dir.path() + "/a.png").toStdString();
    ASSERT_TRUE(png.save(QString::fromStdString(pngPath)));
    // A 2 x 2 uncompressed true-colour TGA (type 2, 24 bits, bottom-up rows of B,G,R).
    const std::string tgaPath = (dir.path() + "/b.tga").toStdString();
    {
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
        std::ofstream f(tgaPath, std::ios::binary);
        f.write(reinterpret_cast<const char*>(header), sizeof header);
        for (int i = 0; i < 4; ++i)
            f.put(char(1)).put(char(2)).put(char(3));
    }
    struct Case
    {
        std::string path;
        int32 kind;
        GLsizei width;
        bool created;
    };
    const Case cases[] = {{pngPath, 0, 5, true},
                          {pngPath, 1, 5, true},
                          {tgaPath, 4, 2, true},
                          {pngPath, 5, 0, false},
                          {pngPath + ".missing", 1, 0, false}};
    for (const Case& c : cases) {
        zp::StringW path;
        path.Set(c.path.c_str());
        gl.images.clear();
        TTextureParams p;
        const uint32 name = rnd->CreateTextureFromFiles(p, &path, c.kind, 24);
        EXPECT_EQ(name != KNone, c.created) << c.path << " kind " << c.kind;
        if (!c.created)
            continue;
        ASSERT_EQ(gl.images.size(), 1u);
        EXPECT_EQ(gl.images[0].width, c.width);
        EXPECT_EQ(gl.images[0].format, GLenum(GL_RGB));
        if (c.kind != 4) {
            EXPECT_EQ(gl.images[0].data[0], 10);
            EXPECT_EQ(gl.images[0].data[2], 30);
        } else {
            EXPECT_EQ(gl.images[0].data[0], 3); // red first in GL's order
        }
    }
}

// Listeners are called outside the lock, so one may unregister itself from its callback.
TEST_F(RendererTest, ListenersMayUnregisterWhileNotified)
{
    struct Listener : IRenderingListener
    {
        void OnResourcesReleased() override
        {
            ++calls;
            owner->UnregisterObserver(this);
        }
        IRenderer* owner = nullptr;
        int calls = 0;
    } listener;
    listener.owner = rnd;
    rnd->RegisterObserver(&listener);
    rnd->ReleaseResources(true);
    rnd->ReleaseResources(true);
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(RendererTest, PaddingToPowersOfTwoZeroesTheMargin)
{
    struct Case
    {
        int32 w, h;
        GLsizei upW, upH;
    };
    for (const Case& c : {Case{20, 5, 32, 16}, Case{16, 16, 16, 16}}) {
        const std::vector<unsigned char> pixels = Bytes(size_t(c.w) * c.h * 4);
        TTextureParams p;
        p.width = c.w;
        p.height = c.h;
        p.padToPowerOfTwo = 1;
        const void* faces[1] = {pixels.data()};
        ASSERT_NE(rnd->CreateTextureFromPixels(p, faces), KNone);
        const rtest::TexImage& image = gl.images.back();
        EXPECT_EQ(image.width, c.upW);
        EXPECT_EQ(image.height, c.upH);
        for (int32 y = 0; y < c.upH; ++y)
            for (int32 x = 0; x < c.upW * 4; ++x) {
                const unsigned char expected =
                    (y < c.h && x < c.w * 4) ? pixels[size_t(y) * c.w * 4 + x] : 0;
                ASSERT_EQ(image.data[size_t(y) * c.upW * 4 + x], expected) << x << "," << y;
            }
    }
}

TEST_F(RendererTest, RowAlignmentRepacksToFourBytes)
{
    // 3 RGB pixels: 9-byte rows at alignment 1 become 12-byte rows.
    const std::vector<unsigned char> pixels = Bytes(9 * 2);
    TTextureParams p;
    p.width = 3;
    p.height = 2;
    p.colorFormat = EClr_RGB24_8_8_8;
    p.rowAlignment = 1;
    const void* faces[1] = {pixels.data()};
    ASSERT_NE(rnd->CreateTextureFromPixels(p, faces), KNone);
    const rtest::TexImage& image = gl.images.back();
    ASSERT_EQ(image.data.size(), 24u);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 9, image.data.begin()));
    EXPECT_TRUE(std::equal(pixels.begin() + 9, pixels.end(), image.data.begin() + 12));
}

TEST_F(RendererTest, FramebufferStatusMessagesAndDefaultRebind)
{
    struct Case
    {
        GLenum status;
        bool created;
    };
    rnd->SetDefaultFramebuffer(7);
    for (const Case& c :
         {Case{GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, false},
          Case{GL_FRAMEBUFFER_UNSUPPORTED, false}, Case{GL_FRAMEBUFFER_COMPLETE, true}}) {
        gl.framebufferStatus = c.status;
        gl.calls.clear();
        const uint32 fb = rnd->CreateFramebuffer(KNone, KNone, KNone);
        EXPECT_EQ(fb != KNone, c.created);
        EXPECT_EQ(gl.Calls("BindFramebuffer").back(), "BindFramebuffer(36160,7)");
        EXPECT_EQ(gl.Count("FramebufferTexture2D") + gl.Count("FramebufferRenderbuffer"), 0u);
    }
}

TEST_F(RendererTest, NoneDeletionsAndPackedDepthStencil)
{
    gl.calls.clear();
    EXPECT_FALSE(rnd->DeleteRenderbuffer(KNone));
    EXPECT_FALSE(rnd->DeleteTextureObject(KNone));
    EXPECT_FALSE(rnd->DeleteBufferObject(KNone));
    EXPECT_FALSE(rnd->DeleteFramebufferObject(KNone));
    EXPECT_EQ(rnd->CreateDepthStencilRenderbuffer(8, 8), KNone);
    EXPECT_FALSE(rnd->IsPackedDepthStencilSupported());
    EXPECT_TRUE(gl.calls.empty());
    const uint32 depth = rnd->CreateDepthRenderbuffer(8, 8);
    EXPECT_EQ(gl.Calls("RenderbufferStorage"),
              std::vector<std::string>{"RenderbufferStorage(36161,33189,8,8)"});
    alive = false;
    EXPECT_FALSE(rnd->DeleteRenderbuffer(depth));
    alive = true;
    EXPECT_TRUE(rnd->DeleteRenderbuffer(depth));
}

TEST_F(RendererTest, TextureFilterCodes)
{
    struct Case
    {
        int32 noMipmaps, linearMin, linearMip;
        GLint minFilter;
    };
    const Case cases[] = {{1, 1, 0, GL_LINEAR},
                          {1, 0, 1, GL_NEAREST},
                          {0, 1, 0, GL_LINEAR_MIPMAP_NEAREST},
                          {0, 0, 1, GL_NEAREST_MIPMAP_LINEAR},
                          {0, 1, 1, GL_LINEAR_MIPMAP_LINEAR}};
    for (const Case& c : cases) {
        TTextureParams p;
        p.noMipmaps = c.noMipmaps;
        p.linearMin = c.linearMin;
        p.linearMip = c.linearMip;
        gl.calls.clear();
        rnd->ApplyTextureFilter(p);
        EXPECT_EQ(gl.Calls("TexParameteri").front(),
                  "TexParameteri(3553,10241," + std::to_string(c.minFilter) + ")");
    }
}

} // namespace
