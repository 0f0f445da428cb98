// The operations narrow and wide strings share, written once over the character type.

#include "Platform/Strings/StringBase.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"
#include "StringUtil.h"

#include <cstdio>
#include <cstring>

namespace zp {

using namespace str_detail;

template <typename C> C TStringBase<C>::s_empty = 0;

namespace {

// The capacity a growable string takes: rounded up to a multiple of 8 once the platform's
// System exists (before that, strings are sized exactly).
uint32 RoundCapacity(uint64 capacity)
{
    Platform* platform = Platform::GetInstance();
    if (platform && platform->GetSystem())
        capacity = (capacity + 7) & ~uint64(7);
    return capacity > 0x00FFFFFFu ? 0x00FFFFFFu : static_cast<uint32>(capacity);
}

} // namespace

template <typename C>
void TStringBase<C>::Report(const char* expression, const char* function, const char* file,
                            uint32 line)
{
    char name[96];
    std::snprintf(name, sizeof(name), "zp::%s::%s", sizeof(C) == 1 ? "StringABase" : "StringWBase",
                  function);
    System::Assert(false, expression, name, file, line);
}

template <typename C> void TStringBase<C>::ReportNull(const char* function)
{
    STR_REPORT("pszStr != nullptr", function);
}

template <typename C> void TStringBase<C>::Terminate(uint32 n)
{
    C* p = GetPtr();
    if (p != &s_empty)
        p[n] = 0;
}

template <typename C> void TStringBase<C>::ReleaseBuffer()
{
    if (OwnsBlock())
        CoreFree(m_pString);
    m_pString = &s_empty;
    SetCapacity(1);
}

template <typename C> void TStringBase<C>::SwapDynamic(TStringBase& other)
{
    uint32 flags = m_nFlags;
    C* p = m_pString;
    m_nFlags = other.m_nFlags;
    m_pString = other.m_pString;
    other.m_nFlags = flags;
    other.m_pString = p;
}

template <typename C> bool TStringBase<C>::SetMaxSize(uint32 n)
{
    if (!IsDynamic()) {
        STR_REPORT("IS_STRING_DYNAMIC()", "SetMaxSize");
        return false;
    }
    uint32 capacity = GetMaxSize();
    if (capacity > n)
        return true;
    if (n >= kMaxCapacity)
        return false; // n characters plus the terminator cannot be described
    if (n == 0) {
        if (m_pString != nullptr && m_pString != &s_empty)
            STR_REPORT("pStr->m_pString == nullptr", "SetMaxSize");
        m_pString = &s_empty;
        SetCapacity(1);
        return true;
    }
    uint64 wanted = uint64(n) + 1 > uint64(capacity) + 10 ? uint64(n) + 1 : uint64(capacity) + 10;
    uint32 newCapacity = RoundCapacity(wanted);
    C* block;
    if (!OwnsBlock()) {
        block = static_cast<C*>(CoreAlloc(uint64(newCapacity) * sizeof(C)));
        if (!block)
            return false;
        block[0] = 0;
    } else {
        block = static_cast<C*>(CoreRealloc(m_pString, uint64(newCapacity) * sizeof(C)));
        if (!block)
            return false;
    }
    m_pString = block;
    SetCapacity(newCapacity);
    return true;
}

template <typename C>
bool TStringBase<C>::EnsureRoom(uint32 newLength, bool report, const char* function)
{
    if (IsDynamic())
        return SetMaxSize(newLength);
    if (newLength < GetMaxSize())
        return true;
    if (report)
        STR_REPORT("false", function);
    return false;
}

template <typename C> bool TStringBase<C>::SetLength(uint32 n)
{
    if (IsDynamic()) {
        if (!SetMaxSize(n))
            return false;
    } else if (n >= GetMaxSize()) {
        STR_REPORT("false", "SetLength");
        return false;
    }
    Terminate(n);
    return true;
}

template <typename C> bool TStringBase<C>::SetLength(uint32 n, C fill)
{
    uint32 length = GetLength();
    if (!SetLength(n))
        return false;
    C* p = GetPtr();
    for (uint32 i = length; i < n; ++i)
        p[i] = fill;
    return true;
}

template <typename C> bool TStringBase<C>::Truncate(uint32 n)
{
    uint32 length = GetLength();
    if (n > length)
        n = length;
    Terminate(n);
    if (OwnsBlock()) {
        uint32 capacity = RoundCapacity(uint64(n) + 10);
        C* block = static_cast<C*>(CoreRealloc(m_pString, uint64(capacity) * sizeof(C)));
        if (!block)
            return false;
        m_pString = block;
        SetCapacity(capacity);
    }
    return true;
}

template <typename C> bool TStringBase<C>::Set(const C* s)
{
    if (!s || !*s) {
        if (IsDynamic() && GetMaxSize() == 0)
            SetMaxSize(0);
        Terminate(0);
        return true;
    }
    C* p = GetPtr();
    if (s == p)
        return true;
    uint32 length = StrLen(s);
    if (IsDynamic()) {
        // A source inside our own buffer is shorter than the capacity: no reallocation.
        if (!SetMaxSize(length))
            return false;
        p = GetPtr();
        std::memmove(p, s, length * sizeof(C));
        Terminate(length);
        return true;
    }
    uint32 capacity = GetMaxSize();
    if (length >= capacity) {
        std::memmove(p, s, (capacity - 1) * sizeof(C));
        Terminate(capacity - 1);
        return false;
    }
    std::memmove(p, s, length * sizeof(C));
    Terminate(length);
    return true;
}

template <typename C> bool TStringBase<C>::Set(const C* s, uint32 n)
{
    if (!s || n == 0)
        return Set(static_cast<const C*>(nullptr));
    SourceCopy<C> source(s, StrNLen(s, n), *this);
    if (!source.Ok())
        return false;
    uint32 k = source.Length();
    if (IsDynamic()) {
        if (!SetMaxSize(n))
            return false;
        C* p = GetPtr();
        std::memmove(p, source.Ptr(), k * sizeof(C));
        for (uint32 i = k; i <= n; ++i) // read like strncpy: padded with 0 up to n
            p[i] = 0;
        return true;
    }
    uint32 room = GetMaxSize() - 1;
    uint32 keep = k < room ? k : room;
    C* p = GetPtr();
    std::memmove(p, source.Ptr(), keep * sizeof(C));
    uint32 end = n < room ? n : room;
    for (uint32 i = keep; i <= end; ++i)
        p[i] = 0;
    return k <= room;
}

template <typename C> int32 TStringBase<C>::Compare(const C* s) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Compare");
        return GetPtr()[0] ? 1 : 0;
    }
    return StrCmp(GetPtr(), s);
}

