// Vector image streams and containers: compact numbers, the stream kinds, headers, containers and
// loading into the renderer's stream.

#include "CvgTestSupport.h"
#include "PlatformFixture.h"

#include "Graphics/CVG/CVGImageStream.h"
#include "Graphics/CVG/CVGMgr.h"
#include "Graphics/CVG/CVGRenderer.h"
#include "Platform/IO/FileStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace zp;
using zptest::Bytes;

namespace {

class CvgStreamTest : public zptest::PlatformTest
{
protected:
    CCVGRenderer& Renderer() { return *CCVGRenderer::GetProcessInstance(); }
};

struct LiteCase
{
    Bytes bytes;
    float asFloat;
    int32 asInt;
    size_t consumed;
};

TEST_F(CvgStreamTest, CompactNumbersReadAsHundredths)
{
    const LiteCase cases[] = {
        {{0x90, 0x68}, 42.0f, 42, 2},         {{0x80, 0x64}, 1.0f, 1, 2},
        {{0x80, 0x00}, 0.0f, 0, 2},           {{0xFF, 0xFF}, -0.01f, 0, 2},
        {{0xC0, 0x00}, -163.84f, -163, 2},    {{0xBF, 0xFF}, 163.83f, 163, 2},
        {{0xFF, 0x9C}, -1.0f, -1, 2},         {{0x80, 0x95}, 1.49f, 1, 2},
        {{0x80, 0xFA}, 2.5f, 2, 2},           {{0xFF, 0x06}, -2.5f, -2, 2},
        {{0x00, 0x10, 0x68}, 42.0f, 42, 3},   {{0x00, 0x27, 0x10}, 100.0f, 100, 3},
        {{0x3F, 0xFF, 0xFF}, 41943.03f, 41943, 3}, {{0x40, 0x00, 0x00}, -41943.04f, -41943, 3},
        {{0x7F, 0xFF, 0xFF}, -0.01f, 0, 3},
    };
    for (const LiteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "first byte " << int(c.bytes[0]) << ", "
                                        << c.bytes.size() << " bytes");
        CLiteCompressedCVGImageStream floats(c.bytes.data(), c.bytes.size());
        float f = 123.0f;
        ASSERT_TRUE(floats.Read(f));
        EXPECT_EQ(f, static_cast<float>(static_cast<double>(c.asFloat)));
        EXPECT_EQ(floats.Tell(), static_cast<int64>(c.consumed));
        CLiteCompressedCVGImageStream ints(c.bytes.data(), c.bytes.size());
        int32 i = 123;
        ASSERT_TRUE(ints.Read(i));
        EXPECT_EQ(i, c.asInt);
    }
}

TEST_F(CvgStreamTest, CompactNumberCutShortFailsAndKeepsWhatItRead)
{
    const struct
    {
        Bytes bytes;
        int64 consumed;
    } cases[] = {{{}, 0}, {{0x90}, 1}, {{0x00}, 1}, {{0x00, 0x10}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const uint8 none = 0;
        CLiteCompressedCVGImageStream s(c.bytes.empty() ? &none : c.bytes.data(), c.bytes.size());
        float f = 0;
        EXPECT_FALSE(s.Read(f));
        EXPECT_EQ(s.Tell(), c.consumed);
    }
}

TEST_F(CvgStreamTest, OtherReadsKeepTheirFixedWidthInCompactStreams)
{
    const Bytes bytes = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x7F, 1, 0, 0, 0, 2, 0, 0, 0};
    CLiteCompressedCVGImageStream s(bytes.data(), bytes.size());
    uint16 a = 0;
    uint32 b = 0;
    uint8 c = 0;
    uint8 point[8];
    ASSERT_TRUE(s.Read(a) && s.Read(b) && s.Read(c));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x12345678u);
    EXPECT_EQ(c, 0x7F);
    EXPECT_EQ(s.Read(point, 8), 8u); // a polygon point: 8 raw bytes
    EXPECT_EQ(s.Tell(), 15);
    // The plain kind reads floats and 32-bit integers as they are stored.
    Bytes plain;
    zptest::PutFloat(plain, 2.5f);
    zptest::PutU32(plain, 0xFFFFFFFEu);
    ICVGImageStream p(plain.data(), plain.size());
    float f = 0;
    int32 i = 0;
    ASSERT_TRUE(p.Read(f) && p.Read(i));
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(i, -2);
}

