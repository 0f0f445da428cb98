// File-system utilities: folder listings into records, the path helpers, folder creation, file
// deletion codes, and text drawing before a font renderer exists.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/FileSystemImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

using tevImpl::CFileSystem;

struct S : tevImpl::CString
{
    explicit S(const std::string& text) { SetUtf8(text.c_str(), int32_t(text.size())); }
};

class FileSystemTest : public enginetest::SdkTest
{
protected:
    void SetUp() override
    {
        enginetest::SdkTest::SetUp();
        char pattern[] = "/tmp/fsutilXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::system(("rm -rf " + m_dir).c_str());
        enginetest::SdkTest::TearDown();
    }
    static bool IsFolder(const std::string& path)
    {
        struct stat st
        {
        };
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    CFileSystem files;
    std::string m_dir;
};

TEST_F(FileSystemTest, PathHelpers)
{
    using Op = int32_t (CFileSystem::*)(const tev::IString&, tev::IString&) const;
    struct Case
    {
        Op op;
        const char* name;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {&CFileSystem::GetLastPathElement, "last", "a/b/c/", "c"},
        {&CFileSystem::GetLastPathElement, "last", "/abc", "abc"},
        {&CFileSystem::GetLastPathElement, "last", "abc", ""},
        {&CFileSystem::GetParentFolder, "parent", "a/b/c.txt", "a/b/"},
        {&CFileSystem::GetParentFolder, "parent", "a/b/", "a/"},
        {&CFileSystem::GetParentFolder, "parent", "abc", "."},
        {&CFileSystem::GetParentFolder, "parent", "C:", "C:"},
        {&CFileSystem::GetExtension, "extension", "a.b/c", "b/c"},
        {&CFileSystem::GetExtension, "extension", "abc", ""},
        {&CFileSystem::GetExtension, "extension", "x/y.tar.gz", "gz"},
        {&CFileSystem::GetFileTitle, "title", "x/y/name.txt", "name"},
    };
    for (const Case& c : cases) {
        S out("untouched");
        EXPECT_EQ(0, (files.*c.op)(S(c.path), out));
        EXPECT_EQ(c.expected, out.ToUtf8(0, -1)) << c.name << " " << c.path;
    }
}

TEST_F(FileSystemTest, CreateAndDelete)
{
    EXPECT_EQ(0, files.CreateFolder(S(m_dir + "/a/b"), true));
    EXPECT_TRUE(IsFolder(m_dir + "/a/b"));
    EXPECT_EQ(0, files.CreateFolder(S(m_dir + "/c/"), false));
    EXPECT_TRUE(IsFolder(m_dir + "/c"));
    std::ofstream(m_dir + "/a/b/file.txt") << "x";
    // Under a file no folder can be made.
    EXPECT_EQ(tev::KInvalidInput, files.CreateFolder(S(m_dir + "/a/b/file.txt/d"), false));

    EXPECT_EQ(tev::KNotFound, files.DeleteFile(S(m_dir + "/missing.txt")));
    EXPECT_EQ(0, files.DeleteFile(S(m_dir + "/a/b/file.txt")));
    EXPECT_EQ(-1, access((m_dir + "/a/b/file.txt").c_str(), F_OK));
    // A folder is no file: it exists and stays.
    EXPECT_EQ(tev::KAccessDenied, files.DeleteFile(S(m_dir + "/c")));
}

std::string Utf8(const tev::String& text)
{
    return text->ToUtf8(0, -1);
}

// A record's file and folder names below root, each list sorted (listings keep the file system's
// order), folders written as "name/" followed by their own content in braces.
std::string Describe(const tev::FileSystemFolder& folder, const std::string& root)
{
    auto relative = [&](const tev::String& name) {
        const std::string text = Utf8(name);
        return text.compare(0, root.size(), root) == 0 ? text.substr(root.size()) : text;
    };
    std::vector<std::string> parts;
    for (const tev::FileSystemFile& file : folder.files)
        parts.push_back(relative(file.name));
    std::sort(parts.begin(), parts.end());
    std::vector<std::string> folders;
    for (const tev::FileSystemFolder& sub : folder.folders)
        folders.push_back(relative(sub.name) + "{" + Describe(sub, root) + "}");
    std::sort(folders.begin(), folders.end());
    parts.insert(parts.end(), folders.begin(), folders.end());
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

TEST_F(FileSystemTest, FolderContent)
{
    for (const char* folder : {"/sub", "/sub/deep", "/empty"})
        ASSERT_EQ(0, mkdir((m_dir + folder).c_str(), 0700));
    for (const char* file : {"/a.txt", "/b.log", "/sub/c.txt", "/sub/deep/d.txt"})
        std::ofstream(m_dir + file) << "12345";
    struct Case
    {
        const char* fileFilter;
        const char* folderFilter;
        bool recursive;
        const char* expected;
    };
    const Case cases[] = {
        // Without a folder filter a recursive listing holds the whole tree's files itself.
        {"*.txt", "", true, "a.txt sub/c.txt sub/deep/d.txt"},
        {"*.txt", "", false, "a.txt"},
        {"*", "", false, "a.txt b.log"},
        {"*.txt", "*", true, "a.txt empty/{} sub/{sub/c.txt sub/deep/{sub/deep/d.txt}}"},
        {"*.txt", "*", false, "a.txt empty/{} sub/{}"},
        {"*.txt", "s*", true, "a.txt sub/{sub/c.txt}"},
        {"*.none", "*", true, "empty/{} sub/{sub/deep/{}}"},
    };
    const std::string root = m_dir + "/";
    for (const Case& c : cases) {
        tev::FileSystemFolder out;
        EXPECT_EQ(0, files.GetFolderContent(S(root), S(c.fileFilter), S(c.folderFilter), out,
                                            c.recursive));
        EXPECT_EQ(c.expected, Describe(out, root))
            << c.fileFilter << " " << c.folderFilter << " " << c.recursive;
        EXPECT_EQ(0, out.size);
    }

    tev::FileSystemFolder empty;
    EXPECT_EQ(0, files.GetFolderContent(S(m_dir + "/empty"), S("*"), S("*"), empty, true));
    EXPECT_TRUE(empty.files.IsEmpty());
    EXPECT_TRUE(empty.folders.IsEmpty());
}

TEST_F(FileSystemTest, FileRecordHoldsSizeAndTime)
{
    const std::string path = m_dir + "/a.bin";
    std::ofstream(path) << std::string(1234, 'x');
    const utimbuf times{1700000000, 1700000123};
    ASSERT_EQ(0, utime(path.c_str(), &times));
    tev::FileSystemFolder out;
    ASSERT_EQ(0, files.GetFolderContent(S(m_dir), S("*"), S(""), out, false));
    ASSERT_EQ(1, out.files.Size());
    EXPECT_EQ(path, Utf8(out.files[0].name));
    EXPECT_EQ(1234, out.files[0].size);
    EXPECT_EQ(1700000123000, out.files[0].modified->GetUnixMilliseconds());
    // A new folder record's time stays unset.
    EXPECT_TRUE(out.modified.IsDefault());
}

// A folder record holds a list of folder records: copies share their lists and a change makes
// only the changed one private.
TEST_F(FileSystemTest, FolderRecordsNest)
{
    tev::FileSystemFolder parent;
    tev::FileSystemFolder child;
    child.name = tev::String(u"child/");
    ASSERT_EQ(0, child.files.Append(tev::FileSystemFile()));
    ASSERT_EQ(0, parent.folders.Append(child));
    ASSERT_EQ(0, parent.folders.Append(child));
    tev::FileSystemFolder copy = parent;
    EXPECT_EQ(copy.folders.GetImpl(), parent.folders.GetImpl());
    ASSERT_EQ(0, copy.folders.Append(parent));
    EXPECT_EQ(2, parent.folders.Size());
    ASSERT_EQ(3, copy.folders.Size());
    EXPECT_EQ(2, copy.folders[2].folders.Size());
    EXPECT_EQ(1, copy.folders[2].folders[1].files.Size());
    EXPECT_EQ("child/", Utf8(copy.folders[0].name));
}

class FormatBitmap : public tev::IBitmap
{
public:
    explicit FormatBitmap(int32_t format) : m_format(format) {}
    int32_t GetPixelFormat() const override { return m_format; }
    void* GetPixels() override { return m_pixels; }
    tev::TBitmapSize GetSize() const override { return {2, 2}; }

private:
    int32_t m_format;
    uint32_t m_pixels[4] = {};
};

TEST_F(FileSystemTest, TextWaitsForTheFontRenderer)
{
    tevImpl::CRenderingUtils utils;
    const uint32_t colour = 0xFF000000;
    FormatBitmap unsupported(2);
    EXPECT_EQ(tev::KNotSupported, utils.DrawText(unsupported, S("x"), 12, 0, 0, colour, 0, 0, 0));
    FormatBitmap rgba(3);
    EXPECT_EQ(-2, utils.DrawText(rgba, S("x"), 12, 0, 0, colour, 0, 0, 0));
    int32_t size[2] = {};
    EXPECT_EQ(-2, utils.MeasureText(S("x"), 12, size));
    EXPECT_NE(nullptr, m_sdk->GetFileSystem());
    EXPECT_EQ(m_sdk->GetRenderingUtils(), m_sdk->GetRenderingUtils());
}

} // namespace
