// Content file headers, the installed maps list (loading, corrupt and off-version files,
// deletion) and the region map headers of the reader's map table.

#include "DBReaderTestSupport.h"
#include "RegionFileBuilder.h"

#include "DBReader/Storage/Client/ListInstalledMaps.h"

#include "Platform/IO/File/ContentFileHeader.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/System.h"

#include <filesystem>
#include <sys/stat.h>

using namespace dbtest;

namespace {

constexpr uint32 kWorld = 2u << 16 | 1; // printed as 1.2

// A data root with Data/Maps/ for the region files, removed with everything in it.
class MapsFolder : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/tarvune-maps-XXXXXX";
        root = mkdtemp(pattern);
        maps = root + "/Data/Maps/";
        std::filesystem::create_directories(maps);
        ASSERT_TRUE(
            zp::System::SetPaths(Wide(root + "/").c_str(), true, Wide(root + "/").c_str(), true));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(root);
        zptest::PlatformTest::TearDown();
    }
    std::string Put(const std::string& name, const RegionFile& r)
    {
        WriteFile(maps + name, r.Build());
        return maps + name;
    }
    static int32_t FlagsOf(const std::string& path)
    {
        return static_cast<int32_t>(ReadU32At(ReadFile(path), 11));
    }
    std::string root, maps;
};

