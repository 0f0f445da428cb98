#pragma once

// Shared set-up of the file tests: the platform running, a fresh temporary folder under $TMPDIR
// (removed afterwards), and small helpers that read and write files with the C library so that
// the code under test is checked against an independent path.

#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zptest {

inline std::string MakeTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvune-files-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string();
}

inline void RemoveTree(const std::string& dir)
{
    if (dir.size() < 8)
        return;
    std::string cmd = "rm -rf -- '" + dir + "'";
    int rc = std::system(cmd.c_str());
    (void)rc;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

inline std::string ReadText(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

inline long long FileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

inline zp::StringW W(const std::string& s)
{
    return zp::StringW(s.c_str());
}

inline std::string N(const zp::wchar16* s)
{
    return s ? std::string(zp::StringA(s).GetPtr()) : std::string("<null>");
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zp::Platform::Init(false));
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override
    {
        RemoveTree(m_dir);
        zp::Platform::Shutdown(false);
    }
    std::string P(const std::string& name) const { return m_dir + name; }
    zp::StringW WP(const std::string& name) const { return W(m_dir + name); }

    std::string m_dir;
};

} // namespace zptest
