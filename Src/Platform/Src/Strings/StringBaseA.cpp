// What narrow strings have beyond the shared operations: wide input, ASCII case rules, the
// signed byte hash and the locale-independent number reader.

#include "Platform/Internet/UrlEncoding.h"
#include "Platform/Strings/DString.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/TextConv.h"
#include "StringUtil.h"
#include "UtfRuns.h"

namespace zp {

using namespace str_detail;

bool StringABase::Set(const wchar16* s)
{
    return Set(s, s ? StrLen(s) : 0u);
}

bool StringABase::Set(const wchar16* s, uint32 n)
{
    if (!s || n == 0 || !s[0])
        return TStringBase<char>::Set(static_cast<const char*>(nullptr));
    if (n > 0x7FFFFFFFu / 3)
        return false;
    int32 units = int32(n);
    int32 room;
    if (IsDynamic()) {
        // Three bytes per unit is the most the encoding writes.
        if (!SetMaxSize(uint32(units) * 3))
            return false;
        room = units * 3;
    } else {
        room = int32(GetMaxSize()) - 1;
        if (room == 0) {
            Terminate(0);
            return false;
        }
    }
    int32 written;
    char* p = GetPtr();
    if (IsDynamic()) {
        // Plain text here, the rest (surrogates included) through the one converter.
        uint32 w = 0;
        bool ended = false;
        uint32 used = Utf16ToUtf8Run(s, n, p, w, ended);
        if (ended || used == n) {
            p[w] = 0;
            written = int32(w);
        } else {
            written =
                int32(w) + Utf16ToUtf8(s + used, int32(n - used), p + w, room - int32(w), true);
        }
    } else {
        written = Utf16ToUtf8(s, units, p, room, true);
    }
    // Fewer bytes than units: the text did not fit (the string is empty) or a 0 unit ended it.
    return written >= units;
}

StringABase& StringABase::operator=(const StringWBase& s)
{
    Set(s.GetPtr());
    return *this;
}

StringABase& StringABase::operator+=(const wchar16* s)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "operator +=");
        return *this;
    }
    StringA text(s);
    AppendRaw(text.GetPtr(), text.GetLength(), "operator +=");
    return *this;
}

StringABase& StringABase::operator+=(char ch)
{
    if (ch)
        AppendRaw(&ch, 1, "operator +=");
    return *this;
}

int32 StringABase::CompareNoCase(const char* s) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "CompareNoCase");
        return GetPtr()[0] ? 1 : 0;
    }
    return StrICmp(GetPtr(), s);
}

bool StringABase::AppendEx(const char* s, uint32 start, int32 count)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "AppendEx");
        return false;
    }
    uint32 length = StrLen(s);
    if (start >= length)
        return true;
    uint32 rest = length - start;
    uint32 k = count < 0 || uint32(count) > rest ? rest : uint32(count);
    return AppendRaw(s + start, k, "AppendEx");
}

bool StringABase::DeleteEx(uint32 pos, int32 count)
{
    if (count < 0) {
        if (pos < GetLength())
            Terminate(pos);
    } else {
        Delete(pos, uint32(count));
    }
    return true;
}

bool StringABase::ReplaceEx(uint32 start, int32 count, const char* s, uint32 sStart, int32 sCount)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "ReplaceEx");
        return false;
    }
    uint32 length = GetLength();
    if (start > length)
        start = length;
    uint32 rest = length - start;
    uint32 n = count < 0 || uint32(count) > rest ? rest : uint32(count);
    uint32 sLength = StrLen(s);
    if (sStart > sLength)
        sStart = sLength;
    uint32 sRest = sLength - sStart;
    uint32 k = sCount < 0 || uint32(sCount) > sRest ? sRest : uint32(sCount);
    return ReplaceRange(start, n, s + sStart, k, "ReplaceEx");
}

StringABase& StringABase::RemoveChars(const char* set)
{
    EraseChars(set);
    return *this;
}

int32 StringABase::FindNoCase(const char* s, uint32 start) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "FindNoCase");
        return -1;
    }
    return FindFolded(GetPtr(), GetLength(), s, start, AsciiLower<char>);
}

int32 StringABase::ReverseFindNoCase(const char* s, uint32 start) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "ReverseFindNoCase");
        return -1;
    }
    return ReverseFindFolded(GetPtr(), GetLength(), s, start, AsciiLower<char>);
}

int32 StringABase::FindNoCase(const char* buffer, uint32 bufferLength, const char* s, uint32 start)
{
    if (!s) {
        Report("pszStrToFind != nullptr", "FindNoCase", __FILE__, __LINE__);
        return -1;
    }
    if (!buffer)
        return -1;
    return FindFolded(buffer, bufferLength, s, start, AsciiLower<char>);
}

void StringABase::MakeUpper(uint32 pos, uint32 count)
{
    MapRange(pos, count, AsciiUpper<char>);
}

void StringABase::MakeLower(uint32 pos, uint32 count)
{
    MapRange(pos, count, AsciiLower<char>);
}

double StringABase::ToDouble(uint32 pos, uint32 count) const
{
    const char *b, *e;
    Range(pos, count, b, e);
    return RangeToDouble(b, e);
}

uint32 StringABase::GetHashCode() const
{
    uint32 h = 0;
    for (const char* p = GetPtr(); *p; ++p)
        h = h * 31 + uint32(int32(static_cast<signed char>(*p)));
    return h;
}

namespace {

using Coder = int32 (*)(char*, const char*, int32*, int32);

// Lets the coder write into out's buffer (room characters, or what a fixed out can hold), then
// cuts out to what it produced. Input the coder did not consume means failure.
bool CodeInto(const StringABase& source, StringABase& out, uint64 room, Coder coder)
{
    StringA copy;
    const char* text = source.GetPtr();
    if (&source == &out) { // the coder must not read what it writes
        copy = source;
        text = copy.GetPtr();
    }
    uint32 length = str_detail::StrLen(text);
    if (length == 0) {
        out.Set("");
        return true;
    }
    if (!out.IsDynamic() && room >= out.GetMaxSize())
        room = out.GetMaxSize() - 1;
    if (room == 0 || room > 0x7FFFFFFF || !out.SetLength(uint32(room))) {
        out.Set("");
        return false;
    }
    int32 size = int32(room);
    int32 consumed = coder(out.GetPtr(), text, &size, int32(length));
    if (consumed < int32(length)) {
        out.Set("");
        return false;
    }
    out.SetLength(uint32(size));
    return true;
}

} // namespace

bool StringABase::UrlEncode(StringABase& out) const
{
    return CodeInto(*this, out, uint64(GetLength()) * 3, &zp::UrlEncode);
}

bool StringABase::UrlDecode(StringABase& out) const
{
    return CodeInto(*this, out, GetLength(), &zp::UrlDecode);
}

} // namespace zp