TEST_F(CvgStreamTest, HeadersAcceptBothVersionsAndRefuseOthers)
{
    struct HeaderCase
    {
        const char* name;
        Bytes bytes;
        bool ok;
        uint8 kind;
    };
    Bytes longTag;
    zptest::PutTag(longTag, "quirth.CVG ver.1 and more");
    Bytes shortTag;
    zptest::PutTag(shortTag, "Quirth.cv");
    const Bytes full = zptest::V2Header(0);
    const Bytes cut(full.begin(), full.begin() + 18);
    Bytes hugeCount;
    zptest::PutU32(hugeCount, 0xFFFFFFF0u);
    const HeaderCase cases[] = {
        {"version 2 kind 0", zptest::V2Header(0), true, 0},
        {"version 2 kind 2", zptest::V2Header(2), true, 2},
        {"version 3", zptest::V2Header(1, 3), false, 0},
        {"capital version 1", zptest::V1Image("QUIRTH.CVG VER.1", 100, 100, {31}), true, 1},
        {"longer version-1 tag", longTag, true, 1},
        {"short tag", shortTag, false, 0},
        {"count beyond the data", hugeCount, false, 0},
        {"cut after version", cut, false, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        BinMem s(c.bytes.data(), c.bytes.size(), false);
        uint8 kind = 99;
        EXPECT_EQ(CCVGMgr::ReadCVGHeader(s, kind), c.ok);
        if (c.ok) {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

TEST_F(CvgStreamTest, ImageSizeIsReadInEachKindsOwnEncoding)
{
    for (uint8 kind : {uint8(0), uint8(1), uint8(2)}) {
        SCOPED_TRACE(int(kind));
        const Bytes image = zptest::Image(kind, 1250, 4100000, {0, 31});
        BinMem s(image.data(), image.size(), false);
        float w = 0, h = 0;
        ASSERT_TRUE(CCVGMgr::GetImageSize(s, w, h));
        EXPECT_FLOAT_EQ(w, 12.5f);
        EXPECT_FLOAT_EQ(h, 41000.0f);
    }
}

TEST_F(CvgStreamTest, ZlibImagesLoadWithinTheirDeclaredSize)
{
    const Bytes ops = {0, 0, 0, 31};
    const size_t bodySize = zptest::Body(2, 100, 100, ops).size();
    const struct
    {
        const char* name;
        int64 declared;
        bool ok;
    } cases[] = {{"exact", int64(bodySize), true},
                 {"larger", int64(bodySize) + 16, true},
                 {"smaller", int64(bodySize) - 1, false},
                 {"above the cap", int64(CZlibCompressedCVGImageStream::KMaxBodySize) + 1, false},
                 {"negative", 0x80000000LL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = zptest::Image(2, 100, 100, ops, c.declared);
        BinMem source(image.data(), image.size(), false);
        ScopedLock lock(Renderer().GetLock());
        ASSERT_EQ(CCVGMgr::LoadCVGStream(source), c.ok);
        if (!c.ok)
            continue;
        ICVGImageStream* loaded = Renderer().GetImgStream();
        EXPECT_EQ(loaded->GetSize(), int64(23 + c.declared));
        EXPECT_EQ(loaded->Tell(), 0);
        const Bytes body = zptest::Body(2, 100, 100, ops);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), loaded->GetData() + 23));
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + 23, loaded->GetData()));
    }
}

TEST_F(CvgStreamTest, FileAndMemorySourcesLoadTheSameBytes)
{
    const Bytes image = zptest::Image(2, 640, 480, {0, 0, 31});
    const std::string path = testing::TempDir() + "cvg_file_vs_memory.cvg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                image.size());
    const std::u16string wide(path.begin(), path.end());
    ScopedLock lock(Renderer().GetLock());
    ASSERT_TRUE(CCVGMgr::LoadCVGFile(wide.c_str()));
    ICVGImageStream* fromFile = Renderer().GetImgStream();
    const Bytes a(fromFile->GetData(), fromFile->GetData() + fromFile->GetSize());
    BinMem memory(image.data(), image.size(), false);
    ASSERT_TRUE(CCVGMgr::LoadCVGStream(memory));
    ICVGImageStream* fromMemory = Renderer().GetImgStream();
    EXPECT_EQ(Bytes(fromMemory->GetData(), fromMemory->GetData() + fromMemory->GetSize()), a);
    std::remove(path.c_str());
}