// --- Building and editing ---

template <typename C> bool TStringBase<C>::Append(const C* s, int32 n)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Append");
        return false;
    }
    return AppendRaw(s, n < 0 ? StrLen(s) : StrNLen(s, uint32(n)), "Append");
}

template <typename C> bool TStringBase<C>::Prepend(const C* s, int32 n)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Prepend");
        return false;
    }
    return ReplaceRange(0, 0, s, n < 0 ? StrLen(s) : StrNLen(s, uint32(n)), "Prepend");
}

template <typename C> bool TStringBase<C>::Insert(const C* s, uint32 index)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Insert");
        return false;
    }
    if (index > GetLength())
        return false;
    return ReplaceRange(index, 0, s, StrLen(s), "Insert");
}

template <typename C> int32 TStringBase<C>::Insert(const C* s, C ch)
{
    int32 i = FindChar(ch);
    if (i < 0 || !s)
        return -1;
    return ReplaceRange(uint32(i) + 1, 0, s, StrLen(s), "Insert") ? i + 1 : -1;
}

template <typename C> int32 TStringBase<C>::ReverseInsert(const C* s, C ch)
{
    int32 i = ReverseFindChar(ch);
    if (i < 0 || !s)
        return -1;
    return ReplaceRange(uint32(i) + 1, 0, s, StrLen(s), "ReverseInsert") ? i + 1 : -1;
}

