// File-system utilities: the path helpers, folder creation, file deletion codes, and text
// drawing before a font renderer exists.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/FileSystemImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
