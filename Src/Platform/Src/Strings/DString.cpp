// The growable strings: construction, ownership and the producers of new strings.

#include "Platform/Strings/DString.h"

#include "Platform/Alloc/MemMgr.h"
#include "StringUtil.h"

namespace zp {

using namespace str_detail;

// Every constructor first points the string at the shared empty buffer (capacity 1), so a
// string whose first value cannot be stored is still a valid empty string.
#define START_EMPTY()                                                                              \
    m_pString = GetEmptyBuffer();                                                                  \
    SetCapacity(1)

namespace {

// One walk over the text: pieces between separator characters (see DString.h).
template <typename S, typename C>
bool SplitInto(const S& text, deque<S>* pieces, const C* separators, bool skipEmpty)
{
    if (!pieces || !separators)
        return false;
    const C* p = text.GetPtr();
    uint32 length = text.GetLength();
    uint32 pos = 0;
    for (;;) {
        if (skipEmpty)
            while (pos < length && InSet(separators, p[pos]))
                ++pos;
        if (pos >= length)
            break;
        int32 next = text.FindInSet(separators, pos);
        uint32 end = next < 0 ? length : uint32(next);
        if (end > pos || !skipEmpty)
            pieces->push_back(S(p + pos, end - pos));
        if (next < 0)
            break;
        pos = end + 1;
    }
    return true;
}

template <typename S, typename C>
deque<S> SplitOf(const S& text, const C* separators, bool skipEmpty)
{
    deque<S> pieces;
    SplitInto(text, &pieces, separators, skipEmpty);
    return pieces;
}

// The producers that are the same for both widths.
template <typename S> S LeftOf(const S& text, uint32 n)
{
    uint32 length = text.GetLength();
    return S(text.GetPtr(), n < length ? n : length);
}

template <typename S> S MidOf(const S& text, uint32 pos)
{
    uint32 length = text.GetLength();
    if (pos >= length)
        return S();
    return S(text.GetPtr() + pos, length - pos);
}

template <typename S> S RightOf(const S& text, uint32 n)
{
    uint32 length = text.GetLength();
    return n < length ? S(text.GetPtr() + length - n, n) : S(text);
}

// From start up to the index found; the whole string when nothing was found (found < 0).
template <typename S> S SpanOf(const S& text, uint32 start, int32 found)
{
    if (found < 0)
        return S(text);
    return S(text.GetPtr() + start, uint32(found) - start);
}

} // namespace

// --- StringA ---

StringA::StringA() : StringABase(4)
{
    START_EMPTY();
}

StringA::StringA(const char* s) : StringABase(4)
{
    START_EMPTY();
    Set(s);
}

StringA::StringA(const char* s, uint32 n) : StringABase(4)
{
    START_EMPTY();
    Set(s, n);
}

StringA::StringA(char ch) : StringABase(4)
{
    START_EMPTY();
    char text[2] = {ch, 0};
    Set(text);
}

StringA::StringA(wchar16 ch) : StringABase(4)
{
    START_EMPTY();
    wchar16 text[2] = {ch, 0};
    Set(text);
}

StringA::StringA(const wchar16* s) : StringABase(4)
{
    START_EMPTY();
    Set(s);
}

StringA::StringA(const wchar16* s, uint32 n) : StringABase(4)
{
    START_EMPTY();
    Set(s, n);
}

StringA::StringA(const StringABase& s) : StringABase(4)
{
    START_EMPTY();
    Set(s.GetPtr());
}

StringA::StringA(const StringWBase& s) : StringABase(4)
{
    START_EMPTY();
    Set(s.GetPtr());
}

StringA::StringA(const StringA& s) : StringABase(4)
{
    START_EMPTY();
    Set(s.GetPtr());
}

StringA::StringA(StringA&& s) noexcept : StringABase(4)
{
    START_EMPTY();
    SwapDynamic(s);
}

StringA::StringA(uint32 n, char fill) : StringABase(4)
{
    START_EMPTY();
    if (fill && n)
        SetLength(n, fill);
}

StringA::~StringA()
{
    if (OwnsBlock())
        CoreFree(m_pString);
    m_pString = nullptr;
}

StringA& StringA::operator=(StringA&& s) noexcept
{
    if (this != &s) {
        ReleaseBuffer();
        SwapDynamic(s);
    }
    return *this;
}

char* StringA::Detach()
{
    char* block = OwnsBlock() ? m_pString : nullptr;
    START_EMPTY();
    return block;
}

char* StringA::DupUTF8(const wchar16* s)
{
    StringA text(s);
    return text.Detach();
}

StringA StringA::Left(uint32 n) const
{
    return LeftOf(*this, n);
}

StringA StringA::Mid(uint32 pos) const
{
    return MidOf(*this, pos);
}

StringA StringA::Mid(uint32 pos, int32 count) const
{
    uint32 length = GetLength();
    if (pos >= length || count < 0)
        return StringA();
    uint32 rest = length - pos;
    return StringA(GetPtr() + pos, uint32(count) < rest ? uint32(count) : rest);
}

StringA StringA::Right(uint32 n) const
{
    return RightOf(*this, n);
}

StringA StringA::SpanTo(char ch, uint32 start) const
{
    return SpanOf(*this, start, FindChar(ch, start));
}

StringA StringA::SpanTo(const char* s, bool inSet, uint32 start) const
{
    if (!s)
        return StringA(*this);
    return SpanOf(*this, start, inSet ? FindInSet(s, start) : Find(s, start));
}

bool StringA::Split(deque<StringA>* pieces, const char* separators, bool skipEmpty) const
{
    return SplitInto(*this, pieces, separators, skipEmpty);
}

deque<StringA> StringA::Split(const char* separators, bool skipEmpty) const
{
    return SplitOf(*this, separators, skipEmpty);
}

StringA StringA::HexEncode(const StringABase& s)
{
    static const char kDigits[] = "0123456789abcdef";
    uint32 length = s.GetLength();
    StringA out;
    if (uint64(length) * 2 + 2 >= kMaxCapacity || !out.SetLength(length * 2 + 2))
        return StringA();
    char* p = out.GetPtr();
    *p++ = '0';
    *p++ = 'x';
    const char* src = s.GetPtr();
    for (uint32 i = 0; i < length; ++i) {
        uint8 b = static_cast<uint8>(src[i]);
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
    return out;
}

StringA StringA::HexDecode(const StringABase& s)
{
    uint32 length = s.GetLength();
    const char* src = s.GetPtr();
    if (length <= 2 || src[0] != '0' || (src[1] != 'x' && src[1] != 'X'))
        return StringA(s);
    // length / 2 characters, all 0, then the digit pairs after the prefix into the first
    // length / 2 - 1 of them; an odd digit at the end is ignored. Digits that are no
    // hexadecimal digits count as 0.
    StringA out;
    uint32 size = length / 2;
    if (!out.SetLength(size, '\x01'))
        return StringA();
    char* p = out.GetPtr();
    for (uint32 i = 0; i < size; ++i)
        p[i] = 0;
    for (uint32 i = 0; i + 1 < size; ++i) {
        int hi = HexDigit(src[2 + 2 * i]), lo = HexDigit(src[3 + 2 * i]);
        p[i] = static_cast<char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
    return out;
}

// --- StringW ---

StringW::StringW() : StringWBase(4)
{
    START_EMPTY();
}

StringW::StringW(const wchar16* s) : StringWBase(4)
{
    START_EMPTY();
    Set(s);
}

StringW::StringW(const wchar16* s, uint32 n) : StringWBase(4)
{
    START_EMPTY();
    Set(s, n);
}

StringW::StringW(wchar16 ch) : StringWBase(4)
{
    START_EMPTY();
    wchar16 text[2] = {ch, 0};
    Set(text);
}

StringW::StringW(char ch) : StringWBase(4)
{
    START_EMPTY();
    char text[2] = {ch, 0};
    Set(text);
}

StringW::StringW(const char* s) : StringWBase(4)
{
    START_EMPTY();
    Set(s);
}

StringW::StringW(const char* s, uint32 n) : StringWBase(4)
{
    START_EMPTY();
    Set(s, n);
}

StringW::StringW(const StringWBase& s) : StringWBase(4)
{
    START_EMPTY();
    Set(s.GetPtr());
}

StringW::StringW(const StringABase& s) : StringWBase(4)
{
    START_EMPTY();
    Set(s.GetPtr());
}

StringW::StringW(const StringW& s) : StringWBase(4)
{
    START_EMPTY();
    Set(s.GetPtr());
}

StringW::StringW(StringW&& s) noexcept : StringWBase(4)
{
    START_EMPTY();
    SwapDynamic(s);
}

StringW::StringW(uint32 n, wchar16 fill) : StringWBase(4)
{
    START_EMPTY();
    if (fill && n)
        SetLength(n, fill);
}

StringW::~StringW()
{
    if (OwnsBlock())
        CoreFree(m_pString);
    m_pString = nullptr;
}

StringW& StringW::operator=(StringW&& s) noexcept
{
    if (this != &s) {
        ReleaseBuffer();
        SwapDynamic(s);
    }
    return *this;
}

wchar16* StringW::Detach()
{
    wchar16* block = OwnsBlock() ? m_pString : nullptr;
    START_EMPTY();
    return block;
}

wchar16* StringW::DupUTF16(const char* s)
{
    StringW text(s);
    return text.Detach();
}

StringW StringW::GetSubString(uint32 start, uint32 stop) const
{
    uint32 length = GetLength();
    if (start > stop)
        Report("nStart <= nStop", "GetSubString", __FILE__, __LINE__);
    if (stop > length)
        Report("nStop <= GetLength()", "GetSubString", __FILE__, __LINE__);
    // Clipped, so nothing outside the text is read.
    if (stop > length)
        stop = length;
    if (start > stop)
        start = stop;
    return StringW(GetPtr() + start, stop - start);
}

StringW StringW::Left(uint32 n) const
{
    return LeftOf(*this, n);
}

StringW StringW::Mid(uint32 pos) const
{
    return MidOf(*this, pos);
}

StringW StringW::Mid(uint32 pos, int32 count) const
{
    if (count < 0)
        Report("(int32)nChars >= 0", "Mid", __FILE__, __LINE__);
    uint32 length = GetLength();
    if (pos >= length)
        return StringW();
    uint32 rest = length - pos;
    return StringW(GetPtr() + pos, count < 0 || uint32(count) > rest ? rest : uint32(count));
}

StringW StringW::Right(uint32 n) const
{
    return RightOf(*this, n);
}

StringW StringW::SpanTo(wchar16 ch, uint32 start) const
{
    return SpanOf(*this, start, FindChar(ch, start));
}

StringW StringW::SpanTo(const wchar16* s, bool inSet, uint32 start) const
{
    if (!s)
        return StringW(*this);
    return SpanOf(*this, start, inSet ? FindInSet(s, start) : Find(s, start));
}

bool StringW::Split(deque<StringW>* pieces, const wchar16* separators, bool skipEmpty) const
{
    return SplitInto(*this, pieces, separators, skipEmpty);
}

deque<StringW> StringW::Split(const wchar16* separators, bool skipEmpty) const
{
    return SplitOf(*this, separators, skipEmpty);
}

} // namespace zp
