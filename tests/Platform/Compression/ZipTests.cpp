// Zip archives: round trips with minizip, the path rules of writing and extracting, callbacks,
// memory extraction, and hostile archives (zip-slip names, CRC mismatches, lying sizes).

#include "CompressionFixture.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/IO/MemStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <minizip/zip.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zp;
using zptest::Bytes;

class ZipTest : public zptest::CompressionTest
{
protected:
    void SetUp() override
    {
        CompressionTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path();
    }

    std::u16string P(const QString& relative) const
    {
        return (m_root + "/" + relative).toStdU16String();
    }
    void Put(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(m_root + "/" + relative).path());
        QFile f(m_root + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray Get(const QString& relative) const
    {
        QFile f(m_root + "/" + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool Exists(const QString& relative) const
    {
        return QFileInfo::exists(m_root + "/" + relative);
    }

    // An archive written with minizip directly: entries (name, content), stored or deflated,
    // with the given general purpose flags.
    void MakeArchive(const QString& relative,
                     const std::vector<std::pair<std::string, QByteArray>>& entries,
                     int method = Z_DEFLATED, uLong flags = 0)
    {
        const QByteArray path = QFile::encodeName(m_root + "/" + relative);
        zipFile zf = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
        ASSERT_NE(zf, nullptr);
        for (const auto& e : entries) {
            zip_fileinfo info = {};
            ASSERT_EQ(zipOpenNewFileInZip4_64(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0,
                                              nullptr, method, method ? 6 : 0, 0, -MAX_WBITS,
                                              DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                              flags, 0),
                      ZIP_OK);
            if (!e.second.isEmpty())
                zipWriteInFileInZip(zf, e.second.constData(),
                                    static_cast<unsigned>(e.second.size()));
            zipCloseFileInZip(zf);
        }
        ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
    }

    QTemporaryDir m_dir;
    QString m_root;
};

std::u16string NameOf(const TZipEntryInfo& info)
{
    return std::u16string(info.name);
}

TEST_F(ZipTest, ZipFileMakesOneEntryBesideTheFile)
{
    Put("data/map.dat", "map bytes");
    ASSERT_TRUE(Zip::ZipFile(P("data/map.dat").c_str()));
    ASSERT_TRUE(Exists("data/map.zip"));
    Zip zip;
    ASSERT_TRUE(zip.OpenReader(P("data/map.zip").c_str(), nullptr, 0));
    EXPECT_EQ(std::u16string(zip.GetExtractFolder()), P("data/map"));
    ASSERT_EQ(zip.GetEntryCount(), 1u);
    ASSERT_TRUE(zip.GoToFirstEntry());
    TZipEntryInfo info;
    ASSERT_TRUE(zip.GetEntryInfo(info));
    EXPECT_EQ(NameOf(info), u"map.dat");
    EXPECT_EQ(info.externalAttributes & 0x30, 0x20u);
    EXPECT_EQ(info.uncompressedSize, 9u);
    EXPECT_FALSE(info.isFolder);
    HeapBuffer buffer;
    ASSERT_TRUE(zip.ExtractCurrentToBuffer(buffer));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.GetData()), 9), "map bytes");
    EXPECT_FALSE(zip.ExtractAll(nullptr, false));
    EXPECT_TRUE(zip.CloseReader());
    EXPECT_FALSE(zip.CloseReader());
}