template <typename C> void TStringBase<C>::Delete(uint32 pos, uint32 count)
{
    uint32 length = GetLength();
    if (pos > length)
        return;
    if (count >= length - pos) {
        Terminate(pos);
        return;
    }
    C* p = GetPtr();
    std::memmove(p + pos, p + pos + count, (length - pos - count + 1) * sizeof(C));
}

template <typename C> bool TStringBase<C>::Replace(const C* s, uint32 pos, uint32 n)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Replace");
        return false;
    }
    uint32 length = GetLength();
    if (pos > length)
        return false;
    uint32 k = n == 0 ? StrLen(s) : StrNLen(s, n);
    // Overwrites; what runs past the end extends the string.
    uint32 covered = length - pos < k ? length - pos : k;
    return ReplaceRange(pos, covered, s, k, "Replace");
}

template <typename C> int32 TStringBase<C>::Replace(const C* s, C ch)
{
    int32 i = FindChar(ch);
    if (i < 0)
        return -1;
    return Replace(s, uint32(i) + 1, 0u) ? i + 1 : -1;
}

template <typename C> int32 TStringBase<C>::ReverseReplace(const C* s, C ch)
{
    int32 i = ReverseFindChar(ch);
    if (i < 0)
        return -1;
    return Replace(s, uint32(i) + 1, 0u) ? i + 1 : -1;
}

template <typename C> int32 TStringBase<C>::Replace(uint32 start, C ch, const C* s)
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Replace");
        return -1;
    }
    int32 j = FindChar(ch, start);
    if (j < 0)
        return -1;
    return ReplaceRange(start, uint32(j) - start, s, StrLen(s), "Replace") ? int32(start) : -1;
}

template <typename C>
int32 TStringBase<C>::Replace(const C* oldText, const C* newText, uint32 start)
{
    if (!oldText || !newText) {
        STR_REPORT("pszOld != nullptr && pszNew != nullptr", "Replace");
        return -1;
    }
    int32 i = Find(oldText, start);
    if (i < 0)
        return -1;
    return ReplaceRange(uint32(i), StrLen(oldText), newText, StrLen(newText), "Replace") ? i : -1;
}

template <typename C>
uint32 TStringBase<C>::ReplaceAll(const C* oldText, const C* newText, uint32 start)
{
    if (!oldText || !newText) {
        STR_REPORT("pszOld != nullptr && pszNew != nullptr", "ReplaceAll");
        return 0;
    }
    uint32 oldLength = StrLen(oldText);
    if (oldLength == 0)
        return 0; // an empty text occurs everywhere: nothing sensible to replace
    uint32 newLength = StrLen(newText);
    uint32 count = 0;
    for (;;) {
        int32 i = Find(oldText, start);
        if (i < 0 || !ReplaceRange(uint32(i), oldLength, newText, newLength, "ReplaceAll"))
            break;
        ++count;
        start = uint32(i) + newLength;
    }
    return count;
}

template <typename C>
bool TStringBase<C>::ReplaceRange(uint32 pos, uint32 count, const C* s, uint32 k,
                                  const char* function)
{
    // pos + count lies inside the text (callers clip).
    uint32 length = GetLength();
    uint64 newLength = uint64(length) - count + k;
    if (newLength >= kMaxCapacity) {
        if (!IsDynamic())
            STR_REPORT("false", function);
        return false;
    }
    SourceCopy<C> source(s, k, *this); // s may lie in our own buffer, which may move
    if (!source.Ok())
        return false;
    if (k > count && !EnsureRoom(uint32(newLength), true, function))
        return false;
    C* p = GetPtr();
    if (k != count)
        std::memmove(p + pos + k, p + pos + count, (length - pos - count + 1) * sizeof(C));
    std::memcpy(p + pos, source.Ptr(), k * sizeof(C));
    if (p != &s_empty)
        p[newLength] = 0;
    return true;
}

