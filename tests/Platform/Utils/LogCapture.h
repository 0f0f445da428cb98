#pragma once

// A log hook for tests: keeps every finished line (in a process-wide list that outlives the
// hook, which the system log deletes at shut-down) and keeps them off the console.

#include "Platform/IO/SystemLogger.h"
#include "Platform/Utils/Platform.h"

#include <mutex>
#include <string>
#include <vector>

namespace zptest {

struct CapturedLine
{
    int level;
    std::string text;
};

inline std::mutex& CaptureMutex()
{
    static std::mutex m;
    return m;
}

inline std::vector<CapturedLine>& CapturedLines()
{
    static std::vector<CapturedLine> lines;
    return lines;
}

class CaptureHook : public zp::LogInterface
{
public:
    explicit CaptureHook(int level = 0) : m_level(level) {}
    void Print(zp::int32 level, const char* text, zp::uint32 length) override
    {
        std::lock_guard<std::mutex> lock(CaptureMutex());
        CapturedLines().push_back({level, std::string(text, length)});
    }
    zp::int32 GetLevel(zp::int32, const char*, zp::int32) override { return m_level; }
    bool UseConsole() override { return false; }

private:
    int m_level;
};

// Installs a fresh capture hook on the running platform's system log and clears the list.
inline void InstallCapture(int level = 0)
{
    {
        std::lock_guard<std::mutex> lock(CaptureMutex());
        CapturedLines().clear();
    }
    zp::Platform::GetInstance()->GetSystemLogger()->SetHook(new CaptureHook(level));
    std::lock_guard<std::mutex> lock(CaptureMutex());
    CapturedLines().clear(); // drop the start banner
}

// Lines that contain every one of the given parts.
inline std::vector<std::string> LinesWith(const std::string& part)
{
    std::lock_guard<std::mutex> lock(CaptureMutex());
    std::vector<std::string> found;
    for (const auto& line : CapturedLines())
        if (line.text.find(part) != std::string::npos)
            found.push_back(line.text);
    return found;
}

inline void ClearCapture()
{
    std::lock_guard<std::mutex> lock(CaptureMutex());
    CapturedLines().clear();
}

} // namespace zptest