TEST_F(ZipTest, FolderRoundTrip)
{
    Put("data/maps/a.txt", "alpha");
    Put("data/maps/noext", "no extension");
    Put("data/maps/sub/b.bin", QByteArray(700000, 'b')); // more than one 512 KiB piece
    QDir().mkpath(m_root + "/data/maps/empty");
    EXPECT_FALSE(Zip::ZipFolder(P("data/maps").c_str(), false));
    EXPECT_FALSE(Exists("data/maps.zip"));
    ASSERT_TRUE(Zip::ZipFolder(P("data/maps/").c_str(), false));
    ASSERT_TRUE(Exists("data/maps.zip"));

    Zip zip;
    ASSERT_TRUE(zip.OpenReader(P("data/maps.zip").c_str(), nullptr, 0));
    ASSERT_TRUE(zip.GoToFirstEntry());
    int entries = 0;
    do {
        TZipEntryInfo info;
        ASSERT_TRUE(zip.GetEntryInfo(info));
        EXPECT_EQ(NameOf(info).rfind(u"maps/", 0), 0u)
            << QString::fromStdU16String(NameOf(info)).toStdString();
        ++entries;
    } while (zip.GoToNextEntry());
    EXPECT_EQ(entries, 6); // maps/, maps/empty/, maps/sub/, three files
    zip.CloseReader();

    ASSERT_TRUE(Zip::UnzipAll(P("data/maps.zip").c_str(), P("out").c_str()));
    EXPECT_EQ(Get("out/maps/a.txt"), "alpha");
    EXPECT_EQ(Get("out/maps/noext"), "no extension");
    EXPECT_EQ(Get("out/maps/sub/b.bin"), QByteArray(700000, 'b'));
    EXPECT_TRUE(QFileInfo(m_root + "/out/maps/empty").isDir());

    // Flattened: base names only, no folder entries.
    ASSERT_TRUE(Zip::UnzipMatching(P("data/maps.zip").c_str(), P("flat").c_str(), u".t", true));
    EXPECT_EQ(Get("flat/a.txt"), "alpha");
    EXPECT_FALSE(Exists("flat/b.bin"));
    ASSERT_TRUE(Zip::UnzipNamed(P("data/maps.zip").c_str(), P("named").c_str(), u"b.bin", true));
    EXPECT_TRUE(Exists("named/b.bin"));
    EXPECT_FALSE(Exists("named/a.txt"));
}

TEST_F(ZipTest, NonAsciiNamesAreMarkedAsUtf8)
{
    // Written by us: bit 11 exactly when the name is not ASCII, and the name reads back.
    const struct
    {
        QString file;
        std::u16string entry;
        bool marked;
    } written[] = {
        {"plain.txt", u"maps/plain.txt", false},
        {QString::fromUtf8("K\xC3\xA4se.txt"), u"maps/K\u00e4se.txt", true},
        {QString::fromUtf8("\xE5\x9C\xB0\xE5\x9B\xBE"), u"maps/\u5730\u56fe", true},
    };
    for (const auto& w : written)
        Put("data/maps/" + w.file, "x");
    ASSERT_TRUE(Zip::ZipFolder(P("data/maps/").c_str(), false));
    Zip zip;
    ASSERT_TRUE(zip.OpenReader(P("data/maps.zip").c_str(), nullptr, 0));
    ASSERT_TRUE(zip.GoToFirstEntry());
    int found = 0;
    do {
        TZipEntryInfo info;
        ASSERT_TRUE(zip.GetEntryInfo(info));
        for (const auto& w : written) {
            if (NameOf(info) == w.entry) {
                EXPECT_EQ((info.flags & 0x800) != 0, w.marked) << w.file.toStdString();
                ++found;
            }
        }
    } while (zip.GoToNextEntry());
    EXPECT_EQ(found, 3);
    zip.CloseReader();

    // Read from other tools: with the mark as UTF-8, without it as code page 437.
    const struct
    {
        const char* bytes;
        uLong flags;
        std::u16string name;
        QString extracted;
    } read[] = {
        {"\x81"
         "ber.txt",
         0, u"\u00fcber.txt",
         QString::fromUtf8("\xC3\xBC"
                           "ber.txt")},
        {"\xC3\xBC"
         "ber.txt",
         0x800, u"\u00fcber.txt",
         QString::fromUtf8("\xC3\xBC"
                           "ber.txt")},
        // Without the mark, UTF-8 bytes are two characters of code page 437 each.
        {"\xC3\xBC.txt", 0, u"\u251c\u255d.txt", QString::fromUtf8("\xE2\x94\x9C\xE2\x95\x9D.txt")},
        {"\xE1\xF8.txt", 0, u"\u00df\u00b0.txt", QString::fromUtf8("\xC3\x9F\xC2\xB0.txt")},
    };
    for (const auto& r : read) {
        MakeArchive("other.zip", {{r.bytes, "data"}}, Z_DEFLATED, r.flags);
        Zip other;
        ASSERT_TRUE(other.OpenReader(P("other.zip").c_str(), nullptr, 0));
        ASSERT_TRUE(other.GoToFirstEntry());
        TZipEntryInfo info;
        ASSERT_TRUE(other.GetEntryInfo(info));
        EXPECT_EQ(NameOf(info), r.name) << r.bytes;
        other.CloseReader();
        ASSERT_TRUE(Zip::UnzipAll(P("other.zip").c_str(), P("other").c_str()));
        EXPECT_EQ(Get("other/" + r.extracted), "data") << r.bytes;
    }
}

