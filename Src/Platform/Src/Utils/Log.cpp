#include "Platform/Utils/Log.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/SystemLogger.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Platform.h"

#include <cstdarg>

namespace zp {
namespace Log {

char LevelLetter(int32 level)
{
    return level >= 0 && level <= 5 ? "VDIWEF"[level] : '?';
}

SiteRecord& Site(SiteRecord& record, int32 level, const char* file, int32 line, const char* tag)
{
    record.m_level = level;
    record.m_file = file;
    record.m_line = line;
    record.m_tag = tag;
    return record;
}

void Print(const SiteRecord& record, const char* format, ...)
{
    Platform* platform = Platform::GetInstance();
    SystemLogger* logger = platform ? platform->GetSystemLogger() : nullptr;
    if (!logger || !format)
        return;
    va_list args;
    va_start(args, format);
    logger->Write(record.m_level, record.m_file, record.m_line, record.m_tag, format, args);
    va_end(args);
}

char* WideArg(const wchar16* text)
{
    if (!text || !text[0])
        return nullptr;
    int32 units = 0;
    while (text[units] && units < INT32_MAX)
        ++units;
    const int32 bytes = Utf16ToUtf8(text, units, nullptr, 0, false);
    char* out = static_cast<char*>(CoreAlloc(static_cast<uint64>(bytes) + 1));
    if (!out)
        return nullptr;
    Utf16ToUtf8(text, units, out, bytes, true);
    return out;
}

} // namespace Log
} // namespace zp
