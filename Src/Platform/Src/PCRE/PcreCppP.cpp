#include "Platform/PCRE/PcreCppP.h"

namespace zp {

bool PcreCppP::PushArg(PcreArg* arg)
{
    if (m_argCount >= kMaxArgs)
        return false;
    m_args[m_argCount++] = arg;
    return true;
}

bool PcreCppP::PopArg(PcreArg*& arg)
{
    if (m_argCount <= 0)
        return false;
    arg = m_args[--m_argCount];
    m_args[m_argCount] = nullptr;
    return true;
}

} // namespace zp