template <typename C> void TStringBase<C>::ReplaceChars(const C* set, C ch)
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "ReplaceChars");
        return;
    }
    for (C* p = GetPtr(); *p; ++p)
        if (InSet(set, *p))
            *p = ch;
}

template <typename C> bool TStringBase<C>::ExpandTabs(uint32 n, C fill)
{
    uint32 length = GetLength();
    C* p = GetPtr();
    uint32 tabs = 0;
    for (uint32 i = 0; i < length; ++i)
        tabs += p[i] == '\t';
    if (tabs == 0)
        return true;
    uint64 newLength = uint64(length) + uint64(tabs) * n - tabs;
    if (newLength >= kMaxCapacity || !EnsureRoom(uint32(newLength), true, "ExpandTabs"))
        return false;
    p = GetPtr();
    // From the end backwards, so every character moves once.
    uint64 w = newLength;
    p[w] = 0;
    for (uint32 r = length; r-- > 0;) {
        if (p[r] == '\t') {
            for (uint32 j = 0; j < n; ++j)
                p[--w] = fill;
        } else {
            p[--w] = p[r];
        }
    }
    return true;
}

// --- Searching ---

template <typename C> int32 TStringBase<C>::FindChar(C ch, uint32 start) const
{
    const C* p = GetPtr();
    if (start && StrNLen(p, start) < start)
        return -1; // start lies past the end
    if (ch == 0)
        return int32(GetLength());
    const C* hit = StrChr(p + start, ch);
    return hit ? int32(hit - p) : -1;
}

template <typename C> int32 TStringBase<C>::ReverseFindChar(C ch, uint32 start) const
{
    const C* p = GetPtr();
    uint32 length = GetLength();
    if (start > length)
        return -1;
    for (uint32 i = length; i-- > start;)
        if (p[i] == ch)
            return int32(i);
    return -1;
}

template <typename C> int32 TStringBase<C>::ReverseFindCharFrom(C ch, uint32 pos) const
{
    const C* p = GetPtr();
    uint32 length = GetLength();
    if (length == 0)
        return -1;
    if (pos >= length)
        pos = length - 1;
    for (uint32 i = pos + 1; i-- > 0;)
        if (p[i] == ch)
            return int32(i);
    return -1;
}

template <typename C> int32 TStringBase<C>::FindCharNoCase(C ch, uint32 start) const
{
    const C* p = GetPtr();
    uint32 length = GetLength();
    C upper = AsciiUpper(ch), lower = AsciiLower(ch);
    for (uint32 i = start; i < length; ++i)
        if (p[i] == upper || p[i] == lower)
            return int32(i);
    return -1;
}

template <typename C> int32 TStringBase<C>::ReverseFindCharNoCase(C ch, int32 stop) const
{
    const C* p = GetPtr();
    int64 length = GetLength();
    C upper = AsciiUpper(ch), lower = AsciiLower(ch);
    for (int64 i = length - 1; i > stop; --i)
        if (p[i] == upper || p[i] == lower)
            return int32(i);
    return -1;
}

template <typename C> int32 TStringBase<C>::Find(const C* s, uint32 start) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "Find");
        return -1;
    }
    const C* p = GetPtr();
    if (start && StrNLen(p, start) < start)
        return -1;
    const C* hit = StrStr(p + start, s);
    return hit ? int32(hit - p) : -1;
}

template <typename C> int32 TStringBase<C>::ReverseFind(const C* s, uint32 start) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "ReverseFind");
        return -1;
    }
    const C* p = GetPtr();
    int64 length = GetLength(), n = StrLen(s);
    for (int64 i = length - n; i >= int64(start); --i)
        if (StrNCmpEq(p + i, s, uint32(n)))
            return int32(i);
    return -1;
}

template <typename C> int32 TStringBase<C>::ReverseFindFrom(const C* s, uint32 pos) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "ReverseFindFrom");
        return -1;
    }
    const C* p = GetPtr();
    int64 length = GetLength(), n = StrLen(s);
    int64 i = length - n < int64(pos) ? length - n : int64(pos);
    for (; i >= 0; --i)
        if (StrNCmpEq(p + i, s, uint32(n)))
            return int32(i);
    return -1;
}

