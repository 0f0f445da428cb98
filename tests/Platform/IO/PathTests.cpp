// Path helpers: tables of inputs and expected outputs.

#include "FileTestSupport.h"

#include "Platform/IO/File/Path.h"

using namespace zp;
using namespace zptest;

namespace {

struct PathCase
{
    const char* name;
    StringW (*op)(const wchar16*);
    const char16_t* in;
    const char* out;
};

} // namespace

using PathTest = FileTest;

TEST_F(PathTest, CopyForms)
{
    const PathCase cases[] = {
        // '\\' and '/' separate elements alike.
        {"name of backslash path", Path::GetFileName, u"C:\\data\\file.txt", "file.txt"},
        {"name of mixed path", Path::GetFileName, u"a/b\\c.txt", "c.txt"},
        {"name", Path::GetFileName, u"C:/data/file.txt", "file.txt"},
        // An extension never spans a separator.
        {"extension across folders", Path::GetExtension, u"C:/a.b/file", ""},
        {"extension across backslash folders", Path::GetExtension, u"C:\\a.b\\file", ""},
        {"extension of last element", Path::GetExtension, u"C:\\a.b\\f.tar.gz", "gz"},
        {"title", Path::GetFileTitle, u"C:/a.b/file", "file"},
        {"title of backslash path", Path::GetFileTitle, u"x.y\\name.txt", "name"},
        {"without extension across folders", Path::WithoutExtension, u"C:/a.b/file", "C:/a.b/file"},
        {"without extension, backslashes", Path::WithoutExtension, u"a.b\\c.d", "a.b\\c"},
        {"without file name, backslashes", Path::WithoutFileName, u"a\\b\\c.txt", "a\\b\\"},
        {"parent, backslashes", Path::GetParentFolder, u"a\\b\\c\\", "a\\b\\"},
        {"last element, backslashes", Path::GetLastElement, u"a\\b\\", "b"},
        {"last folder, backslashes", Path::GetLastFolderName, u"x\\y\\", "y"},
        {"no extension", Path::GetExtension, u"C:/data/file", ""},
        {"without extension", Path::WithoutExtension, u"a/b.c", "a/b"},
        {"without file name", Path::WithoutFileName, u"a/b/c.txt", "a/b/"},
        {"parent of folder", Path::GetParentFolder, u"a/b/c/", "a/b/"},
        {"parent of file", Path::GetParentFolder, u"a/b/c", "a/b/"},
        {"parent of bare name", Path::GetParentFolder, u"file", "."},
        {"parent of drive", Path::GetParentFolder, u"C:", "C:"},
        {"parent of empty", Path::GetParentFolder, u"", "."},
        {"last element of empty", Path::GetLastElement, u"", ""},
        {"last element", Path::GetLastElement, u"a/b/", "b"},
        {"last folder of a/", Path::GetLastFolderName, u"a/", ""},
        {"last folder of file", Path::GetLastFolderName, u"file", ""},
        {"last folder of /a", Path::GetLastFolderName, u"/a", "a"},
        {"last folder of x/y/", Path::GetLastFolderName, u"x/y/", "y"},
        {"drive root", Path::GetDriveRoot, u"C:/data", "C:/"},
        {"slashes", Path::ToSlashes, u"a\\b\\c", "a/b/c"},
        {"backslashes", Path::ToBackslashes, u"a/b/c", "a\\b\\c"},
        {"canonical", Path::GetCanonical, u"/a/./b/../c", "/a/c"},
        {"canonical backslashes", Path::GetCanonical, u"a\\b\\..\\c\\.\\d", "a\\c\\d"},
        {"canonical above start", Path::GetCanonical, u"a/../../b", "b"},
        {"qt path", Path::ToQtPath, u"qrc:///x/y", ":/x/y"},
        {"qt path single", Path::ToQtPath, u"qrc:/x", ":/x"},
        {"plain path for qt", Path::ToQtPath, u"/tmp/x", "/tmp/x"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(N(c.op(c.in).GetPtr()), c.out) << c.name;
}

TEST_F(PathTest, AppendAndSlashes)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* element;
        const char* out;
    };
    const Case cases[] = {
        {u"C:/data/", u"/maps", "C:/data/maps"},
        {u"C:\\data", u"maps\\x.db", "C:/data/maps/x.db"},
        {u"", u"a\\b", "a/b"},
        {u"a\\b", nullptr, "a/b"},
        {u"a/", u"b", "a/b"},
    };
    for (const Case& c : cases) {
        StringW p(c.path);
        Path::Append(p, c.element);
        EXPECT_EQ(N(p.GetPtr()), c.out);
    }
    StringW empty;
    Path::AddTrailingSlash(empty);
    EXPECT_EQ(N(empty.GetPtr()), "/");
    StringW backslashed(u"a\\");
    Path::AddTrailingSlash(backslashed);
    EXPECT_EQ(N(backslashed.GetPtr()), "a\\");
}

TEST_F(PathTest, PrefixesAndComparisons)
{
    const wchar16* same = u"abc/def";
    const wchar16* rest = Path::SkipCommonPrefix(same, u"abc/def");
    EXPECT_EQ(rest[0], 0);
    EXPECT_EQ(N(Path::SkipCommonPrefix(u"/a/b/", u"/a/b/c/d")), "c/d");
    EXPECT_EQ(N(Path::SkipCommonPrefix(u"x", u"/a")), "");
    EXPECT_EQ(N(Path::FindExtension(u"a.tar.gz")), "gz");
    EXPECT_EQ(N(Path::FindExtension(u"a")), "");
    EXPECT_EQ(N(Path::FindExtension(u"a.b\\c")), "");
    EXPECT_EQ(N(Path::FindExtension(u"d.e/a.b\\c.txt")), "txt");
    EXPECT_TRUE(Path::IsSamePath(u"/A/b", u"/a/B"));
    EXPECT_EQ(Path::CompareNoCase(u"a", u"b"), -1);
    EXPECT_TRUE(Path::IsAbsolute(u"/x"));
    EXPECT_FALSE(Path::IsAbsolute(u"x/y"));
    EXPECT_FALSE(Path::IsAbsolute(u""));
    EXPECT_FALSE(Path::IsAbsolute(nullptr));
}
