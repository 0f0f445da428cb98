// Folder listings: masks, patterns, extensions, trees, the six sort keys, lookups and the scans
// across the two roots.

#include "FileTestSupport.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/Strings/StringA.h"

#include "../Utils/LogCapture.h"

#include <sys/stat.h>
#include <vector>

using namespace zp;
using namespace zptest;

namespace {

void Touch(const std::string& path, const std::string& text, int64 unixSeconds)
{
    WriteText(path, text);
    Time t;
    t.FromUnixSeconds(static_cast<int32>(unixSeconds));
    ASSERT_TRUE(Files::SetModifiedTime(W(path).GetPtr(), t));
}

std::vector<std::string> Names(FolderData& list)
{
    std::vector<std::string> names;
    for (int32 i = 0; const wchar16* p = list.GetPathAt(i); ++i) {
        std::string s = N(p);
        names.push_back(s.substr(s.rfind('/') + 1));
    }
    return names;
}

} // namespace

class FolderDataTest : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        InstallCapture();
        // name      size  time
        Touch(P("b.jpg"), "22", 300);
        Touch(P("a.png"), "1", 100);
        Touch(P("C.JPG"), "333", 200);
        Touch(P("README"), "4444", 400);
        Touch(P("x+y.txt"), "55555", 500);
        ASSERT_EQ(::mkdir(P("d.dir").c_str(), 0700), 0);
        Touch(P("d.dir/NOEXT"), "6", 600);
    }
};

TEST_F(FolderDataTest, MasksAndConstruction)
{
    shared_ptr<FolderData> a = MakeFolderData(W(m_dir.substr(0, m_dir.size() - 1)).GetPtr());
    EXPECT_EQ(N(a->GetFolder().GetPtr()), m_dir);
    a->AddFiles(u"*.jpg");
    std::vector<std::string> names = Names(*a);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"C.JPG", "b.jpg"})); // masks ignore case
    EXPECT_EQ(a->GetIndex(), 0);
    a->Next();
    a->Next();
    EXPECT_EQ(a->GetPath(), nullptr);
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(a->GetValue(), 0);
    EXPECT_EQ(a->GetPathAt(-1), nullptr);
}

TEST_F(FolderDataTest, ExtensionsLookAtTheFileName)
{
    StringW list;
    FolderData::AppendExtension(list, u"jpg");
    EXPECT_EQ(N(list.GetPtr()), "\njpg\n");
    shared_ptr<FolderData> top = MakeFolderData(W(m_dir).GetPtr());
    top->ListByExtensions(list.GetPtr());
    std::vector<std::string> names = Names(*top);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"README", "b.jpg"}));
    // A file without extension in a folder whose name has a dot is kept.
    shared_ptr<FolderData> sub = MakeFolderData(WP("d.dir").GetPtr());
    sub->ListByExtensions(list.GetPtr());
    EXPECT_EQ(Names(*sub), (std::vector<std::string>{"NOEXT"}));
}

TEST_F(FolderDataTest, MaskPatterns)
{
    struct Case
    {
        std::vector<const char*> masks;
        const char* pattern;
    };
    const Case cases[] = {
        {{"abc"}, "(^abc$)"},
        {{"*"}, "()"},
        {{"*.jpg", "*.png"}, "(\\.jpg$)|(\\.png$)"},
        {{"a*b"}, "(^a.*b$)"},
        {{"x+y.t?t"}, "(^x\\+y\\.t.?t$)"},
    };
    for (const Case& c : cases) {
        StringA pattern;
        for (const char* m : c.masks)
            FolderData::MaskToPattern(pattern, m);
        EXPECT_STREQ(pattern.GetPtr(), c.pattern);
    }
    StringA pattern;
    FolderData::MaskToPattern(pattern, "x+y.txt");
    shared_ptr<FolderData> list = MakeFolderData(W(m_dir).GetPtr());
    list->ListFiltered(pattern.GetPtr());
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"x+y.txt"}));
    list->ListFiltered("(unclosed");
    EXPECT_EQ(list->GetEntryCount(), 0u);
    EXPECT_EQ(LinesWith("pcre error").size(), 1u);
}