TEST_F(MapsFolder, ContentHeaderCompleteness)
{
    RegionFile r;
    r.version = 0x00030004;
    Bytes base = r.Build();
    zp::ContentFileHeader h;
    {
        zp::BinMem m(base.data(), base.size(), false);
        m.Seek(7, zp::SeekFromStart);
        ASSERT_TRUE(h.Read(m));
        EXPECT_EQ(m.Tell(), 7); // position restored
        EXPECT_NE(h.m_Flags & zp::ContentFileHeader::kFlagComplete, 0);
        EXPECT_EQ(h.GetVersion(), 0x00030004u);
        EXPECT_EQ(h.m_Kind, 3u);
    }
    // An appended update: a second header at the stored size whose size field counts what
    // follows it, flags bit 0 set.
    auto appended = [&](int32_t flags, uint32_t extra) {
        Bytes b = base;
        zp::ContentFileHeader second;
        second.m_Flags = flags;
        second.m_VersionHigh = 9;
        second.m_VersionLow = 8;
        second.m_StoredSize = 64 + extra;
        uint8 bytes[64];
        second.Encode(bytes);
        b.insert(b.end(), bytes, bytes + 64);
        b.resize(b.size() + 16, 0);
        return b;
    };
    struct Case
    {
        const char* name;
        Bytes file;
        bool complete;
        uint32 version;
    } cases[] = {
        {"sizes differ", Bytes(base.begin(), base.end() - 1), false, 0x00030004},
        {"update completes", appended(1, 16), true, 0x00090008},
        {"update without bit 0", appended(0, 16), false, 0x00030004},
        {"update of another size", appended(1, 15), false, 0x00030004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zp::BinMem m(c.file.data(), c.file.size(), false);
        ASSERT_TRUE(h.Read(m));
        EXPECT_EQ((h.m_Flags & zp::ContentFileHeader::kFlagComplete) != 0, c.complete);
        EXPECT_EQ(h.GetVersion(), c.version);
    }
    Bytes bad = base;
    bad[0] = 'X';
    zp::BinMem m(bad.data(), bad.size(), false);
    EXPECT_FALSE(h.Read(m));
    // the writer's 64 bytes equal the builder's
    zp::BinMem mem(base.data(), base.size(), false);
    ASSERT_TRUE(h.Read(mem));
    h.m_Flags &= ~zp::ContentFileHeader::kFlagComplete;
    zp::BinMem out;
    ASSERT_TRUE(h.Write(out));
    ASSERT_EQ(out.GetSize(), 64);
    Bytes written(64);
    out.SeekStart();
    out.Read(written.data(), 64);
    EXPECT_EQ(written, Bytes(base.begin(), base.begin() + 64));
}

TEST_F(MapsFolder, EmptyOrMissingFolder)
{
    CInstalledMapsList list;
    EXPECT_TRUE(list.Reload(kWorld));
    EXPECT_EQ(list.GetCount(), 0u);
    std::filesystem::remove_all(maps);
    EXPECT_TRUE(list.Reload(kWorld));
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(MapsFolder, LoadsSectionsAndRectangle)
{
    RegionFile r;
    r.id = 77;
    r.version = kWorld;
    r.rect[0] = 800; // min x above max x: swapped
    r.rect[2] = 100;
    r.sections = {{9, Bytes(3)}, {1, Bytes(5)}, {2, Bytes(4)}, {3, Bytes(2)}, {4, Bytes(6)}};
    std::string path = Put("abc.cmap", r);
    RegionFile bare;
    bare.id = 78;
    bare.version = kWorld;
    Put("bare.cmap", bare);

    CInstalledMapsList list;
    ASSERT_TRUE(list.Reload(kWorld));
    ASSERT_EQ(list.GetCount(), 2u);
    TInstalledRegion* a = list.FindRegionById(77);
    ASSERT_NE(a, nullptr);
    uint32 start = 64 + 21 + 5 * 5;
    EXPECT_EQ(a->m_ZoneIndex.m_Offset, start + 3);
    EXPECT_EQ(a->m_ZoneIndex.m_Size, 5u);
    EXPECT_EQ(a->m_Countries.m_Offset, start + 8);
    EXPECT_EQ(a->m_UFHeaders.m_Offset, start + 12);
    EXPECT_EQ(a->m_MapHeader.m_Offset, start + 14);
    EXPECT_EQ(a->m_MapHeader.m_Size, 6u);
    EXPECT_EQ(a->m_FileSize, static_cast<int32>(start + 20));
    EXPECT_EQ(a->m_MinX, 100);
    EXPECT_EQ(a->m_MaxX, 800);
    EXPECT_EQ(a->m_MinY, 200);
    EXPECT_EQ(a->m_MaxY, 900);
    TInstalledRegion* b = list.FindRegionById(78);
    ASSERT_NE(b, nullptr); // a directory of exactly 21 bytes: no sections, still loaded
    EXPECT_EQ(b->m_MapHeader.m_Offset, 0u);
    EXPECT_EQ(zptest::LinesWith("Region " + path + " loaded").size(), 1u);

    EXPECT_EQ(list.FindRegionByName(u"abc.cmap"), 77u);
    EXPECT_EQ(list.FindRegionByName(u"abc"), 0u);
    EXPECT_EQ(list.FindRegionByName(u"nothing.cmap"), 0u);
    EXPECT_EQ(list.GetFilesSize(), a->m_FileSize + b->m_FileSize);

    EXPECT_FALSE(list.DeleteRegion(5));
    EXPECT_EQ(list.GetCount(), 2u);
    ASSERT_TRUE(list.DeleteRegion(77));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetRegion(0)->m_RegionId, 78);
    EXPECT_EQ(list.GetRegion(1), nullptr);
}

TEST_F(MapsFolder, CorruptFilesAreDeleted)
{
    struct Case
    {
        const char* name;
        RegionFile file;
        size_t cut; // bytes to drop from the end (0: none)
    } cases[3 + 4];
    RegionFile ok;
    ok.version = kWorld;
    ok.sections = {{1, Bytes(4)}};
    int n = 0;
    cases[n] = {"kind", ok, 0};
    cases[n++].file.kind = 2;
    cases[n] = {"incomplete", ok, 0};
    cases[n++].file.sizeMatches = false;
    cases[n] = {"zero byte", ok, 0};
    cases[n++].file.zeroByte = 1;
    cases[n++] = {"inside directory", ok, 4 + 16 + 3};
    cases[n++] = {"inside rectangle", ok, 4 + 5};
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        zptest::ClearCapture();
        Bytes b = cases[i].file.Build();
        if (cases[i].cut) {
            b.resize(b.size() - cases[i].cut);
            // keep the content header consistent so that only the cut is wrong
            uint64_t size = b.size();
            for (int k = 0; k < 8; ++k)
                b[19 + k] = static_cast<uint8_t>(size >> (8 * k));
        }
        WriteFile(maps + "bad.cmap", b);
        CInstalledMapsList list;
        ASSERT_TRUE(list.Reload(kWorld));
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_FALSE(Exists(maps + "bad.cmap"));
        EXPECT_EQ(zptest::LinesWith("Corrupted cmap bad. Delete it !").size(), 1u);
    }
    // A directory length that is not 21 plus a multiple of 5.
    Bytes b = ok.Build();
    b[65] = 22;
    WriteFile(maps + "bad.cmap", b);
    CInstalledMapsList list;
    ASSERT_TRUE(list.Reload(kWorld));
    EXPECT_FALSE(Exists(maps + "bad.cmap"));
}

