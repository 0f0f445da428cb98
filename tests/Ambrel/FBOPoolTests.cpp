// The framebuffer pool over a counting renderer (recording GL table): kind keys, lending and
// giving back, trimming, set-up and teardown, context loss, and that every object the pool
// makes is deleted exactly once.

#include "SceneCoreTestSupport.h"

#include "Ambrel/FBOPoolMgr.h"

#include <memory>

namespace {

using renderer::KNone;
using zp::NCFBOPoolMgr;
using zptest::CapturedLines;
using zptest::CaptureMutex;
using TexEntry = NCFBOPoolMgr::TTextureEntry;
using FbEntry = NCFBOPoolMgr::TFramebufferEntry;

constexpr zp::uint32 KRgba = renderer::EClr_RGBA32_8_8_8_8;

// A pool whose tests may seed idle entries.
class SeededPool : public NCFBOPoolMgr
{
public:
    using NCFBOPoolMgr::NCFBOPoolMgr;
    void AddIdleTexture(zp::int32 id, zp::uint16 key, zp::uint8 locked = 0)
    {
        m_textures.push_back(TexEntry{id, key, locked});
    }
    void AddIdleFramebuffer(zp::int32 tex, zp::uint16 key, zp::int32 fb, zp::uint8 locked = 0)
    {
        m_framebuffers.push_back(FbEntry{tex, key, locked, fb});
    }
};

TEST(FBOPoolKindKey, KeysFollowSizeFormatAndType)
{
    const struct
    {
        zp::int32 w, h;
        zp::uint32 format, type;
        zp::uint16 key;
    } cases[] = {
        {256, 256, KRgba, 0, 0x8800},
        {256, 512, KRgba, 0, 0x8900},
        {512, 256, KRgba, 0, 0x9800},
        {1, 1, KRgba, 0, 0x0000},
        {0, 0, KRgba, 0, 0x0000},
        {4096, 2, KRgba, 0, 0xC100},
        {256, 256, renderer::EClr_R32F, 0, 0x8840},
        {256, 256, renderer::EClr_RGB16_5_6_5, 0, 0x8830},
        {256, 256, renderer::EClr_RGB24_8_8_8, 0, 0x8820},
        {256, 256, renderer::EClr_RGBA16_5_5_5_1, 0, 0x8810},
        {256, 256, KRgba, 7, 0x8807},
        {256, 256, KRgba, 0x1F, 0x880F}, // only the low 4 bits of the type
    };
    for (const auto& c : cases)
        EXPECT_EQ(NCFBOPoolMgr::KindKey(c.w, c.h, c.format, c.type), c.key)
            << c.w << "x" << c.h << " " << std::hex << c.format << " " << c.type;
    EXPECT_EQ(NCFBOPoolMgr::KindKey(256, 256, KRgba, 1), NCFBOPoolMgr::KindKey(256, 256, KRgba, 1));
}

TEST(FBOPoolKindKey, OnlyZeroAndMinusOneAreInvalidIds)
{
    const struct
    {
        zp::int32 id;
        bool valid;
    } cases[] = {{0, false}, {-1, false}, {1, true}, {-2, true}, {0x7FFFFFFF, true}};
    for (const auto& c : cases)
        EXPECT_EQ(NCFBOPoolMgr::IsValidId(c.id), c.valid) << c.id;
}

class FBOPoolTest : public zptest::CountingRendererTest
{
protected:
    void SetUp() override
    {
        CountingRendererTest::SetUp();
        clock.ms = 100000;
        pool.reset(new SeededPool(&clock));
        pool->SetRenderer(rnd);
        pool->Init();
    }
    void Release() override { pool.reset(); }

    // Every object the renderer made was deleted exactly once, and nothing else was deleted.
    void ExpectEachDeletedOnce()
    {
        EXPECT_EQ(rnd->texturesDeleted, rnd->texturesCreated);
        EXPECT_EQ(rnd->framebuffersDeleted, rnd->framebuffersCreated);
    }

