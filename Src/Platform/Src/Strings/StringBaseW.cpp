// What wide strings have beyond the shared operations: UTF-8 and UTF-32 input, Unicode case
// rules, the unsigned unit hash and the wide searches.

#include "Platform/Strings/DString.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/TextConv.h"
#include "StringUtil.h"
#include "UtfRuns.h"

namespace zp {

using namespace str_detail;

namespace {

// Decodes n bytes into dst, which has room for n units and a terminator; the units written.
uint32 DecodeGrowable(const char* s, uint32 n, wchar16* dst)
{
    uint32 w = 0;
    uint32 used = Utf8ToUtf16Run(s, n, dst, w);
    if (used == n) {
        dst[w] = 0;
        return w;
    }
    return w + uint32(Utf8ToUtf16(s + used, int32(n - used), dst + w, int32(n - w), true));
}

} // namespace

bool StringWBase::Set(const char* s)
{
    return Set(s, s ? StrLen(s) : 0u);
}

bool StringWBase::Set(const char* s, uint32 n)
{
    if (!s || n == 0 || !s[0])
        return TStringBase<wchar16>::Set(static_cast<const wchar16*>(nullptr));
    if (n > 0x7FFFFFFFu)
        return false;
    int32 room;
    if (IsDynamic()) {
        // One unit per byte is the most the decoding gives.
        if (!SetMaxSize(n))
            return false;
        room = int32(n);
    } else {
        room = int32(GetMaxSize()) - 1;
        if (room == 0) {
            Terminate(0);
            return false;
        }
    }
    wchar16* p = GetPtr();
    if (IsDynamic())
        return DecodeGrowable(s, n, p) > 0;
    return Utf8ToUtf16(s, int32(n), p, room, true) > 0;
}

bool StringWBase::SetFromUtf32(const uint32* values)
{
    return SetFromUtf32(values, values ? uint32(Utf32Length(values)) : 0u);
}

bool StringWBase::SetFromUtf32(const uint32* values, uint32 count)
{
    if (!values || count == 0)
        return TStringBase<wchar16>::Set(static_cast<const wchar16*>(nullptr));
    if (count > 0x7FFFFFFFu / 2)
        return false;
    int32 room;
    if (IsDynamic()) {
        // Two units per value is the most a value takes; one more for the terminator.
        if (!SetMaxSize(count * 2))
            return false;
        room = int32(count) * 2 + 1;
    } else {
        room = int32(GetMaxSize()) - 1;
    }
    int32 written = Utf32ToUtf16(values, int32(count), GetPtr(), room);
    Terminate(uint32(written));
    return written > 0;
}

void StringWBase::Set(uint32 index, wchar16 ch)
{
    if (index >= GetLength()) {
        STR_REPORT("nIdx < (uint32)wcslen( GetPtr() )", "Set");
        return;
    }
    GetPtr()[index] = ch;
}

StringWBase& StringWBase::operator=(const StringABase& s)
{
    Set(s.GetPtr());
    return *this;
}

StringWBase& StringWBase::operator+=(const char* s)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "operator +=");
        return *this;
    }
    StringW text(s);
    AppendRaw(text.GetPtr(), text.GetLength(), "operator +=");
    return *this;
}

StringWBase& StringWBase::operator+=(wchar16 ch)
{
    if (ch)
        AppendRaw(&ch, 1, "operator +=");
    return *this;
}

bool StringWBase::Append(const char* s, int32 n)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Append");
        return false;
    }
    uint32 bytes = n < 0 ? StrLen(s) : StrNLen(s, uint32(n));
    uint32 length = GetLength();
    // Room for one unit per byte, whatever the decoding then gives.
    if (uint64(length) + bytes >= kMaxCapacity || !EnsureRoom(length + bytes, true, "Append"))
        return false;
    if (bytes && IsDynamic())
        DecodeGrowable(s, bytes, GetPtr() + length);
    else if (bytes)
        Utf8ToUtf16(s, int32(bytes), GetPtr() + length, int32(bytes), true);
    return true;
}

bool StringWBase::Prepend(const char* s, int32 n)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Prepend");
        return false;
    }
    uint32 bytes = n < 0 ? StrLen(s) : StrNLen(s, uint32(n));
    uint32 length = GetLength();
    if (uint64(length) + bytes >= kMaxCapacity || !EnsureRoom(length + bytes, true, "Prepend"))
        return false;
    StringW text(s, bytes);
    return ReplaceRange(0, 0, text.GetPtr(), text.GetLength(), "Prepend");
}

int32 StringWBase::CompareNoCase(const wchar16* s) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "CompareNoCase");
        return GetPtr()[0] ? 1 : 0;
    }
    return WcsICmp(GetPtr(), s);
}

int32 StringWBase::CompareNoCaseSimple(const wchar16* s) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "CompareNoCaseSimple");
        return GetPtr()[0] ? 1 : 0;
    }
    return WcsFoldICmp(GetPtr(), s);
}

StringWBase& StringWBase::RemoveChars(const wchar16* set)
{
    EraseChars(set);
    return *this;
}

int32 StringWBase::FindNoCase(const wchar16* s, uint32 start) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "FindNoCase");
        return -1;
    }
    return FindFolded(GetPtr(), GetLength(), s, start, ToLowerW);
}

int32 StringWBase::ReverseFindNoCase(const wchar16* s, uint32 start) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "ReverseFindNoCase");
        return -1;
    }
    return ReverseFindFolded(GetPtr(), GetLength(), s, start, ToLowerW);
}

int32 StringWBase::ReverseFindInSet(const wchar16* set, uint32 start) const
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "ReverseFindInSet");
        return -1;
    }
    const wchar16* p = GetPtr();
    uint32 length = GetLength();
    if (length == 0)
        return -1;
    if (start >= length)
        start = length - 1;
    for (uint32 i = start + 1; i-- > 0;)
        if (InSet(set, p[i]))
            return int32(i);
    return -1;
}

void StringWBase::MakeUpper(uint32 pos, uint32 count)
{
    MapRange(pos, count, ToUpperW);
}

void StringWBase::MakeLower(uint32 pos, uint32 count)
{
    MapRange(pos, count, ToLowerW);
}

double StringWBase::ToDouble(uint32 pos, uint32 count) const
{
    const wchar16 *b, *e;
    Range(pos, count, b, e);
    return RangeToDouble(b, e);
}

uint32 StringWBase::GetHashCode() const
{
    uint32 h = 0;
    for (const wchar16* p = GetPtr(); *p; ++p)
        h = h * 31 + uint32(*p);
    return h;
}

} // namespace zp
