#include "GeoParser/XMLErrFilter.h"

namespace zp {

namespace {

// The entities the bytes after an ampersand may still become, in matching order. "&#" waits for
// one more byte so that "&#x" can win.
const char* const KEntities[7] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#", "&#x"};
constexpr int32 KNumRef = 5;
constexpr int32 KHexRef = 6;

bool IsContinuation(uint8 c)
{
    return c >= 0x80 && c <= 0xBF;
}

bool IsDigit(uint8 c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(uint8 c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Bytes that state 0 copies unchanged and that start nothing.
bool IsPlain(uint8 c)
{
    return (c >= 32 && c <= 126 && c != '&') || c == 9 || c == 10 || c == 13;
}

} // namespace

bool XMLErrProcessor::Process(uint8 c, Stream& out)
{
    switch (m_state) {
    case 1:
        return Entity(c, out);
    case 2:
        return Reference(c, out, false);
    case 3:
        return Reference(c, out, true);
    case 4: {
        const uint8 lead = m_held[0];
        if (lead >= 0xE0 || !IsContinuation(c)) {
            m_held[1] = c;
            m_state = 5;
            return true;
        }
        m_state = 0;
        if (lead == 0xC2 && c < 0xA0)
            return true; // U+0080..U+009F: C1 controls
        const uint8 pair[2] = {lead, c};
        return Put(out, pair, 2);
    }
    case 5: {
        const uint8 lead = m_held[0];
        const uint8 second = m_held[1];
        if (lead >= 0xF0) {
            m_held[2] = c;
            m_state = 6;
            return true;
        }
        if (lead == 0xEF && second == 0xBF && (c == 0xBE || c == 0xBF)) {
            m_state = 0; // U+FFFE, U+FFFF
            return true;
        }
        if (IsContinuation(second) && IsContinuation(c)) {
            m_state = 0;
            const uint8 triple[3] = {lead, second, c};
            return Put(out, triple, 3);
        }
        m_held[2] = c;
        m_state = 6;
        return true;
    }
    case 6: {
        m_state = 0;
        if (m_held[0] < 0xF5 && IsContinuation(m_held[1]) && IsContinuation(m_held[2]) &&
            IsContinuation(c)) {
            const uint8 quad[4] = {m_held[0], m_held[1], m_held[2], c};
            return Put(out, quad, 4);
        }
        return true; // a broken sequence: all four bytes go
    }
    default:
        return Normal(c, out);
    }
}

bool XMLErrProcessor::Normal(uint8 c, Stream& out)
{
    if (c == 9 || c == 10 || c == 13)
        return Put(out, c);
    if (c == '&') {
        for (int32 i = 0; i < 7; ++i)
            m_candidates[i] = {i, 1, int32(__builtin_strlen(KEntities[i]))};
        m_count = 7;
        m_state = 1;
        return true;
    }
    if (c < 32 || (c >= 127 && c <= 159))
        return true;
    if (c <= 126)
        return Put(out, c);
    if (c <= 191) {
        const uint8 pair[2] = {0xC2, c}; // Latin-1 as UTF-8
        return Put(out, pair, 2);
    }
    if (c <= 193) {
        const uint8 pair[2] = {0xC3, uint8(c - 64)}; // never valid UTF-8 lead bytes
        return Put(out, pair, 2);
    }
    m_held[0] = c;
    m_state = 4;
    return true;
}

bool XMLErrProcessor::Entity(uint8 c, Stream& out)
{
    int32 i = 0;
    while (i < m_count) {
        TCandidate& cand = m_candidates[i];
        const char* text = KEntities[cand.entity];
        if (cand.entity == KNumRef && cand.matched == cand.length) {
            // "&#" waited for this byte: an 'x' lets "&#x" complete, anything else completes "&#".
            if (c == 'x') {
                for (int32 k = i; k + 1 < m_count; ++k)
                    m_candidates[k] = m_candidates[k + 1];
                --m_count;
                continue;
            }
            m_count = 0;
            m_state = 2;
            return Put(out, "&#", 2) && Reference(c, out, false);
        }
        if (uint8(text[cand.matched]) == c) {
            ++cand.matched;
            if (cand.matched == cand.length && cand.entity != KNumRef) {
                m_count = 0;
                m_state = cand.entity == KHexRef ? 3 : 0;
                return Put(out, text, uint64(cand.length));
            }
            ++i;
            continue;
        }
        if (m_count == 1) {
            // Nothing matches: the ampersand was a bare one.
            const int32 matched = cand.matched;
            m_count = 0;
            m_state = 0;
            return Put(out, "&amp;", 5) && Put(out, text + 1, uint64(matched - 1)) &&
                   Normal(c, out);
        }
        for (int32 k = i; k + 1 < m_count; ++k)
            m_candidates[k] = m_candidates[k + 1];
        --m_count;
    }
    return true;
}

bool XMLErrProcessor::Reference(uint8 c, Stream& out, bool hex)
{
    if (c == ';') {
        m_state = 0;
        return Put(out, c);
    }
    if (hex ? IsHexDigit(c) : IsDigit(c))
        return Put(out, c);
    m_state = 0;
    return Put(out, ';') && Normal(c, out);
}

FilterStream::TFilter CreateXMLErrFilter()
{
    auto output = make_shared<BinMem>();
    auto processor = make_shared<XMLErrProcessor>();
    if (!output || !processor)
        return FilterStream::TFilter();
    return FilterStream::TFilter(
        [output, processor](BinMem& chunk, FilterStream::TFilterOp op) -> BinMem* {
            if (op != FilterStream::KFilterData)
                return nullptr;
            BinMem& out = *output;
            out.SetSize(0);
            out.SeekStart();
            const uint64 size = uint64(chunk.GetSize());
            if (size && !out.Reserve(size))
                return nullptr;
            const uint8* p = chunk.GetData();
            XMLErrProcessor& proc = *processor;
            uint64 i = 0;
            while (i < size) {
                // Runs of plain bytes in the normal state go over in one write: the same output
                // as byte by byte, at a fraction of the cost.
                if (proc.IsNormal() && IsPlain(p[i])) {
                    uint64 j = i + 1;
                    while (j < size && IsPlain(p[j]))
                        ++j;
                    if (out.Write(p + i, j - i) != j - i)
                        return nullptr;
                    i = j;
                    continue;
                }
                if (!proc.Process(p[i], out))
                    return nullptr;
                ++i;
            }
            out.SeekStart();
            return &out;
        });
}

} // namespace zp
