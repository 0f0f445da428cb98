// Fixed strings over a buffer they do not own.

#include "Platform/Strings/SString.h"

#include "Platform/Utils/System.h"
#include "StringUtil.h"

namespace zp {

using namespace str_detail;

namespace {

// The capacity of a view: the text's own size, so no edit can write past what was given.
uint32 ViewCapacity(uint32 length)
{
    return length >= 0x00FFFFFFu ? 0x00FFFFFFu : length + 1;
}

} // namespace

StringAS::StringAS(const char* s) : StringABase(2)
{
    if (!s) {
        System::Assert(false, "pszStr != nullptr", "zp::StringAS::StringAS", __FILE__, __LINE__);
        m_pString = GetEmptyBuffer();
        SetCapacity(1);
        return;
    }
    m_pString = const_cast<char*>(s);
    SetCapacity(ViewCapacity(StrLen(s)));
}

StringAS::StringAS(char* buffer, uint32 size) : StringABase(2)
{
    if (!buffer || size == 0) {
        m_pString = GetEmptyBuffer();
        SetCapacity(1);
        return;
    }
    m_pString = buffer;
    SetCapacity(size > 0x00FFFFFFu ? 0x00FFFFFFu : size);
    buffer[0] = 0;
}

StringWS::StringWS(const wchar16* s) : StringWBase(2)
{
    if (!s) {
        System::Assert(false, "pszStr != nullptr", "zp::StringWS::StringWS", __FILE__, __LINE__);
        m_pString = GetEmptyBuffer();
        SetCapacity(1);
        return;
    }
    m_pString = const_cast<wchar16*>(s);
    SetCapacity(ViewCapacity(StrLen(s)));
}

StringWS::StringWS(wchar16* buffer, uint32 size) : StringWBase(2)
{
    if (!buffer || size == 0) {
        m_pString = GetEmptyBuffer();
        SetCapacity(1);
        return;
    }
    m_pString = buffer;
    SetCapacity(size > 0x00FFFFFFu ? 0x00FFFFFFu : size);
    buffer[0] = 0;
}

} // namespace zp
