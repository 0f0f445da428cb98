#pragma once

// The engine's IString implementations over the core's wide strings:
//   CString   a growable text (StringW); what the SDK's string factories make;
//   CText<N>  a fixed inline text of N units, terminator included (TextW<N>); CText<4> holds
//             two- and three-letter codes with no allocation beyond the object itself.
// Both hold UTF-16 and are freed by the SDK (owner kind 0), their memory going back through
// MemMgr. Positions outside the text are clamped or refused, never followed; a null text
// argument is reported through the core's assertion and then left alone.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/IString.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringW.h"

namespace tevImpl {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::wchar16;

// Everything both classes share; S is the core string, kGrowable tells the two apart where the
// growable and the fixed buffer differ.
template <typename S, bool kGrowable> class CStringImplT : public tev::IString, public zp::zpAlloc
{
public:
    CStringImplT() = default;
    // A copy of another string's text (any implementation).
    explicit CStringImplT(const tev::IString& other) { Set(other); }
    CStringImplT(const CStringImplT&) = delete;
    CStringImplT& operator=(const CStringImplT&) = delete;

    int32_t SetUtf32(const uint32_t* text, int32_t length) override;
    int32_t Set(const char16_t* text, int32_t length) override;
    int32_t SetUtf8(const char* text, int32_t length) override;
    int32_t Set(const tev::IString& other) override;
    const char16_t* c_str() const override { return m_text.GetPtr(); }
    int32_t Length() const override { return int32(m_text.GetLength()); }
    int32_t CompareNoCase(const tev::IString& other) const override;
    int32_t Compare(const char16_t* text) const override { return m_text.Compare(text); }
    int32_t Compare(const char* text) const override;
    int32_t Compare(const tev::IString& other) const override
    {
        return m_text.Compare(other.c_str());
    }
    tev::IString& FormatV(const char16_t* format, va_list args) override;
    tev::IString& Format(const char16_t* format, ...) override;
    tev::IString& Format(const char* format, ...) override;
    bool Append(const char16_t* text, int32_t length) override;
    bool Append(const char* text, int32_t length) override;
    int32_t Find(char16_t ch, int32_t start) const override;
    int32_t Find(const char16_t* text, int32_t start) const override;
    int32_t ReverseFind(char16_t ch, int32_t start) const override;
    int32_t ReverseFind(const char16_t* text, int32_t start) const override;
    int32_t FindOneOf(const char16_t* set, int32_t start) const override;
    bool Insert(const char16_t* text, int32_t index) override;
    bool Replace(const char16_t* text, int32_t position, int32_t count) override;
    int32_t ReplaceAll(const char16_t* oldText, const char16_t* newText) override;
    int32_t ReplaceChars(const char16_t* set, char16_t ch) override;
    void Delete(int32_t index, int32_t count) override;
    bool Prepend(const char16_t* text, int32_t length) override;
    bool Prepend(const char* text, int32_t length) override;
    void MakeUpper(int32_t position, int32_t count) override;
    void MakeLower(int32_t position, int32_t count) override;
    int32_t ToInt(int32_t position, int32_t count) const override;
    int64_t ToInt64(int32_t position, int32_t count) const override;
    double ToDouble(int32_t position, int32_t count) const override;
    std::string ToUtf8(int32_t position, int32_t count) const override;
    std::u16string Substring(int32_t position, int32_t count) const override;
    std::u32string ToUtf32(int32_t position, int32_t count) const override;
    void Trim() override { m_text.Trim(); }
    bool HasRtlChars() const override;

    // The core string, for engine code.
    S& Text() { return m_text; }
    const S& Text() const { return m_text; }

private:
    // Replaces the text by n units of s; a fixed text keeps what fits. 0, or -14 when a
    // growable text cannot allocate.
    int32_t SetUnits(const wchar16* s, uint32 n);
    // The range [position, position + count) clipped to the text, in core terms; false when
    // position is outside the text or count is 0.
    bool CoreRange(int32_t position, int32_t count, uint32& pos, uint32& n) const;

    S m_text;
};

extern template class CStringImplT<zp::StringW, true>;
extern template class CStringImplT<zp::TextW<4>, false>;

class CString : public CStringImplT<zp::StringW, true>
{
public:
    using CStringImplT::CStringImplT;
    // From code points (pairs above U+FFFF); count -1: up to the terminating 0.
    CString(const uint32_t* text, int32_t count) { SetUtf32(text, count); }
};

template <uint32 N> class CText;

template <> class CText<4> : public CStringImplT<zp::TextW<4>, false>
{
public:
    using CStringImplT::CStringImplT;
};

} // namespace tevImpl