    zptest::ManualClock clock;
    std::unique_ptr<SeededPool> pool;
};

TEST_F(FBOPoolTest, InitRegistersAndReservesFiftyAndOneHundred)
{
    EXPECT_EQ(rnd->registered, 1);
    EXPECT_TRUE(pool->GetTextures().empty());
    EXPECT_TRUE(pool->GetFramebuffers().empty());
    EXPECT_GE(pool->GetTextures().capacity(), 50u);
    EXPECT_GE(pool->GetFramebuffers().capacity(), 100u);
    EXPECT_EQ(pool->GetLastTrimTime(), 0);
    pool.reset();
    EXPECT_EQ(rnd->unregistered, 1);
}

TEST_F(FBOPoolTest, LockedKindCreatesAndReleaseDeletes)
{
    const TexEntry a = pool->AcquireTexture(256, 256, KRgba, 0);
    const TexEntry b = pool->AcquireTexture(256, 256, KRgba, 0);
    ASSERT_NE(a.textureId, -1);
    ASSERT_NE(b.textureId, -1);
    EXPECT_NE(a.textureId, b.textureId); // the first is locked: a second texture
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.locked, 1);
    EXPECT_EQ(pool->GetTextures().size(), 2u);

    pool->ReleaseTexture(a.textureId);
    EXPECT_EQ(rnd->texturesDeleted[zp::uint32(a.textureId)], 1);
    ASSERT_EQ(pool->GetTextures().size(), 1u);
    EXPECT_EQ(pool->GetTextures()[0].textureId, b.textureId);

    const FbEntry f = pool->AcquireFramebuffer(512, 512, KRgba, 0);
    ASSERT_NE(f.textureId, -1);
    ASSERT_NE(f.framebufferId, -1);
    EXPECT_EQ(f.key, NCFBOPoolMgr::KindKey(512, 512, KRgba, 0));
    pool->ReleaseFramebuffer(f.textureId, f.framebufferId);
    EXPECT_TRUE(pool->GetFramebuffers().empty());
    EXPECT_EQ(rnd->framebuffersDeleted[zp::uint32(f.framebufferId)], 1);
    EXPECT_EQ(rnd->texturesDeleted[zp::uint32(f.textureId)], 1);
}

TEST_F(FBOPoolTest, IdleEntriesOfTheKindAreLentAgain)
{
    const zp::uint16 key = NCFBOPoolMgr::KindKey(256, 256, KRgba, 0);
    pool->AddIdleTexture(41, NCFBOPoolMgr::KindKey(512, 512, KRgba, 0));
    pool->AddIdleTexture(42, key);
    pool->AddIdleFramebuffer(43, key, 44);
    const TexEntry t = pool->AcquireTexture(256, 256, KRgba, 0);
    EXPECT_EQ(t.textureId, 42);
    EXPECT_EQ(pool->GetTextures()[1].locked, 1);
    const FbEntry f = pool->AcquireFramebuffer(256, 256, KRgba, 0);
    EXPECT_EQ(f.framebufferId, 44);
    EXPECT_EQ(f.textureId, 43);
    EXPECT_TRUE(rnd->texturesCreated.empty());
    pool->ContextReset(); // the seeded ids are not the renderer's
}

TEST_F(FBOPoolTest, MinusOneReleasesDoNothing)
{
    pool->AcquireTexture(64, 64, KRgba, 0);
    pool->AcquireFramebuffer(64, 64, KRgba, 0);
    pool->ReleaseTexture(-1);
    pool->ReleaseFramebuffer(-1, -1);
    pool->ReleaseTexture(12345);         // not in the list
    pool->ReleaseFramebuffer(12345, 77); // not in the list
    EXPECT_EQ(rnd->Deletions(), 0);
    EXPECT_EQ(pool->GetTextures().size(), 1u);
    EXPECT_EQ(pool->GetFramebuffers().size(), 1u);
}

TEST_F(FBOPoolTest, ReleasingAnUnlockedTextureAssertsAndStillDeletes)
{
    const TexEntry t = pool->AcquireTexture(64, 64, KRgba, 0);
    pool->ContextReset();
    pool->AddIdleTexture(t.textureId, t.key, 0);
    pool->ReleaseTexture(t.textureId);
    EXPECT_EQ(rnd->texturesDeleted[zp::uint32(t.textureId)], 1);
    EXPECT_TRUE(pool->GetTextures().empty());
    std::lock_guard<std::mutex> lock(CaptureMutex());
    bool asserted = false;
    for (const auto& line : CapturedLines())
        asserted |= line.text.find("(*listItem).bLocked") != std::string::npos &&
                    line.text.find("NCFBOPoolMgr::ReleaseTexture") != std::string::npos;
    EXPECT_TRUE(asserted);
}

TEST_F(FBOPoolTest, ContextLossThenClearDeletesNothing)
{
    for (int i = 0; i < 3; ++i) {
        pool->AcquireTexture(128, 128, KRgba, 0);
        pool->AcquireFramebuffer(256, 256, KRgba, 0);
    }
    rnd->ReleaseResources(false); // the renderer lost its context and tells its listeners
    EXPECT_TRUE(pool->GetTextures().empty());
    EXPECT_TRUE(pool->GetFramebuffers().empty());
    pool->ReleaseAll();
    pool.reset();
    EXPECT_EQ(rnd->Deletions(), 0);
}

