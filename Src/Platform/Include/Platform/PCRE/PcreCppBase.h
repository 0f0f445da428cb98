#pragma once

// Regular expressions over PCRE 8 for the core's narrow strings. A PcreCppBase compiles its
// pattern once in two forms (as written, and anchored at the text's end for whole-text matching)
// and matches texts, converting capture groups straight into typed targets (PcreArg), or replaces
// matches by a rewrite text where "\n" inserts group n and "\\" a backslash.
//
// PcreLibInit (platform start-up, before any expression exists) points PCRE's allocation hooks at
// the core memory manager; PcreLibDone (shut-down, after the last expression) ends the layer.
// Matching keeps its state on the caller's stack: one expression may serve several threads;
// Init, Cleanup and assignment need exclusive use.

#include "Platform/Strings/StringA.h"
#include "Platform/Types.h"

struct real_pcre;

namespace zp {

class PcreOptions
{
public:
    enum : uint32 {
        KCaseless = 0x1,
        KMultiline = 0x2,
        KDotAll = 0x4,
        KExtended = 0x8,
        KDollarEndOnly = 0x20,
        KExtra = 0x40,
        KUngreedy = 0x200,
        KUtf8 = 0x800,
        KNoAutoCapture = 0x1000,
        KNewlineCR = 0x100000,
        KNewlineLF = 0x200000,
        KNewlineCRLF = 0x300000,
        KNewlineAny = 0x400000,
        KNewlineAnyCRLF = 0x500000,
        KNewlineMask = 0x700000,
    };

    int32 GetMatchLimit() const { return m_matchLimit; }
    void SetMatchLimit(int32 limit) { m_matchLimit = limit; }
    int32 GetRecursionLimit() const { return m_recursionLimit; }
    void SetRecursionLimit(int32 limit) { m_recursionLimit = limit; }
    uint32 GetAllOptions() const { return m_options; }
    void SetAllOptions(uint32 options) { m_options = options; }

    bool GetCaseless() const { return Get(KCaseless); }
    void SetCaseless(bool on) { Set(KCaseless, on); }
    bool GetMultiline() const { return Get(KMultiline); }
    void SetMultiline(bool on) { Set(KMultiline, on); }
    bool GetDotAll() const { return Get(KDotAll); }
    void SetDotAll(bool on) { Set(KDotAll, on); }
    bool GetExtended() const { return Get(KExtended); }
    void SetExtended(bool on) { Set(KExtended, on); }
    bool GetDollarEndOnly() const { return Get(KDollarEndOnly); }
    void SetDollarEndOnly(bool on) { Set(KDollarEndOnly, on); }
    bool GetExtra() const { return Get(KExtra); }
    void SetExtra(bool on) { Set(KExtra, on); }
    bool GetUngreedy() const { return Get(KUngreedy); }
    void SetUngreedy(bool on) { Set(KUngreedy, on); }
    bool GetUtf8() const { return Get(KUtf8); }
    void SetUtf8(bool on) { Set(KUtf8, on); }
    bool GetNoAutoCapture() const { return Get(KNoAutoCapture); }
    void SetNoAutoCapture(bool on) { Set(KNoAutoCapture, on); }

    // Newline modes: each setter clears the mode bits it does not use. The CR, LF and "any"
    // getters test their single bit; CR LF and "any of CR, LF, CR LF" test both of theirs.
    bool GetNewlineCR() const { return Get(KNewlineCR); }
    void SetNewlineCR() { SetNewline(KNewlineCR); }
    bool GetNewlineLF() const { return Get(KNewlineLF); }
    void SetNewlineLF() { SetNewline(KNewlineLF); }
    bool GetNewlineCRLF() const { return (m_options & KNewlineCRLF) == KNewlineCRLF; }
    void SetNewlineCRLF() { SetNewline(KNewlineCRLF); }
    bool GetNewlineAny() const { return Get(KNewlineAny); }
    void SetNewlineAny() { SetNewline(KNewlineAny); }
    bool GetNewlineAnyCRLF() const { return (m_options & KNewlineAnyCRLF) == KNewlineAnyCRLF; }
    void SetNewlineAnyCRLF() { SetNewline(KNewlineAnyCRLF); }

private:
    bool Get(uint32 bit) const { return (m_options & bit) != 0; }
    void Set(uint32 bit, bool on) { m_options = on ? (m_options | bit) : (m_options & ~bit); }
    void SetNewline(uint32 mode) { m_options = (m_options & ~KNewlineMask) | mode; }

    int32 m_matchLimit = 0;
    int32 m_recursionLimit = 0;
    uint32 m_options = 0;
};

// A view of characters (not owned).
class PcreText
{
public:
    PcreText() = default;
    PcreText(const char* s);
    PcreText(const StringABase& s) : m_data(s.GetPtr()), m_length(int32(s.GetLength())) {}
    PcreText(const char* data, int32 length) : m_data(data), m_length(length) {}

