#pragma once

// Fixed-capacity strings that never allocate:
//   TextA<N>, TextW<N>   N characters inside the object (terminator included);
//   StringAS, StringWS   over a buffer they do not own, which must outlive them.
// An operation that would make the text longer than capacity - 1 fails and leaves it unchanged;
// only Set from a C string truncates (to capacity - 1, answering false).

#include "Platform/Strings/StringBaseA.h"
#include "Platform/Strings/StringBaseW.h"

namespace zp {

template <uint32 N> class TextA : public StringABase
{
public:
    TextA() : StringABase(1)
    {
        SetCapacity(N);
        GetPtr()[0] = 0;
    }
    TextA(const TextA& other) : TextA() { Set(other.GetPtr()); }
    TextA& operator=(const TextA& other)
    {
        Set(other.GetPtr());
        return *this;
    }
    using StringABase::operator=;

private:
    TInlineTail<char, N> m_tail;
};

template <uint32 N> class TextW : public StringWBase
{
public:
    TextW() : StringWBase(1)
    {
        SetCapacity(N);
        GetPtr()[0] = 0;
    }
    TextW(const TextW& other) : TextW() { Set(other.GetPtr()); }
    TextW& operator=(const TextW& other)
    {
        Set(other.GetPtr());
        return *this;
    }
    using StringWBase::operator=;

private:
    TInlineTail<wchar16, N> m_tail;
};

class StringAS : public StringABase
{
public:
    // A view of an existing C string. Its capacity is the text's own size (length + 1), so the
    // view can be edited in place but never written past the end of what it was given.
    explicit StringAS(const char* s);
    // Scratch text over a caller's array of size characters; starts empty.
    StringAS(char* buffer, uint32 size);
    StringAS(const StringAS& other) : StringABase(2)
    {
        m_nFlags = other.m_nFlags;
        m_pString = other.m_pString;
    }
    using StringABase::operator=;
};

class StringWS : public StringWBase
{
public:
    explicit StringWS(const wchar16* s);
    StringWS(wchar16* buffer, uint32 size);
    StringWS(const StringWS& other) : StringWBase(2)
    {
        m_nFlags = other.m_nFlags;
        m_pString = other.m_pString;
    }
    using StringWBase::operator=;
};

} // namespace zp
