#include "Engine/ApiImpl/LogHook.h"

namespace tevImpl {

void CLogHook::Print(zp::int32 level, const char* text, zp::uint32 length)
{
    if (auto sink = m_sink.Resolve())
        sink->onLog(level, text, length);
}

zp::int32 CLogHook::GetLevel(zp::int32, const char*, zp::int32)
{
    auto sink = m_sink.Resolve();
    return sink ? sink->GetLogLevel() : 1;
}

bool CLogHook::UseConsole()
{
    auto sink = m_sink.Resolve();
    return sink ? sink->IsSystemLogEnabled() : true;
}

} // namespace tevImpl