    const char* data() const { return m_data; }
    int32 size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    char operator[](int32 i) const { return m_data[i]; }
    void RemovePrefix(int32 n)
    {
        m_data += n;
        m_length -= n;
    }
    void RemoveSuffix(int32 n) { m_length -= n; }
    int32 Compare(const PcreText& other) const;
    bool operator==(const PcreText& o) const;
    bool operator!=(const PcreText& o) const { return !(*this == o); }
    bool operator<(const PcreText& o) const { return Compare(o) < 0; }
    bool StartsWith(const PcreText& prefix) const;
    StringA ToString() const { return StringA(m_data ? m_data : "", uint32(m_length)); }
    void CopyTo(StringA& target) const { target.Set(m_data ? m_data : "", uint32(m_length)); }

private:
    const char* m_data = "";
    int32 m_length = 0;
};

// A capture target: the caller's variable and the conversion for its type. Conversions write the
// variable only on success. Integer targets also come in hexadecimal, octal and C-radix forms.
class PcreArg
{
public:
    using Parser = bool (*)(const char* text, int32 length, void* target);

    PcreArg() : m_target(nullptr), m_parser(ParseNull) {}
    PcreArg(std::nullptr_t) : PcreArg() {}
    PcreArg(void* target, Parser parser) : m_target(target), m_parser(parser) {}

    PcreArg(char* p) : PcreArg(p, ParseChar) {}
    PcreArg(signed char* p) : PcreArg(p, ParseChar) {}
    PcreArg(unsigned char* p) : PcreArg(p, ParseChar) {}
    PcreArg(short* p) : PcreArg(p, ParseShort10) {}
    PcreArg(unsigned short* p) : PcreArg(p, ParseUShort10) {}
    PcreArg(int* p) : PcreArg(p, ParseInt10) {}
    PcreArg(unsigned int* p) : PcreArg(p, ParseUInt10) {}
    // long and unsigned long take the 32-bit range (what they hold where the core was written)
    // and store into the variable; 64-bit integers are not converted: a match that fills one
    // reports no match.
    PcreArg(long* p) : PcreArg(p, ParseLong10) {}
    PcreArg(unsigned long* p) : PcreArg(p, ParseULong10) {}
    PcreArg(long long* p) : PcreArg(p, ParseFail) {}
    PcreArg(unsigned long long* p) : PcreArg(p, ParseFail) {}
    PcreArg(double* p) : PcreArg(p, ParseDouble) {}
    PcreArg(float* p) : PcreArg(p, ParseFloat) {}
    PcreArg(StringA* p) : PcreArg(p, ParseString) {}
    PcreArg(PcreText* p) : PcreArg(p, ParseText) {}

    static PcreArg Hex(short* p) { return PcreArg(p, ParseShort16); }
    static PcreArg Hex(unsigned short* p) { return PcreArg(p, ParseUShort16); }
    static PcreArg Hex(int* p) { return PcreArg(p, ParseInt16); }
    static PcreArg Hex(unsigned int* p) { return PcreArg(p, ParseUInt16); }
    static PcreArg Octal(short* p) { return PcreArg(p, ParseShort8); }
    static PcreArg Octal(unsigned short* p) { return PcreArg(p, ParseUShort8); }
    static PcreArg Octal(int* p) { return PcreArg(p, ParseInt8); }
    static PcreArg Octal(unsigned int* p) { return PcreArg(p, ParseUInt8); }
    static PcreArg CRadix(short* p) { return PcreArg(p, ParseShort0); }
    static PcreArg CRadix(unsigned short* p) { return PcreArg(p, ParseUShort0); }
    static PcreArg CRadix(int* p) { return PcreArg(p, ParseInt0); }
    static PcreArg CRadix(unsigned int* p) { return PcreArg(p, ParseUInt0); }
    static PcreArg Hex(long* p) { return PcreArg(p, ParseLong16); }
    static PcreArg Hex(unsigned long* p) { return PcreArg(p, ParseULong16); }
    static PcreArg Octal(long* p) { return PcreArg(p, ParseLong8); }
    static PcreArg Octal(unsigned long* p) { return PcreArg(p, ParseULong8); }
    static PcreArg CRadix(long* p) { return PcreArg(p, ParseLong0); }
    static PcreArg CRadix(unsigned long* p) { return PcreArg(p, ParseULong0); }

    bool Parse(const char* text, int32 length) const { return m_parser(text, length, m_target); }

