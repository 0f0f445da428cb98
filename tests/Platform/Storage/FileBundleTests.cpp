// File bundles: builder round trips, reader windows, and the refused and damaged cases.

#include "StorageTestSupport.h"

#include "Platform/IO/File/FileBundle.h"

#include <cstring>

using namespace zp;
using namespace zptest;

namespace {

class Bundle : public PlatformTest
{
protected:
    void TearDown() override
    {
        for (const std::string& p : m_files)
            std::remove(p.c_str());
        PlatformTest::TearDown();
    }
    std::string File(const std::string& name, const Bytes& content)
    {
        const std::string p = TempPath(name);
        WriteAll(p, content);
        m_files.push_back(p);
        return p;
    }
    std::string Out(const std::string& name)
    {
        m_files.push_back(TempPath(name));
        return m_files.back();
    }
    std::vector<std::string> m_files;
};

Bytes ReadReader(CFileReader* r)
{
    Bytes b(size_t(r->GetSize()));
    EXPECT_EQ(r->Read(b.data(), b.size()), b.size());
    return b;
}

uint32 Le32(const Bytes& b, size_t at)
{
    uint32 v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST_F(Bundle, BuilderRoundTrip)
{
    const Bytes a = SampleData(100, 1), b = SampleData(3000, 2), c = {};
    FileBundleBuilder builder;
    ASSERT_TRUE(builder.AddFile(U16(File("a", a)).c_str(), u"c"));
    ASSERT_TRUE(builder.AddFile(U16(File("b", b)).c_str(), u"a"));
    ASSERT_TRUE(builder.AddFile(U16(File("c", c)).c_str(), u"b"));
    const std::string path = Out("abc.bundle");
    ASSERT_TRUE(builder.CreateBundle(U16(path).c_str()));
    EXPECT_TRUE(builder.TestBundle(U16(path).c_str()));
    const Bytes raw = ReadAll(path);
    EXPECT_EQ(raw[64], 'B');
    EXPECT_EQ(raw[65], 'D');
    EXPECT_EQ(Le32(raw, 78), 97u);
    EXPECT_EQ(Le32(raw, 90), 98u);
    EXPECT_EQ(Le32(raw, 102), 99u);

    FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(U16(path).c_str()));
    EXPECT_FALSE(bundle.OpenBundle(U16(path).c_str()));
    EXPECT_TRUE(LogContains("DO_NOT_OPEN_BUNDLE_TWICE"));
    EXPECT_EQ(bundle.GetFileCount(), 3u);
    EXPECT_EQ(bundle.GetFileSize(0), 3000);
    EXPECT_STREQ(bundle.GetFileName(2).GetPtr(), "c");
    EXPECT_EQ(bundle.OpenFile("zz"), nullptr);

    CFileReader* ra = bundle.OpenFile("a");
    CFileReader* rc = bundle.OpenFile("c");
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rc, nullptr);
    // Interleaved reads each get their own bytes.
    uint8 x[10], y[10];
    EXPECT_EQ(ra->Read(x, 10), 10u);
    EXPECT_EQ(rc->Read(y, 10), 10u);
    EXPECT_EQ(Bytes(x, x + 10), Bytes(b.begin(), b.begin() + 10));
    EXPECT_EQ(Bytes(y, y + 10), Bytes(a.begin(), a.begin() + 10));
    // Window seeks on the 100-byte file.
    EXPECT_TRUE(rc->Seek(10, SeekFromEnd));
    EXPECT_EQ(rc->Tell(), 90);
    EXPECT_FALSE(rc->Seek(101, SeekFromStart));
    EXPECT_EQ(rc->Read(y, 1), 0u);
    EXPECT_TRUE(rc->SeekStart());
    EXPECT_EQ(ReadReader(rc), a);
    EXPECT_EQ(rc->Write("q", 1), 0u);
    EXPECT_FALSE(rc->Write(uint32(5)));
    EXPECT_TRUE(LogContains("Write_NOT_SUPORTED"));
    delete rc;

