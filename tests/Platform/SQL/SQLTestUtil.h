#pragma once

// Temporary database files under $TMPDIR, one per test, removed afterwards.

#include "Platform/SQL/SQLDatabase.h"
#include "Platform/Strings/StringW.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace sqltest {

inline std::string TempPath(const char* tag)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "x";
    for (char& c : name)
        if (c == '/')
            c = '_';
    path += "/tarvune_sql_" + std::to_string(getpid()) + "_" + name + tag + ".db";
    return path;
}

inline zp::StringW Wide(const std::string& s)
{
    return zp::StringW(s.c_str());
}

inline void RemoveFiles(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
}

// A fresh database file for the running test.
class TempDb
{
public:
    explicit TempDb(const char* tag = "") : m_path(TempPath(tag)) { RemoveFiles(m_path); }
    ~TempDb() { RemoveFiles(m_path); }
    const std::string& Path() const { return m_path; }
    zp::StringW WidePath() const { return Wide(m_path); }
    zp::shared_ptr<zp::SQLDatabase> Open(const zp::SQLOpenOptions* options = nullptr) const
    {
        return zp::SQLDatabase::Open(WidePath().GetPtr(), options);
    }

private:
    std::string m_path;
};

} // namespace sqltest