    static bool ParseNull(const char*, int32, void* target) { return target == nullptr; }
    static bool ParseFail(const char*, int32, void*) { return false; }
    static bool ParseChar(const char* text, int32 length, void* target);
    static bool ParseString(const char* text, int32 length, void* target);
    static bool ParseText(const char* text, int32 length, void* target);
    static bool ParseDouble(const char* text, int32 length, void* target);
    static bool ParseFloat(const char* text, int32 length, void* target);
#define ZP_PCRE_RADIX_PARSERS(r)                                                                   \
    static bool ParseShort##r(const char* text, int32 length, void* target);                       \
    static bool ParseUShort##r(const char* text, int32 length, void* target);                      \
    static bool ParseInt##r(const char* text, int32 length, void* target);                         \
    static bool ParseUInt##r(const char* text, int32 length, void* target);                        \
    static bool ParseLong##r(const char* text, int32 length, void* target);                        \
    static bool ParseULong##r(const char* text, int32 length, void* target);
    ZP_PCRE_RADIX_PARSERS(10)
    ZP_PCRE_RADIX_PARSERS(16)
    ZP_PCRE_RADIX_PARSERS(8)
    ZP_PCRE_RADIX_PARSERS(0)
#undef ZP_PCRE_RADIX_PARSERS

private:
    void* m_target;
    Parser m_parser;
};

class PcreCppBase
{
public:
    static constexpr int32 kMaxArgs = 16;
    // The whole match and 16 groups, three integers each.
    static constexpr int32 kVectorSize = (1 + kMaxArgs) * 3;

    PcreCppBase(const StringA& pattern);
    PcreCppBase(const char* pattern);
    PcreCppBase(const StringA& pattern, const PcreOptions& options);
    PcreCppBase(const char* pattern, const PcreOptions& options);
    PcreCppBase(const PcreCppBase& other);
    PcreCppBase& operator=(const PcreCppBase& other);
    ~PcreCppBase();

    void Init(const char* pattern, const PcreOptions* options);
    void Cleanup();

    const StringA& GetPattern() const { return m_pattern; }
    const PcreOptions& GetOptions() const { return m_options; }
    const StringA& GetError() const;
    bool HasError() const;
    int32 GetCaptureCount() const;

    // Up to 16 targets as separate arguments (pointers to variables or PcreArg objects), or an
    // array of targets and its count.
    template <class... A> bool MatchWhole(const PcreText& text, const A&... args) const
    {
        static_assert(sizeof...(A) <= kMaxArgs, "at most 16 targets");
        const PcreArg list[] = {PcreArg(args)..., PcreArg()};
        return MatchWhole(text, list, int32(sizeof...(A)));
    }
    template <class... A> bool MatchAnywhere(const PcreText& text, const A&... args) const
    {
        static_assert(sizeof...(A) <= kMaxArgs, "at most 16 targets");
        const PcreArg list[] = {PcreArg(args)..., PcreArg()};
        return MatchAnywhere(text, list, int32(sizeof...(A)));
    }
    template <class... A> bool MatchPrefix(PcreText& input, const A&... args) const
    {
        static_assert(sizeof...(A) <= kMaxArgs, "at most 16 targets");
        const PcreArg list[] = {PcreArg(args)..., PcreArg()};
        return MatchPrefix(input, list, int32(sizeof...(A)));
    }
    template <class... A> bool FindAndSkip(PcreText& input, const A&... args) const
    {
        static_assert(sizeof...(A) <= kMaxArgs, "at most 16 targets");
        const PcreArg list[] = {PcreArg(args)..., PcreArg()};
        return FindAndSkip(input, list, int32(sizeof...(A)));
    }
    bool MatchWhole(const PcreText& text, const PcreArg* args, int32 count) const;
    bool MatchAnywhere(const PcreText& text, const PcreArg* args, int32 count) const;
    bool MatchPrefix(PcreText& input, const PcreArg* args, int32 count) const;
    bool FindAndSkip(PcreText& input, const PcreArg* args, int32 count) const;

    bool ReplaceFirst(const PcreText& rewrite, StringA& subject) const;
    bool ReplaceFirst(const PcreText& rewrite, const PcreText& subject, StringA& output) const;
    int32 ReplaceAll(const PcreText& rewrite, StringA& subject) const;
    // No match: the output is left empty and the result is 0.
    int32 ReplaceAll(const PcreText& rewrite, const PcreText& subject, StringA& output) const;
    // The output receives the rewrite of the first match.
    bool Extract(const PcreText& rewrite, const PcreText& text, StringA& output) const;

    static StringA EscapeMeta(const PcreText& text);

    static void PcreLibInit();
    static void PcreLibDone();

private:
    enum Anchor { KUnanchored, KAnchorStart, KAnchorBoth };

    // PCRE's result: groups set + 1, 0 when the vector was too small, < 0 for no match.
    int32 Exec(const real_pcre* re, const PcreText& text, int32 start, bool anchored,
               int32* vector) const;
    bool DoMatch(const PcreText& text, Anchor anchor, int32* consumed, const PcreArg* args,
                 int32 count) const;
    // Appends the rewrite of one match; false at a rewrite error (what came before stays).
    // groups is PCRE's result for the match, patternGroups the pattern's groups + 1.
    static bool Rewrite(StringA& out, const PcreText& rewrite, const PcreText& text,
                        const int32* vector, int32 groups, int32 patternGroups);
    int32 ReplaceAllInto(const PcreText& rewrite, const PcreText& subject, StringA& out) const;
    void RecordError(const char* message);

    StringA m_pattern;
    PcreOptions m_options;
    real_pcre* m_whole = nullptr;
    real_pcre* m_plain = nullptr;
    const StringA* m_error;

    static StringA* s_emptyError;
};

} // namespace zp