TEST_F(ZipTest, WriterRefusesPathsOutsideTheBaseFolder)
{
    Put("base/in.txt", "in");
    Put("other/out.txt", "out");
    Zip zip;
    EXPECT_TRUE(zip.CloseWriter()); // nothing open
    ASSERT_TRUE(zip.OpenWriter(P("w.zip").c_str(), P("base").c_str(), 0));
    EXPECT_EQ(std::u16string(zip.GetBaseFolder()), P("base/"));
    EXPECT_FALSE(zip.AddFile(P("other/out.txt").c_str(), false));
    EXPECT_FALSE(zip.AddFile(u"..\\base\\in.txt", false));
    EXPECT_FALSE(zip.AddFile(P("base/../other/out.txt").c_str(), false));
    EXPECT_EQ(zip.GetFilesAdded(), 0u);
    ASSERT_TRUE(zip.AddFile(P("base/in.txt").c_str(), false));
    EXPECT_EQ(zip.GetFilesAdded(), 1u);
    EXPECT_EQ(zip.GetBytesAdded(), 2u);
    EXPECT_TRUE(zip.CloseWriter());
    EXPECT_TRUE(Zip::IsArchive(P("w.zip").c_str()));
    EXPECT_FALSE(Zip::IsArchive(P("base/in.txt").c_str()));
}

TEST_F(ZipTest, ExtractionRules)
{
    MakeArchive("mac.zip", {{"__MACOSX/", {}}, {"__MACOSX/._a", "fork"}, {"keep.txt", "new"}});
    Put("dest/keep.txt", "old content that is longer");
    ASSERT_TRUE(Zip::UnzipAll(P("mac.zip").c_str(), P("dest").c_str()));
    EXPECT_EQ(Get("dest/__MACOSX/._a"), "fork");
    EXPECT_EQ(Get("dest/keep.txt"), "new"); // replaced

    // EnsureFolder on a file: false, the file untouched.
    EXPECT_FALSE(Zip::EnsureFolder(P("dest/keep.txt").c_str()));
    EXPECT_EQ(Get("dest/keep.txt"), "new");
    EXPECT_TRUE(Zip::EnsureFolder(P("x/y/z/").c_str()));
    EXPECT_TRUE(QFileInfo(m_root + "/x/y/z").isDir());
    EXPECT_TRUE(Zip::EnsureFolder(u"bare"));
    EXPECT_FALSE(Zip::EnsureFolder(u""));
    EXPECT_FALSE(Zip::EnsureParentFolder(u"bare"));
}