// A link named like a region file is never listed, so neither it nor its target is touched.
TEST_F(MapsFolder, LinksAreLeftAlone)
{
    RegionFile bad;
    bad.kind = 2;
    std::string outside = root + "/outside.bin";
    WriteFile(outside, bad.Build());
    ASSERT_EQ(symlink(outside.c_str(), (maps + "link.cmap").c_str()), 0);
    CInstalledMapsList list;
    ASSERT_TRUE(list.Reload(kWorld));
    EXPECT_TRUE(Exists(outside));
    struct stat st;
    EXPECT_EQ(lstat((maps + "link.cmap").c_str(), &st), 0);
}

TEST_F(MapsFolder, OffVersionFlaggedThenClearedWhenTheWorldMatches)
{
    RegionFile r;
    r.version = 3u << 16 | 4;
    std::string path = Put("r.cmap", r);
    CInstalledMapsList list;
    ASSERT_TRUE(list.Reload(kWorld));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(FlagsOf(path) & 0x40000, 0x40000);
    EXPECT_EQ(zptest::LinesWith("Unsupported cmap version r: world 1.2 VS cmap 4.3").size(), 1u);
    auto unsupported = list.GetUnsupportedVerMaps(false);
    ASSERT_EQ(unsupported.size(), 1u);
    EXPECT_EQ(Utf8(unsupported[0].m_Path.GetPtr()), path);
    EXPECT_EQ(unsupported[0].m_Version, r.version);

    // The world moves to the file's version: the flag is cleared and the region loads.
    ASSERT_TRUE(list.Reload(r.version));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(FlagsOf(path) & 0x40000, 0);
    EXPECT_TRUE(list.GetUnsupportedVerMaps(false).empty());

    // Asked to, the list deletes the unsupported files it holds.
    ASSERT_TRUE(list.Reload(kWorld));
    zptest::ClearCapture();
    EXPECT_EQ(list.GetUnsupportedVerMaps(true).size(), 1u);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(zptest::LinesWith("Unsupported region " + path + " deleted").size(), 1u);
    EXPECT_TRUE(list.GetUnsupportedVerMaps(false).empty());
}