TEST_F(FBOPoolTest, TrimRunsOncePerFiveSeconds)
{
    const zp::uint16 key = NCFBOPoolMgr::KindKey(256, 256, KRgba, 0);
    const struct
    {
        zp::int64 ms;
        bool trims;
    } steps[] = {{100000, true}, {102000, false}, {104999, false}, {105000, true}, {105001, false}};
    for (const auto& s : steps) {
        clock.ms = s.ms;
        pool->AddIdleTexture(-1, key); // ids of -1: the trim's deletes never reach the renderer
        for (int i = 0; i < 9; ++i)
            pool->AddIdleTexture(-1, key);
        const size_t before = pool->GetTextures().size();
        pool->Trim();
        EXPECT_EQ(pool->GetTextures().size() < before, s.trims) << s.ms;
        pool->ContextReset();
    }
    EXPECT_EQ(pool->GetLastTrimTime(), 105000);
    EXPECT_EQ(rnd->Deletions(), 0);
}

TEST_F(FBOPoolTest, TrimKeepsLockedAndTheFirstIdlePerKind)
{
    const zp::uint16 a = NCFBOPoolMgr::KindKey(256, 256, KRgba, 0);
    const zp::uint16 b = NCFBOPoolMgr::KindKey(512, 512, KRgba, 0);
    // Framebuffers: 6 idle of kind a between locked ones, 2 idle of kind b.
    for (int i = 0; i < 6; ++i)
        pool->AddIdleFramebuffer(100 + i, a, 200 + i);
    pool->AddIdleFramebuffer(110, a, 210, 1);
    pool->AddIdleFramebuffer(111, b, 211);
    pool->AddIdleFramebuffer(112, b, 212);
    // Textures: 10 idle of kind a, one locked.
    for (int i = 0; i < 10; ++i)
        pool->AddIdleTexture(300 + i, a);
    pool->AddIdleTexture(320, a, 1);
    pool->Trim();

    std::vector<int> framebuffers, textures;
    for (const FbEntry& e : pool->GetFramebuffers())
        framebuffers.push_back(e.framebufferId);
    for (const TexEntry& e : pool->GetTextures())
        textures.push_back(e.textureId);
    EXPECT_EQ(framebuffers, (std::vector<int>{200, 201, 202, 203, 210, 211, 212}));
    EXPECT_EQ(textures, (std::vector<int>{300, 301, 302, 303, 304, 305, 306, 307, 320}));
    EXPECT_EQ(rnd->framebuffersDeleted, (std::map<renderer::uint32, int>{{204, 1}, {205, 1}}));
    EXPECT_EQ(rnd->texturesDeleted,
              (std::map<renderer::uint32, int>{{104, 1}, {105, 1}, {308, 1}, {309, 1}}));
    pool->ContextReset();
}

TEST_F(FBOPoolTest, ReleaseAllSkipsZeroAndMinusOneIds)
{
    pool->AddIdleTexture(0, 1);
    pool->AddIdleTexture(-1, 1);
    pool->AddIdleTexture(51, 1);
    pool->AddIdleFramebuffer(0, 2, -1);
    pool->AddIdleFramebuffer(52, 2, 0);  // no framebuffer: the entry is left alone
    pool->AddIdleFramebuffer(-1, 2, 53); // a framebuffer without texture: only it goes
    pool->AddIdleFramebuffer(54, 2, 55);
    pool->ReleaseAll();
    EXPECT_EQ(rnd->texturesDeleted, (std::map<renderer::uint32, int>{{51, 1}, {54, 1}}));
    EXPECT_EQ(rnd->framebuffersDeleted, (std::map<renderer::uint32, int>{{53, 1}, {55, 1}}));
    EXPECT_TRUE(pool->GetTextures().empty());
    EXPECT_TRUE(pool->GetFramebuffers().empty());
    EXPECT_EQ(rnd->unregistered, 1);
}