template <typename C> int32 TStringBase<C>::FindInSet(const C* set, uint32 start) const
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "FindInSet");
        return -1;
    }
    const C* p = GetPtr();
    uint32 length = GetLength();
    for (uint32 i = start; i < length; ++i)
        if (InSet(set, p[i]))
            return int32(i);
    return -1;
}

template <typename C> uint32 TStringBase<C>::FindAll(C ch, deque<uint32>* positions) const
{
    const C* p = GetPtr();
    uint32 count = 0;
    for (uint32 i = 0; p[i]; ++i) {
        if (p[i] == ch) {
            ++count;
            if (positions)
                positions->push_back(i);
        }
    }
    return count;
}

template <typename C> uint32 TStringBase<C>::FindAll(const C* s, deque<uint32>* positions) const
{
    if (!s) {
        STR_REPORT("pszStr != nullptr", "FindAll");
        return 0;
    }
    if (!*s)
        return 0;
    uint32 count = 0;
    for (int32 i = Find(s, 0); i >= 0; i = Find(s, uint32(i) + 1)) {
        ++count;
        if (positions)
            positions->push_back(uint32(i));
    }
    return count;
}

// --- Case, trimming, cutting ---

template <typename C> void TStringBase<C>::MakeReverse()
{
    C* p = GetPtr();
    uint32 length = GetLength();
    for (uint32 i = 0, j = length; i + 1 < j; ++i, --j) {
        C t = p[i];
        p[i] = p[j - 1];
        p[j - 1] = t;
    }
}

namespace {

template <typename C, typename Test> void TrimLeftIf(TStringBase<C>& str, Test test)
{
    C* p = str.GetPtr();
    uint32 length = str.GetLength();
    uint32 i = 0;
    while (i < length && test(p[i]))
        ++i;
    if (i)
        std::memmove(p, p + i, (length - i + 1) * sizeof(C));
}

template <typename C, typename Test> uint32 TrimRightEnd(const TStringBase<C>& str, Test test)
{
    // The first character is never removed.
    const C* p = str.GetPtr();
    uint32 length = str.GetLength();
    while (length > 1 && test(p[length - 1]))
        --length;
    return length;
}

} // namespace

template <typename C> void TStringBase<C>::TrimLeft()
{
    TrimLeftIf(*this, [](C c) { return IsBlank(c); });
}

template <typename C> void TStringBase<C>::TrimLeft(C ch)
{
    TrimLeftIf(*this, [ch](C c) { return c == ch; });
}

template <typename C> void TStringBase<C>::TrimLeft(const C* set)
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "TrimLeft");
        return;
    }
    TrimLeftIf(*this, [set](C c) { return InSet(set, c); });
}

template <typename C> void TStringBase<C>::TrimRight()
{
    uint32 end = TrimRightEnd(*this, [](C c) { return IsBlank(c); });
    if (end < GetLength())
        Terminate(end);
}

template <typename C> void TStringBase<C>::TrimRight(C ch)
{
    uint32 end = TrimRightEnd(*this, [ch](C c) { return c == ch; });
    if (end < GetLength())
        Terminate(end);
}

template <typename C> void TStringBase<C>::TrimRight(const C* set)
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "TrimRight");
        return;
    }
    uint32 end = TrimRightEnd(*this, [set](C c) { return InSet(set, c); });
    if (end < GetLength())
        Terminate(end);
}

template <typename C> void TStringBase<C>::Trim()
{
    TrimRight();
    TrimLeft();
}

template <typename C> void TStringBase<C>::CutLeft(const C* set)
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "CutLeft");
        return;
    }
    C* p = GetPtr();
    uint32 length = GetLength();
    for (uint32 i = length; i-- > 1;) {
        if (InSet(set, p[i])) {
            std::memmove(p, p + i + 1, (length - i) * sizeof(C));
            return;
        }
    }
}

template <typename C> void TStringBase<C>::CutRight(const C* set)
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "CutRight");
        return;
    }
    int32 i = FindInSet(set, 0);
    if (i >= 0)
        Terminate(uint32(i));
}