// Every regular-expression operator in a mask is a file name character: the pattern finds the
// file of that literal name and nothing that the operator would have matched instead.
TEST_F(FolderDataTest, MaskOperatorsAreLiteral)
{
    StringA all;
    FolderData::MaskToPattern(all, "a(b)[c]{2}^$|+.\\");
    EXPECT_STREQ(all.GetPtr(), "(^a\\(b\\)\\[c\\]\\{2\\}\\^\\$\\|\\+\\.\\\\$)");
    const struct
    {
        const char* mask;
        const char* literal;   // a file that must be found
        const char* lookalike; // a file the unescaped operator would have matched
    } cases[] = {
        {"r(x).txt", "r(x).txt", "rx.txt"},
        {"s[ab].txt", "s[ab].txt", "sa.txt"},
        {"t{2}.txt", "t{2}.txt", "tt.txt"},
        {"u|v", "u|v", "u"},
        {"w$x", "w$x", "wx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const std::string sub = P(std::string("meta") + c.lookalike + "/");
        ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
        WriteText(sub + c.literal, "x");
        WriteText(sub + c.lookalike, "x");
        StringA pattern;
        FolderData::MaskToPattern(pattern, c.mask);
        shared_ptr<FolderData> list = MakeFolderData(W(sub).GetPtr());
        list->ListFiltered(pattern.GetPtr());
        EXPECT_EQ(Names(*list), (std::vector<std::string>{c.literal}));
    }
}

TEST_F(FolderDataTest, SortKeys)
{
    shared_ptr<FolderData> list = MakeFolderData(W(m_dir).GetPtr());
    list->AddFiles(u"*");
    struct Case
    {
        int32 key;
        int32 order;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {SortByName, 1, {"a.png", "b.jpg", "C.JPG", "README", "x+y.txt"}},
        {SortByName, 2, {"x+y.txt", "README", "C.JPG", "b.jpg", "a.png"}},
        {SortByDate, 1, {"a.png", "C.JPG", "b.jpg", "README", "x+y.txt"}},
        {SortByNameDate, 1, {"a.png", "b.jpg", "C.JPG", "README", "x+y.txt"}},
        {SortByPath, 2, {"x+y.txt", "README", "C.JPG", "b.jpg", "a.png"}},
    };
    for (const Case& c : cases) {
        list->Sort(0, c.order, c.key, false);
        EXPECT_EQ(Names(*list), c.names) << c.key;
    }
    // Extensions (the same one in either case falls back to the whole path).
    shared_ptr<FolderData> dotted = MakeFolderData(W(m_dir).GetPtr());
    dotted->AddFiles(u"*.*");
    dotted->Sort(0, 1, SortByExtension, false);
    EXPECT_EQ(Names(*dotted), (std::vector<std::string>{"b.jpg", "C.JPG", "a.png", "x+y.txt"}));
    const std::vector<std::string> before = Names(*list);
    list->Sort(0, 1, 6, false);
    EXPECT_EQ(Names(*list), before);
    EXPECT_EQ(LinesWith("zp::FolderData::Sort").size(), 1u);
}

TEST_F(FolderDataTest, LookupsAndTrees)
{
    shared_ptr<FolderData> list = MakeFolderData(W(m_dir).GetPtr());
    list->AddFiles(u"*");
    list->Sort(0, 1, SortByName, false);
    EXPECT_EQ(list->FindEntryByMask(u"*", nullptr, 2), 2);
    EXPECT_EQ(list->FindEntryByMask(u"b*", nullptr, 0), 1);
    EXPECT_EQ(list->FindEntryByMask(u"*.JPG", nullptr, 0), 1);
    EXPECT_EQ(list->FindEntryByMask(u"q*", nullptr, 0), -1);
    EXPECT_EQ(list->FindEntry(WP("readme").GetPtr(), nullptr), 3);
    Time wrong(1);
    EXPECT_EQ(list->FindEntry(WP("readme").GetPtr(), &wrong), -1);
    list->RemoveEntry(0);
    EXPECT_EQ(list->GetEntryCount(), 4u);

    shared_ptr<FolderData> aba = MakeFolderData(W(m_dir).GetPtr());
    Touch(P("aba"), "", 1);
    aba->AddFiles(u"aba");
    EXPECT_EQ(aba->FindEntryByMask(u"a*a", nullptr, 0), -1); // pieces search from the start

    shared_ptr<FolderData> tree = MakeFolderData(W(m_dir).GetPtr());
    ASSERT_TRUE(tree->Open(u"*", true));
    EXPECT_EQ(tree->GetEntryCount(), 7u); // six here (with aba) and NOEXT below
    EXPECT_EQ(tree->GetSubfolderCount(), 0u);
    ASSERT_TRUE(tree->ListTree(nullptr, u"*", true));
    EXPECT_EQ(tree->GetEntryCount(), 0u);
    ASSERT_EQ(tree->GetSubfolderCount(), 1u);
    tree->ResetSubfolders();
    ASSERT_NE(tree->GetSubfolder(), nullptr);
    EXPECT_EQ(N(tree->GetSubfolder()->GetFolder().GetPtr()), P("d.dir/"));
    tree->NextSubfolder();
    EXPECT_EQ(tree->GetSubfolder(), nullptr);
}

// A file kept under both roots is listed once, the newer copy; one root searched once.
TEST_F(FolderDataTest, StandardFoldersAcrossBothRoots)
{
    const std::string res = P("res/");
    const std::string data = P("data/");
    ASSERT_TRUE(Files::CreateFolder(W(res + "Data/Res").GetPtr()));
    ASSERT_TRUE(Files::CreateFolder(W(data + "Data/Res").GetPtr()));
    Touch(res + "Data/Res/WM_1.map", "old", 1000);
    Touch(data + "Data/Res/WM_1.map", "new", 2000);
    Touch(res + "Data/Res/WM_2.map", "only res", 1500);
    Touch(data + "Data/Res/other.txt", "x", 1500);
    ASSERT_TRUE(System::SetPaths(W(res).GetPtr(), false, W(data).GetPtr(), true));

    shared_ptr<FolderData> out;
    ASSERT_TRUE(FolderData::ScanStandardFolders(out, u"Data\\Res\\", u"WM_*.map", true, false));
    std::vector<std::string> paths;
    for (int32 i = 0; const wchar16* p = out->GetPathAt(i); ++i)
        paths.push_back(N(p));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::string>{data + "Data/Res/WM_1.map", res + "Data/Res/WM_2.map"}));

    StringW first;
    EXPECT_TRUE(System::FindFirstFile(u"Data\\Res\\WM_*.map", first));
    EXPECT_FALSE(System::FindFirstFile(u"WM_*.map", first));

    ASSERT_TRUE(FolderData::ScanStandardFolders(out, u"Data/Res/", u"*", false, true));
    EXPECT_EQ(out->GetEntryCount(), 4u);
    // Relative to their roots, equal paths ordered by time.
    out->Sort(0, 1, SortByPathDate, false);
    std::vector<std::string> sorted;
    for (int32 i = 0; const wchar16* p = out->GetPathAt(i); ++i)
        sorted.push_back(N(p));
    EXPECT_EQ(sorted,
              (std::vector<std::string>{data + "Data/Res/other.txt", res + "Data/Res/WM_1.map",
                                        data + "Data/Res/WM_1.map", res + "Data/Res/WM_2.map"}));

    ASSERT_TRUE(FolderData::ScanStandardSubfolders(out, u"Data/", u"*", false));
    EXPECT_EQ(out->GetSubfolderCount(), 2u);
}