TEST_F(CvgStreamTest, ContainersLocateImagesAndRefuseIndexesBeyondTheCount)
{
    const Bytes images[] = {zptest::Image(0, 100, 200, {31}), zptest::Image(1, 300, 400, {31}),
                            zptest::Image(2, 500, 600, {31})};
    const Bytes container = zptest::Container({images[0], images[1], images[2]});
    BinMem c(container.data(), container.size(), false);
    uint16 count = 0;
    ASSERT_TRUE(CCVGMgr::GetMVGImageCount(c, count));
    EXPECT_EQ(count, 3);
    ScopedLock lock(Renderer().GetLock());
    for (uint16 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(CCVGMgr::OpenMVGImage(i, c));
        EXPECT_EQ(Renderer().GetStreamType(), i);
        float w = 0, h = 0;
        ASSERT_TRUE(Renderer().ReadImageSize(w, h));
        EXPECT_FLOAT_EQ(w, float(1 + 2 * i));
        EXPECT_FLOAT_EQ(h, float(2 + 2 * i));
    }
    EXPECT_FALSE(CCVGMgr::OpenMVGImage(3, c));
    // A directory entry pointing beyond the container fails.
    Bytes broken = container;
    broken[4 + 10 + 8 + 2] = 0xFF;
    broken[4 + 10 + 8 + 2 + 3] = 0x7F;
    BinMem b(broken.data(), broken.size(), false);
    EXPECT_FALSE(CCVGMgr::OpenMVGImage(0, b));
}

TEST_F(CvgStreamTest, ReloadingTheSameKindKeepsTheStreamObject)
{
    const Bytes first = zptest::Image(1, 100, 100, {31});
    const Bytes second = zptest::Image(1, 200, 200, {0, 31});
    ScopedLock lock(Renderer().GetLock());
    BinMem a(first.data(), first.size(), false);
    ASSERT_TRUE(CCVGMgr::LoadCVGStream(a));
    ICVGImageStream* kept = Renderer().GetImgStream();
    BinMem b(second.data(), second.size(), false);
    ASSERT_TRUE(CCVGMgr::LoadCVGStream(b));
    EXPECT_EQ(Renderer().GetImgStream(), kept);
    EXPECT_EQ(Renderer().GetImgStream()->GetSize(), int64(second.size()));
    EXPECT_FALSE(Renderer().SetImgStream(7));
    EXPECT_EQ(Renderer().GetImgStream(), nullptr);
    EXPECT_EQ(zptest::LinesWith("zp::CCVGRenderer::SetImgStream").size(), 1u);
    EXPECT_TRUE(Renderer().SetImgStream(2)); // leaves a usable stream for the next test
}

TEST_F(CvgStreamTest, ExtractWritesTheLoadedImageWithItsBodyInflated)
{
    const Bytes image = zptest::Image(2, 100, 100, {0, 31});
    const Bytes container = zptest::Container({image});
    const std::string in = testing::TempDir() + "cvg_extract.mvg";
    const std::string out = testing::TempDir() + "cvg_extract.cvg";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(container.data()),
                                              container.size());
    const std::u16string win(in.begin(), in.end()), wout(out.begin(), out.end());
    BinFile* holder = nullptr;
    ASSERT_TRUE(CCVGMgr::OpenFile(holder, win.c_str()));
    {
        ScopedLock lock(Renderer().GetLock());
        EXPECT_TRUE(CCVGMgr::ExtractMVGImage(holder, 0, wout.c_str()));
    }
    delete holder;
    std::ifstream got(out, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
    Bytes expected(image.begin(), image.begin() + 23);
    const Bytes body = zptest::Body(2, 100, 100, {0, 31});
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(written, expected);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

} // namespace