TEST_F(FBOPoolTest, FailedCreationsGiveMinusOneAndNeverReachDelete)
{
    rnd->textureAnswers = {KNone};
    const TexEntry t = pool->AcquireTexture(64, 64, KRgba, 0);
    EXPECT_EQ(t.textureId, -1);
    EXPECT_EQ(pool->GetTextures().size(), 1u); // kept as the renderer answered

    rnd->failFramebuffers = true;
    const FbEntry f = pool->AcquireFramebuffer(64, 64, KRgba, 0);
    EXPECT_EQ(f.textureId, -1);
    EXPECT_EQ(f.framebufferId, -1);
    // The texture made for the failed framebuffer went at once.
    EXPECT_EQ(rnd->texturesDeleted, rnd->texturesCreated);
    EXPECT_EQ(rnd->texturesCreated.size(), 1u);
    pool->ReleaseAll();
    EXPECT_EQ(rnd->Deletions(), 1);
}

TEST_F(FBOPoolTest, FramebufferCreationKeepsTheBoundTexture)
{
    rnd->SetActiveTextureUnit(0);
    const TexEntry bound = pool->AcquireTexture(32, 32, KRgba, 0);
    rnd->SetActiveTexture(zp::uint32(bound.textureId));
    rnd->Enable(renderer::EPF_DepthTest | renderer::EPF_StencilTest);
    const FbEntry f = pool->AcquireFramebuffer(256, 256, KRgba, 0);
    ASSERT_NE(f.framebufferId, -1);
    EXPECT_EQ(rnd->GetActiveTexture(renderer::KTex2D), zp::uint32(bound.textureId));
    EXPECT_FALSE(rnd->IsEnabled(renderer::EPF_DepthTest));
    EXPECT_FALSE(rnd->IsEnabled(renderer::EPF_StencilTest));
}

TEST_F(FBOPoolTest, KeptEntriesAreRecreatedAndDeleted)
{
    FbEntry f;
    ASSERT_TRUE(pool->RecreateFramebuffer(f, 256, 256, KRgba, 2));
    EXPECT_EQ(f.key, NCFBOPoolMgr::KindKey(256, 256, KRgba, 2));
    const FbEntry first = f;
    ASSERT_TRUE(pool->RecreateFramebuffer(f, 512, 512, KRgba, 2));
    EXPECT_EQ(rnd->framebuffersDeleted[zp::uint32(first.framebufferId)], 1);
    EXPECT_EQ(rnd->texturesDeleted[zp::uint32(first.textureId)], 1);
    pool->DeleteFramebuffer(f);
    EXPECT_EQ(f.textureId, -1);
    EXPECT_EQ(f.framebufferId, -1);

    TexEntry t;
    ASSERT_TRUE(pool->RecreateTexture(t, 128, 128, KRgba, 0));
    ASSERT_TRUE(pool->RecreateTexture(t, 128, 128, KRgba, 0));
    pool->DeleteTexture(t);
    pool->DeleteTexture(t); // -1 now: nothing
    EXPECT_TRUE(pool->GetTextures().empty());
    ExpectEachDeletedOnce();
}

// Panning churn: each frame acquires tiles of two sizes, gives some back, trims; a context
// loss in the middle voids what the pool held; the pool is finally cleared.
TEST_F(FBOPoolTest, EveryObjectIsDeletedExactlyOnce)
{
    std::vector<FbEntry> held;
    std::vector<TexEntry> heldTextures;
    for (int frame = 0; frame < 12; ++frame) {
        clock.ms += 1700;
        for (int i = 0; i < 6; ++i) {
            held.push_back(pool->AcquireFramebuffer(i % 2 ? 256 : 512, i % 2 ? 256 : 512, KRgba, 0));
            heldTextures.push_back(pool->AcquireTexture(256, 256, KRgba, 1));
        }
        for (size_t i = 0; i + 3 < held.size(); i += 2) {
            pool->ReleaseFramebuffer(held[i].textureId, held[i].framebufferId);
            held.erase(held.begin() + long(i));
        }
        if (heldTextures.size() > 4) {
            pool->ReleaseTexture(heldTextures.front().textureId);
            heldTextures.erase(heldTextures.begin());
        }
        pool->Trim();
    }
    pool->ReleaseAll();
    ExpectEachDeletedOnce();
    EXPECT_FALSE(rnd->texturesCreated.empty());
    EXPECT_FALSE(rnd->framebuffersCreated.empty());
}

TEST_F(FBOPoolTest, NothingIsDeletedAfterContextLoss)
{
    for (int i = 0; i < 4; ++i) {
        pool->AcquireFramebuffer(256, 256, KRgba, 0);
        pool->AcquireTexture(256, 256, KRgba, 0);
    }
    const int before = rnd->Deletions();
    pool->OnResourcesReleased();
    clock.ms += 10000;
    pool->Trim();
    pool.reset();
    EXPECT_EQ(rnd->Deletions(), before);
}

} // namespace