    // Suspended bundles reopen on the next access.
    bundle.Suspend();
    CFileReader* rb = bundle.OpenFile("b");
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->GetSize(), 0);
    delete rb;
    // Closing with a reader open is reported; the reader keeps reading.
    bundle.CloseBundle();
    EXPECT_TRUE(ra->SeekStart());
    EXPECT_EQ(ReadReader(ra), b);
    delete ra;
}

TEST_F(Bundle, BuildersRefuseWhatReadersCannotUse)
{
    FileBundleBuilder builder;
    const std::string f = File("x", SampleData(10));
    ASSERT_TRUE(builder.AddFile(U16(f).c_str(), u"Aa"));
    EXPECT_FALSE(builder.AddFile(U16(f).c_str(), u"BB")); // same hash as "Aa"

    FileBundleBuilder_v2 v2;
    const std::string out = Out("v2.bundle");
    EXPECT_FALSE(v2.CreateBundle(U16(out).c_str(), 70000));
    ASSERT_TRUE(v2.CreateBundle(U16(out).c_str(), 3));
    BinMem one(reinterpret_cast<const uint8*>("one"), 3, false);
    ASSERT_TRUE(v2.AddContent(one, u"b"));
    EXPECT_FALSE(v2.AddContent(one, u"a")); // below the previous hash
    EXPECT_FALSE(v2.AddContent(one, u"b")); // equal
    ASSERT_TRUE(v2.AddContent(one, u"c"));
    EXPECT_FALSE(v2.FinishBundle()); // 2 of 3
    ASSERT_TRUE(v2.AddContent(one, u"d"));
    EXPECT_FALSE(v2.AddContent(one, u"e")); // a fourth
    ASSERT_TRUE(v2.FinishBundle());
    FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(U16(out).c_str()));
    CFileReader* r = bundle.OpenFile("d");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadReader(r), (Bytes{'o', 'n', 'e'}));
    delete r;
}

Bytes Build(const std::vector<std::pair<std::u16string, Bytes>>& files, const std::string& path)
{
    FileBundleBuilder_v2 v2;
    EXPECT_TRUE(v2.CreateBundle(U16(path).c_str(), uint32(files.size())));
    for (const auto& f : files) {
        BinMem m(f.second.data(), f.second.size(), false);
        EXPECT_TRUE(v2.AddContent(m, f.first.c_str()));
    }
    EXPECT_TRUE(v2.FinishBundle());
    return ReadAll(path);
}

TEST_F(Bundle, DamagedBundles)
{
    const std::string path = Out("damaged.bundle");
    const Bytes good = Build({{u"b", SampleData(20)}, {u"Aa", SampleData(50)}}, path);
    struct Case
    {
        const char* what;
        Bytes data;
        const char* openLog; // null: opens
    };
    Bytes sig = good;
    sig[65] = 'X';
    Bytes shortTable(good.begin(), good.begin() + 85);
    Bytes longName = good;
    const uint32 entry = Le32(good, 94); // "Aa", the second entry
    longName[entry + 2] = 0x7F;          // name length far past the entry
    std::vector<Case> cases = {
        {"signature", sig, "NOT_FILE_BUNDLE"},
        {"short file", Bytes(good.begin(), good.begin() + 69), "NOT_FILE_BUNDLE"},
        {"short table", shortTable, "INVALID_FILE_BUNDLE_VERSION"},
        {"long name", longName, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallCapture();
        WriteAll(path, c.data);
        FileBundle bundle;
        const bool opened = bundle.OpenBundle(U16(path).c_str());
        EXPECT_EQ(opened, c.openLog == nullptr);
        EXPECT_FALSE(bundle.IsOpen() != opened);
        if (c.openLog) {
            EXPECT_TRUE(LogContains(c.openLog));
            continue;
        }
        EXPECT_EQ(bundle.OpenFile("Aa"), nullptr);
        CFileReader* r = bundle.OpenFile("b");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(ReadReader(r), SampleData(20));
        delete r;
    }
    // A name that shares the stored name's hash is not that file.
    WriteAll(path, good);
    FileBundle bundle;
    ASSERT_TRUE(bundle.OpenBundle(U16(path).c_str()));
    EXPECT_EQ(bundle.OpenFile("BB"), nullptr);
    CFileReader* r = bundle.OpenFile("Aa");
    ASSERT_NE(r, nullptr);
    delete r;
}

} // namespace