template <typename C> void TStringBase<C>::EraseChars(const C* set)
{
    if (!set) {
        STR_REPORT("pszCharSet != nullptr", "RemoveChars");
        return;
    }
    C* w = GetPtr();
    C* r = w;
    for (; *r; ++r)
        if (!InSet(set, *r))
            *w++ = *r;
    if (w != r)
        *w = 0;
}

// --- Fixed strings over a caller's memory ---

template <typename C> void TStringBase<C>::AttachView(const C* s, const char* owner)
{
    if (!s) {
        System::Assert(false, "pszStr != nullptr", owner, __FILE__, __LINE__);
        m_pString = GetEmptyBuffer();
        SetCapacity(1);
        return;
    }
    // The text's own size, so no edit can write past what was given.
    uint32 length = StrLen(s);
    m_pString = const_cast<C*>(s);
    SetCapacity(length >= kMaxCapacity ? kMaxCapacity : length + 1);
}

template <typename C> void TStringBase<C>::AttachBuffer(C* buffer, uint32 size)
{
    if (!buffer || size == 0) {
        m_pString = GetEmptyBuffer();
        SetCapacity(1);
        return;
    }
    m_pString = buffer;
    SetCapacity(size > kMaxCapacity ? kMaxCapacity : size);
    buffer[0] = 0;
}

// --- Values ---

template <typename C>
void TStringBase<C>::Range(uint32 pos, uint32 count, const C*& begin, const C*& end) const
{
    const C* p = GetPtr();
    uint32 length = GetLength();
    if (pos > length)
        pos = length;
    uint32 rest = length - pos;
    begin = p + pos;
    end = begin + (count == 0 || count > rest ? rest : count);
}

template <typename C> int32 TStringBase<C>::ToInt(uint32 pos, uint32 count) const
{
    const C *p, *end;
    Range(pos, count, p, end);
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int64 value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x80000000LL) // saturates like the runtime's atoi
            value = 0x80000000LL;
    }
    value = negative ? -value : value;
    if (value > 0x7FFFFFFFLL)
        value = 0x7FFFFFFFLL;
    return int32(value);
}

template <typename C> uint32 TStringBase<C>::ToUInt(uint32 pos, uint32 count) const
{
    if (pos >= GetLength())
        return 0;
    const C *p, *end;
    Range(pos, count, p, end);
    uint32 value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + uint32(*p - '0');
    return value;
}

template <typename C> int64 TStringBase<C>::ToInt64(uint32 pos, uint32 count) const
{
    const C *p, *end;
    Range(pos, count, p, end);
    if (p == end)
        return 0;
    bool negative = *p == '-';
    if (negative)
        ++p;
    uint64 value = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + uint64(*p - '0');
    }
    return negative ? int64(0 - value) : int64(value);
}

template <typename C> uint32 TStringBase<C>::ToHex(uint32 pos, uint32 count) const
{
    const C *p, *end;
    Range(pos, count, p, end);
    uint32 value = 0;
    for (; p < end; ++p) {
        int d = HexDigit(*p);
        if (d < 0)
            break;
        value = value * 16 + uint32(d);
    }
    return value;
}

template <typename C> bool TStringBase<C>::IsNumber(bool* hasPoint) const
{
    const C* p = GetPtr();
    if (hasPoint)
        *hasPoint = false;
    if (!((*p >= '0' && *p <= '9') || *p == '+' || *p == '-'))
        return false;
    bool point = false;
    for (++p; *p; ++p) {
        if (*p == '.') {
            if (point)
                return false;
            point = true;
        } else if (*p < '0' || *p > '9') {
            return false;
        }
    }
    if (hasPoint)
        *hasPoint = point;
    return true;
}

template <typename C> bool TStringBase<C>::IsAlpha() const
{
    for (const C* p = GetPtr(); *p; ++p)
        if (!IsLetter(*p))
            return false;
    return true;
}

template class TStringBase<char>;
template class TStringBase<char16_t>;

} // namespace zp
