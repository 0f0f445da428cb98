#include "Platform/PCRE/PcreCppBase.h"

#include "Platform/Alloc/MemMgr.h"

#include <pcre.h>

#include <cstring>
#include <new>

namespace zp {

StringA* PcreCppBase::s_emptyError = nullptr;

namespace {

void* PcreAlloc(size_t n)
{
    return CoreAlloc(n);
}

void PcreRelease(void* p)
{
    CoreFree(p);
}

// Before the layer is started (or after it ended) the error text is this one.
const StringA& FallbackEmpty()
{
    static const StringA empty;
    return empty;
}

} // namespace

void PcreCppBase::PcreLibInit()
{
    pcre_malloc = PcreAlloc;
    pcre_free = PcreRelease;
    pcre_stack_malloc = PcreAlloc;
    pcre_stack_free = PcreRelease;
    if (!s_emptyError) {
        void* p = CoreAlloc(sizeof(StringA));
        s_emptyError = p ? new (p) StringA() : nullptr;
    }
}

void PcreCppBase::PcreLibDone()
{
    if (!s_emptyError)
        return;
    s_emptyError->~StringA();
    CoreFree(s_emptyError);
    s_emptyError = nullptr;
}

PcreCppBase::PcreCppBase(const StringA& pattern) : PcreCppBase(pattern.GetPtr()) {}

PcreCppBase::PcreCppBase(const char* pattern) : m_error(nullptr)
{
    Init(pattern, nullptr);
}

PcreCppBase::PcreCppBase(const StringA& pattern, const PcreOptions& options)
    : PcreCppBase(pattern.GetPtr(), options)
{
}

PcreCppBase::PcreCppBase(const char* pattern, const PcreOptions& options) : m_error(nullptr)
{
    Init(pattern, &options);
}

PcreCppBase::PcreCppBase(const PcreCppBase& other) : m_error(nullptr)
{
    Init(other.m_pattern.GetPtr(), &other.m_options);
}

PcreCppBase& PcreCppBase::operator=(const PcreCppBase& other)
{
    if (this != &other) {
        // The pattern is copied first: Init starts by dropping this expression's own.
        StringA pattern(other.m_pattern);
        Init(pattern.GetPtr(), &other.m_options);
    }
    return *this;
}

PcreCppBase::~PcreCppBase()
{
    Cleanup();
}

bool PcreCppBase::HasError() const
{
    return m_error && m_error != s_emptyError && m_error != &FallbackEmpty();
}

const StringA& PcreCppBase::GetError() const
{
    return m_error ? *m_error : FallbackEmpty();
}

void PcreCppBase::Cleanup()
{
    if (m_whole)
        (*pcre_free)(m_whole);
    if (m_plain)
        (*pcre_free)(m_plain);
    m_whole = nullptr;
    m_plain = nullptr;
    if (HasError()) {
        StringA* own = const_cast<StringA*>(m_error);
        own->~StringA();
        CoreFree(own);
    }
    m_error = s_emptyError ? s_emptyError : &FallbackEmpty();
}

void PcreCppBase::RecordError(const char* message)
{
    if (HasError())
        return;
    void* p = CoreAlloc(sizeof(StringA));
    if (p)
        m_error = new (p) StringA(message);
}

void PcreCppBase::Init(const char* pattern, const PcreOptions* options)
{
    Cleanup();
    m_pattern.Set(pattern ? pattern : "");
    m_options = options ? *options : PcreOptions();
    const char* message = nullptr;
    int offset = 0;
    int word = int(m_options.GetAllOptions());
    m_plain = pcre_compile(m_pattern.GetPtr(), word, &message, &offset, nullptr);
    if (!m_plain) {
        RecordError(message ? message : "");
        return;
    }
    StringA whole("(?:");
    whole += m_pattern.GetPtr();
    whole += ")\\z";
    m_whole = pcre_compile(whole.GetPtr(), word, &message, &offset, nullptr);
    if (!m_whole)
        RecordError(message ? message : "");
}

int32 PcreCppBase::GetCaptureCount() const
{
    int n = -1;
    if (!m_plain || pcre_fullinfo(m_plain, nullptr, PCRE_INFO_CAPTURECOUNT, &n) != 0)
        return -1;
    return n;
}

int32 PcreCppBase::Exec(const real_pcre* re, const PcreText& text, int32 start, bool anchored,
                        int32* vector) const
{
    pcre_extra extra;
    std::memset(&extra, 0, sizeof(extra));
    if (m_options.GetMatchLimit() > 0) {
        extra.flags |= PCRE_EXTRA_MATCH_LIMIT;
        extra.match_limit = uint32(m_options.GetMatchLimit());
    }
    if (m_options.GetRecursionLimit() > 0) {
        extra.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        extra.match_limit_recursion = uint32(m_options.GetRecursionLimit());
    }
    int rc = pcre_exec(re, extra.flags ? &extra : nullptr, text.data(), text.size(), start,
                       anchored ? PCRE_ANCHORED : 0, vector, kVectorSize);
    // 0: more groups than the vector holds; the pairs it does hold (the first third) are valid.
    return rc == 0 ? kVectorSize / 3 : rc;
}

bool PcreCppBase::DoMatch(const PcreText& text, Anchor anchor, int32* consumed, const PcreArg* args,
                          int32 count) const
{
    const real_pcre* re = anchor == KAnchorBoth ? m_whole : m_plain;
    if (!re)
        return false;
    int32 vector[kVectorSize];
    int32 groups = Exec(re, text, 0, anchor != KUnanchored, vector);
    if (groups < 0)
        return false;
    if (consumed)
        *consumed = vector[1];
    if (count <= 0)
        return true;
    if (count > kMaxArgs || GetCaptureCount() < count)
        return false;
    for (int32 i = 0; i < count; ++i) {
        int32 g = i + 1;
        // Only groups that took part are read; the others give an empty text.
        bool set = g < groups && vector[2 * g] >= 0 && vector[2 * g + 1] >= vector[2 * g];
        const char* p = set ? text.data() + vector[2 * g] : "";
        int32 n = set ? vector[2 * g + 1] - vector[2 * g] : 0;
        if (!args[i].Parse(p, n))
            return false;
    }
    return true;
}

bool PcreCppBase::MatchWhole(const PcreText& text, const PcreArg* args, int32 count) const
{
    return DoMatch(text, KAnchorBoth, nullptr, args, count);
}

bool PcreCppBase::MatchAnywhere(const PcreText& text, const PcreArg* args, int32 count) const
{
    return DoMatch(text, KUnanchored, nullptr, args, count);
}

bool PcreCppBase::MatchPrefix(PcreText& input, const PcreArg* args, int32 count) const
{
    int32 consumed = 0;
    if (!DoMatch(input, KAnchorStart, &consumed, args, count))
        return false;
    input.RemovePrefix(consumed);
    return true;
}

bool PcreCppBase::FindAndSkip(PcreText& input, const PcreArg* args, int32 count) const
{
    int32 consumed = 0;
    if (!DoMatch(input, KUnanchored, &consumed, args, count))
        return false;
    input.RemovePrefix(consumed);
    return true;
}

bool PcreCppBase::Rewrite(StringA& out, const PcreText& rewrite, const PcreText& text,
                          const int32* vector, int32 groups, int32 patternGroups)
{
    const char* s = rewrite.data();
    const int32 n = rewrite.size();
    int32 run = 0; // start of the plain characters not yet appended
    for (int32 i = 0; i < n; ++i) {
        if (s[i] != '\\')
            continue;
        if (i > run)
            out.Append(s + run, i - run);
        if (i + 1 >= n)
            return false;
        char c = s[++i];
        run = i + 1;
        if (c == '\\') {
            out.Append("\\", 1);
        } else if (c >= '0' && c <= '9') {
            // A group of the pattern that took no part in the match (PCRE's count stops at the
            // last group set) inserts nothing; only a group the pattern lacks is an error.
            int32 g = c - '0';
            if (g >= groups && g >= patternGroups)
                return false;
            if (g < groups && vector[2 * g] >= 0 && vector[2 * g + 1] > vector[2 * g])
                out.Append(text.data() + vector[2 * g], vector[2 * g + 1] - vector[2 * g]);
        } else {
            return false;
        }
    }
    if (n > run)
        out.Append(s + run, n - run);
    return true;
}

bool PcreCppBase::ReplaceFirst(const PcreText& rewrite, StringA& subject) const
{
    if (!m_plain)
        return false;
    PcreText text(subject);
    int32 vector[kVectorSize];
    int32 groups = Exec(m_plain, text, 0, false, vector);
    if (groups < 0)
        return false;
    StringA replacement;
    if (!Rewrite(replacement, rewrite, text, vector, groups, GetCaptureCount() + 1))
        return false;
    return subject.ReplaceEx(uint32(vector[0]), vector[1] - vector[0], replacement.GetPtr(), 0, -1);
}

bool PcreCppBase::ReplaceFirst(const PcreText& rewrite, const PcreText& subject,
                               StringA& output) const
{
    if (!m_plain)
        return false;
    int32 vector[kVectorSize];
    int32 groups = Exec(m_plain, subject, 0, false, vector);
    if (groups < 0)
        return false;
    StringA result(subject.data(), uint32(vector[0]));
    if (!Rewrite(result, rewrite, subject, vector, groups, GetCaptureCount() + 1))
        return false;
    result.Append(subject.data() + vector[1], subject.size() - vector[1]);
    output = std::move(result);
    return true;
}

int32 PcreCppBase::ReplaceAllInto(const PcreText& rewrite, const PcreText& subject,
                                  StringA& out) const
{
    if (!m_plain)
        return 0;
    uint32 mode = m_options.GetAllOptions() & PcreOptions::KNewlineMask;
    if (!mode) {
        int nl = 0;
        pcre_config(PCRE_CONFIG_NEWLINE, &nl);
        mode = nl == 10     ? uint32(PcreOptions::KNewlineLF)
               : nl == 13   ? uint32(PcreOptions::KNewlineCR)
               : nl == 3338 ? uint32(PcreOptions::KNewlineCRLF)
               : nl == -1   ? uint32(PcreOptions::KNewlineAny)
               : nl == -2   ? uint32(PcreOptions::KNewlineAnyCRLF)
                            : 0u;
    }
    const bool crlfStep = mode == PcreOptions::KNewlineCRLF || mode == PcreOptions::KNewlineAny ||
                          mode == PcreOptions::KNewlineAnyCRLF;
    const bool utf8 = m_options.GetUtf8();
    const char* s = subject.data();
    const int32 length = subject.size();
    int32 start = 0;
    int32 lastEnd = -1;
    int32 count = 0;
    int32 vector[kVectorSize];
    const int32 patternGroups = GetCaptureCount() + 1;
    while (start <= length) {
        int32 groups = Exec(m_plain, subject, start, false, vector);
        if (groups < 0)
            break;
        if (vector[0] == vector[1] && vector[0] == lastEnd) {
            // An empty match right after the previous one: step over one character (a CR LF
            // pair counts as one where it is a newline) and keep it.
            int32 step = 1;
            if (crlfStep && start + 1 < length && s[start] == '\r' && s[start + 1] == '\n')
                step = 2;
            else if (utf8)
                while (start + step < length && (uint8(s[start + step]) & 0xC0) == 0x80)
                    ++step;
            if (start < length)
                out.Append(s + start, (start + step <= length ? step : length - start));
            start += step;
            continue;
        }
        if (vector[0] > start)
            out.Append(s + start, vector[0] - start);
        // A rewrite error only cuts this insertion short; the match still counts.
        Rewrite(out, rewrite, subject, vector, groups, patternGroups);
        ++count;
        lastEnd = vector[1];
        start = vector[1];
    }
    if (count > 0 && start < length)
        out.Append(s + start, length - start);
    return count;
}

int32 PcreCppBase::ReplaceAll(const PcreText& rewrite, StringA& subject) const
{
    StringA out;
    int32 count = ReplaceAllInto(rewrite, PcreText(subject), out);
    if (count > 0)
        subject = std::move(out);
    return count;
}

int32 PcreCppBase::ReplaceAll(const PcreText& rewrite, const PcreText& subject,
                              StringA& output) const
{
    output.Truncate(0);
    StringA out;
    int32 count = ReplaceAllInto(rewrite, subject, out);
    if (count > 0)
        output = std::move(out);
    return count;
}

bool PcreCppBase::Extract(const PcreText& rewrite, const PcreText& text, StringA& output) const
{
    output.Truncate(0);
    if (!m_plain)
        return false;
    int32 vector[kVectorSize];
    int32 groups = Exec(m_plain, text, 0, false, vector);
    if (groups < 0)
        return false;
    return Rewrite(output, rewrite, text, vector, groups, GetCaptureCount() + 1);
}

StringA PcreCppBase::EscapeMeta(const PcreText& text)
{
    StringA out;
    for (int32 i = 0; i < text.size(); ++i) {
        uint8 c = uint8(text[i]);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '_' || c >= 0x80;
        if (c == 0) {
            out.Append("\\0", 2);
        } else {
            if (!plain)
                out.Append("\\", 1);
            char ch = char(c);
            out.Append(&ch, 1);
        }
    }
    return out;
}

} // namespace zp