TEST_F(MapsFolder, ReadOnlyOffVersionFileKeepsItsHeader)
{
    RegionFile r;
    r.version = 5;
    std::string path = Put("ro.cmap", r);
    Bytes before = ReadFile(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CInstalledMapsList list;
    ASSERT_TRUE(list.Reload(kWorld));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(list.GetUnsupportedVerMaps(false).size(), 1u);
    chmod(path.c_str(), 0644);
}

TEST_F(MapsFolder, ZoneIndexBlockOffsets)
{
    Writer index;
    index.Var(2).Var(0x97FF2FFE).Var(10).Var(300).Var(20);
    RegionFile r;
    r.version = kWorld;
    r.sections = {{1, index.b}};
    Put("z.cmap", r);
    RegionFile empty;
    empty.id = 2;
    empty.version = kWorld;
    empty.sections = {{1, Writer().Var(0).b}};
    Put("e.cmap", empty);
    CInstalledMapsList list;
    ASSERT_TRUE(list.Reload(kWorld));
    zp::vector<TZoneIndexEntry> out;
    ASSERT_TRUE(list.ReadTileIndex(*list.FindRegionById(1), out));
    ASSERT_EQ(out.size(), 2u);
    uint32 end = 64 + 26 + static_cast<uint32>(index.b.size());
    EXPECT_EQ(out[0].m_ZoneKey, 0x97FF2FFEu);
    EXPECT_EQ(out[0].m_Offset, end);
    EXPECT_EQ(out[1].m_ZoneKey, 300u);
    EXPECT_EQ(out[1].m_Offset, end + 10);
    ASSERT_TRUE(list.ReadTileIndex(*list.FindRegionById(2), out));
    EXPECT_EQ(out.size(), 0u);
}

// --- region map headers ---

struct HeaderCase
{
    const char* name;
    int32 format;
    bool wide;
    Bytes bytes;
};

Bytes Format3(uint32 n, bool wide)
{
    Writer w;
    w.U32(n);
    for (uint32 t = 0; t < 4; ++t)
        for (uint32 i = 0; i < n; ++i)
            w.U32(t == 0 ? 10 * (i + 1) : 1);
    for (uint32 i = 0; i < n; ++i)
        w.U32(100 + i); // part values
    for (uint32 i = 0; i < n; ++i)
        w.U32(5);
    for (uint32 i = 0; i < n; ++i)
        w.U32(7).U32(0);
    w.U32(11).U32(12);
    if (wide)
        w.U32(13).U32(0);
    else
        w.U32(13);
    w.U32(14);
    for (uint32 i = 0; i < 9; ++i)
        w.U32(20 + i);
    w.U8(0xA).U8(0xB);
    return w.b;
}

TEST(RegionMapHeaders, Format3)
{
    TMapEntry e = {};
    Bytes b = Format3(2, true);
    ASSERT_EQ(b.size(), 126u);
    zp::BinMem m(b.data(), b.size(), false);
    ASSERT_TRUE(ParseMapHeader(m, 3, true, e));
    EXPECT_EQ(e.m_Parts, 2u);
    EXPECT_EQ(e.m_Tables[0].m_Start, 126u);
    EXPECT_EQ(e.m_Tables[0].m_PartOffset[1], 10u);
    EXPECT_EQ(e.m_Tables[0].m_PartSize[1], 20u);
    EXPECT_EQ(e.m_Tables[0].m_PartOffset[2], 30u); // unused parts: the running sum, size 0
    EXPECT_EQ(e.m_Tables[1].m_Start, 156u);
    EXPECT_EQ(e.m_Tables[4].m_Start, 156u + 2 + 2 + 2);
    EXPECT_EQ(e.m_Table6.m_Start, 162u + 10);
    EXPECT_EQ(e.m_Tail1Start, 172u + 14);
    EXPECT_EQ(e.m_Tail2Start, 186u + 11);
    EXPECT_EQ(e.m_Tail2Size, 13u);
    EXPECT_EQ(e.m_Tail3Start, 197u + 13);
    EXPECT_EQ(e.m_PartValues[1], 101u);
    EXPECT_EQ(e.m_Values[8], 28u);
    EXPECT_EQ(e.m_ValueA, 0xA);
    EXPECT_EQ(e.m_ValueB, 0xB);
}

TEST(RegionMapHeaders, Format2KeepsNineParts)
{
    Writer w;
    uint32 n = 12;
    w.U32(n);
    for (uint32 t = 0; t < 2; ++t)
        for (uint32 i = 0; i < n; ++i)
            w.U32(i + 1);
    for (uint32 i = 0; i < n; ++i)
        w.U32(0);
    for (uint32 i = 0; i < n; ++i)
        w.U32(1);
    for (uint32 i = 0; i < n; ++i)
        w.U32(1).U32(0);
    w.U32(0).U32(0).U32(0).U32(0);
    for (uint32 i = 0; i < 9; ++i)
        w.U32(0);
    ASSERT_EQ(w.b.size(), 344u);
    TMapEntry e = {};
    zp::BinMem m(w.b.data(), w.b.size(), false);
    ASSERT_TRUE(ParseMapHeader(m, 2, false, e));
    EXPECT_EQ(e.m_Tables[0].m_Start, 344u);
    EXPECT_EQ(e.m_Tables[0].m_Total, 78u); // 1 + ... + 12: parts 9 to 11 still count
    EXPECT_EQ(e.m_Tables[0].m_PartSize[8], 9u);
    EXPECT_EQ(e.m_Tables[0].m_PartSize[9], 0u);
    EXPECT_EQ(e.m_Tables[0].m_PartOffset[9], 78u);
    EXPECT_EQ(e.m_Tables[1].m_Start, 344u + 78);
    EXPECT_EQ(e.m_Tables[4].m_Start, 344u + 156);
    EXPECT_EQ(e.m_Table6.m_Start, 344u + 156 + 12);
}

TEST(RegionMapHeaders, Format1WideTable6)
{
    Writer w;
    w.U32(100).U32(8).U32(1).U32(4).U32(9);
    for (uint32 i = 0; i < 8; ++i)
        w.U32(i);
    ASSERT_EQ(w.b.size(), 52u);
    TMapEntry e = {};
    zp::BinMem m(w.b.data(), w.b.size(), false);
    ASSERT_TRUE(ParseMapHeader(m, 1, true, e));
    EXPECT_EQ(e.m_Tables[0].m_Start, 52u);
    EXPECT_EQ(e.m_Tables[4].m_Start, 52u);
    EXPECT_EQ(e.m_Tables[4].m_Total, 100u);
    EXPECT_EQ(e.m_Table6.m_Start, 152u);
    EXPECT_EQ(e.m_Table6.m_Total, 0x100000008ull);
    EXPECT_EQ(e.m_Tail2Start, 160u);
    EXPECT_EQ(e.m_Tail3Start, 164u);
}

Bytes Shorter(Bytes b)
{
    b.pop_back();
    return b;
}

TEST(RegionMapHeaders, Refused)
{
    struct Case
    {
        const char* name;
        int32 format;
        Bytes bytes;
    } cases[] = {
        {"format 3 with 61 parts", 3, Format3(61, true)},
        {"format 2 with 61 parts", 2, Writer().U32(61).U32(0).b},
        {"short", 3, Shorter(Format3(2, true))},
        {"format 4", 4, Format3(2, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMapEntry e = {};
        zp::BinMem m(c.bytes.data(), c.bytes.size(), false);
        EXPECT_FALSE(ParseMapHeader(m, c.format, true, e));
    }
}

// The reader's map table and covered countries, from installed regions.
class RegionHeaders : public MapsFolder
{
protected:
    void SetUp() override
    {
        MapsFolder::SetUp();
        std::string dir = FixtureDir("grid-byte");
        reader = zp::make_shared<CDBReader>(nullptr);
        ASSERT_TRUE(reader->Create(Wide(dir + "/WM_7_271.map").c_str(), nullptr));
    }
    zp::shared_ptr<CDBReader> reader;
};

TEST_F(RegionHeaders, TableAndCoveredCountries)
{
    uint32 records = reader->GetAdminCountryCount();
    ASSERT_GE(records, 2u);
    Writer countries;
    countries.U16(1).U16(0).U16(records).U16(0);
    RegionFile a;
    a.id = 1;
    a.version = kWorld;
    a.sections = {{2, countries.b}, {4, Format3(2, true)}};
    Put("a.cmap", a);
    RegionFile b;
    b.id = 2;
    b.version = kWorld;
    b.sections = {{2, Bytes(1)}, {4, Format3(1, true)}};
    Put("b.cmap", b);
    CInstalledMapsList list;
    ASSERT_TRUE(list.Reload(kWorld));
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(reader->MarkCoveredCountries(list));
    ASSERT_TRUE(reader->LoadMapHeaders(list, 3, true));
    ASSERT_EQ(reader->GetMapHeaderCount(), 2u);
    for (uint32 i = 0; i < 2; ++i) {
        const TMapEntry& e = reader->GetMapHeader(i);
        EXPECT_EQ(e.m_Region, i);
        EXPECT_EQ(e.m_MinX, 100);
        bool isA = list.GetRegion(i)->m_RegionId == 1;
        EXPECT_EQ(e.m_Parts, isA ? 2u : 1u);
        std::vector<uint16> got(reader->GetMapHeaderCountries(i).begin(),
                                reader->GetMapHeaderCountries(i).end());
        // a value equal to the record count ends the list; a 1-byte section gives none
        EXPECT_EQ(got, isA ? std::vector<uint16>({1, 0}) : std::vector<uint16>());
    }
    zp::deque<uint32> covered;
    reader->GetCoveredCountryIds(covered);
    EXPECT_EQ(covered.size(), 2u);

    // A region without a map header section gets an empty entry.
    RegionFile d;
    d.id = 4;
    d.version = kWorld;
    Put("d.cmap", d);
    ASSERT_TRUE(list.Reload(kWorld));
    ASSERT_TRUE(reader->LoadMapHeaders(list, 3, true));
    ASSERT_EQ(reader->GetMapHeaderCount(), 3u);
    for (uint32 i = 0; i < 3; ++i)
        if (list.GetRegion(i)->m_RegionId == 4) {
            EXPECT_EQ(reader->GetMapHeader(i).m_Parts, 0u);
        }

    // A region whose header does not parse fails the table.
    RegionFile c;
    c.id = 3;
    c.version = kWorld;
    c.sections = {{4, Writer().U32(61).b}};
    Put("c.cmap", c);
    ASSERT_TRUE(list.Reload(kWorld));
    EXPECT_FALSE(reader->LoadMapHeaders(list, 3, true));
}

} // namespace