TEST_F(ZipTest, HostileEntryNamesAreRefused)
{
    const struct
    {
        const char16_t* name;
        bool safe;
    } names[] = {
        {u"a.txt", true},        {u"dir/sub/a.txt", true}, {u"..a/b..", true},
        {u"../evil.txt", false}, {u"a/../../evil", false}, {u"a\\..\\..\\evil", false},
        {u"/etc/passwd", false}, {u"\\abs", false},        {u"C:/x.txt", false},
        {u"c:evil", false},      {u"..", false},           {u"", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(Zip::IsSafeEntryName(n.name), n.safe) << QString::fromUtf16(n.name).toStdString();

    for (const char* evil :
         {"../evil.txt", "sub/../../evil.txt", "/tmp/evil-abs.txt", "C:/evil.txt"}) {
        MakeArchive("slip.zip", {{"fine.txt", "ok"}, {evil, "pwned"}});
        EXPECT_FALSE(Zip::UnzipAll(P("slip.zip").c_str(), P("slip/inner").c_str())) << evil;
        EXPECT_FALSE(Exists("slip/evil.txt")) << evil;
        EXPECT_FALSE(Exists("evil.txt")) << evil;
        EXPECT_EQ(Get("slip/inner/fine.txt"), "ok");
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/evil-abs.txt"));
}

// Flips one byte of a stored entry's data, so that only the CRC can tell.
void CorruptStored(const QString& path, const QByteArray& payload)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const int at = all.indexOf(payload);
    ASSERT_GE(at, 0);
    all[at + 3] = static_cast<char>(all[at + 3] ^ 0x20);
    f.seek(0);
    f.write(all);
}

TEST_F(ZipTest, CrcMismatchFailsAndLeavesNoPartialFile)
{
    const QByteArray payload = "PAYLOAD-PAYLOAD-PAYLOAD";
    MakeArchive("crc.zip", {{"bad.txt", payload}}, 0);
    CorruptStored(m_root + "/crc.zip", payload);
    EXPECT_FALSE(Zip::UnzipAll(P("crc.zip").c_str(), P("crc").c_str()));
    EXPECT_FALSE(Exists("crc/bad.txt"));
    HeapBuffer buffer;
    EXPECT_FALSE(Zip::UnzipToBuffer(P("crc.zip").c_str(), buffer, u"bad.txt"));
    bool ended = false;
    auto callback = [&ended](const void*, size_t, Zip::TUnzipStage stage) {
        ended = ended || stage == Zip::KStageEnd;
        return true;
    };
    EXPECT_FALSE(Zip::UnzipWithCallback(P("crc.zip").c_str(), Zip::TUnzipCallback(callback)));
    EXPECT_FALSE(ended);
}

TEST_F(ZipTest, SizesFromHeadersAreCapped)
{
    MakeArchive("big.zip", {{"big.txt", "small really"}}, 0);
    QFile f(m_root + "/big.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const int central = all.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GE(central, 0);
    const quint32 huge = 0x7ffffff0u; // uncompressed size claimed by the central directory
    std::memcpy(all.data() + central + 24, &huge, 4);
    f.seek(0);
    f.write(all);
    f.close();
    HeapBuffer buffer;
    EXPECT_FALSE(Zip::UnzipToBuffer(P("big.zip").c_str(), buffer, u"big.txt"));
    EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST_F(ZipTest, UnzipToBufferTakesTheLastMatch)
{
    MakeArchive("two.zip", {{"a/same.txt", "first"}, {"b/same.txt", "second!"}});
    HeapBuffer buffer;
    ASSERT_TRUE(Zip::UnzipToBuffer(P("two.zip").c_str(), buffer, u"same.txt"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.GetData()),
                         static_cast<int>(buffer.GetSize())),
              "second!");
    EXPECT_FALSE(Zip::UnzipToBuffer(P("two.zip").c_str(), buffer, u"same.txt")); // holds data
}

TEST_F(ZipTest, CallbackWalk)
{
    MakeArchive("cb.zip", {{"one.txt", "1111"}, {"dir/", {}}, {"two.txt", "22"}});
    struct Step
    {
        Zip::TUnzipStage stage;
        size_t size;
    };
    struct Script
    {
        Zip::TUnzipStage refuse; // the stage answered false (KStageEnd + 1: none)
        bool result;
        std::vector<Step> expected;
    };
    const auto none = static_cast<Zip::TUnzipStage>(4);
    const Script scripts[] = {
        {none,
         true,
         {{Zip::KStageBegin, 4},
          {Zip::KStageData, 4},
          {Zip::KStageEnd, 4},
          {Zip::KStageNext, 0},
          {Zip::KStageNext, 0},
          {Zip::KStageBegin, 2},
          {Zip::KStageData, 2},
          {Zip::KStageEnd, 2},
          {Zip::KStageNext, 0}}},
        {Zip::KStageBegin,
         true,
         {{Zip::KStageBegin, 4},
          {Zip::KStageNext, 0},
          {Zip::KStageNext, 0},
          {Zip::KStageBegin, 2},
          {Zip::KStageNext, 0}}},
        {Zip::KStageNext,
         true,
         {{Zip::KStageBegin, 4}, {Zip::KStageData, 4}, {Zip::KStageEnd, 4}, {Zip::KStageNext, 0}}},
        {Zip::KStageData, false, {{Zip::KStageBegin, 4}, {Zip::KStageData, 4}}},
    };
    QFile archive(m_root + "/cb.zip");
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray bytes = archive.readAll();
    for (const Script& s : scripts) {
        for (bool fromStream : {false, true}) {
            std::vector<Step> seen;
            auto record = [&seen, &s](const void*, size_t size, Zip::TUnzipStage stage) {
                seen.push_back({stage, size});
                return stage != s.refuse;
            };
            const Zip::TUnzipCallback callback(record);
            BinMem stream(bytes.constData(), static_cast<uint64>(bytes.size()), false);
            const bool ok = fromStream ? Zip::UnzipWithCallback(stream, callback)
                                       : Zip::UnzipWithCallback(P("cb.zip").c_str(), callback);
            EXPECT_EQ(ok, s.result);
            ASSERT_EQ(seen.size(), s.expected.size()) << int(s.refuse) << fromStream;
            for (size_t i = 0; i < seen.size(); ++i) {
                EXPECT_EQ(seen[i].stage, s.expected[i].stage) << i;
                EXPECT_EQ(seen[i].size, s.expected[i].size) << i;
            }
        }
    }
    EXPECT_FALSE(Zip::UnzipWithCallback(P("cb.zip").c_str(), Zip::TUnzipCallback()));
}

} // namespace
