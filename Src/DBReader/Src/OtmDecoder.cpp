// OTM dictionaries: loading of the context trees and text decoding.

#include "DBReader/StringDecoder.h"

#include "Platform/IO/Stream.h"

namespace DBReader {

bool COtmDictionary::Load(zp::Stream& s)
{
    m_Keys.clear();
    m_TreeStart.clear();
    m_Leaves.clear();
    m_Cells.clear();
    uint32 n = 0;
    if (!s.Read(n))
        return false;
    // Every context takes at least 4 bytes of key and 2 of leaf count.
    if (n == 0 || n > (s.GetSize() - s.Tell()) / 6)
        return false;
    if (!m_Keys.resize(n) || !m_TreeStart.resize(n) || !m_Leaves.resize(n))
        return false;
    for (uint32 i = 0; i < n; ++i)
        if (!s.Read(m_Keys[i]))
            return false;
    for (uint32 i = 0; i < n; ++i) {
        uint16 k = 0;
        if (!s.Read(k) || k == 0)
            return false;
        uint16 cells = static_cast<uint16>(k * 3 - 2);
        if (cells > (s.GetSize() - s.Tell()) / 2)
            return false;
        uint64 start = m_Cells.size();
        if (!m_Cells.resize(start + cells))
            return false;
        // K = 21846 gives a cell count of 0 in 16 bits: nothing to read.
        if (cells && s.Read(m_Cells.data() + start, 2ull * cells) != 2ull * cells)
            return false;
        m_TreeStart[i] = static_cast<uint32>(start);
        m_Leaves[i] = k;
    }
    return true;
}

int32 COtmDictionary::FindContext(uint32 key) const
{
    uint32 lo = 0, hi = static_cast<uint32>(m_Keys.size());
    const uint32* keys = m_Keys.data();
    while (lo < hi) {
        uint32 mid = (lo + hi) / 2;
        if (keys[mid] < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_Keys.size() && keys[lo] == key ? static_cast<int32>(lo) : -1;
}

template <class Src> bool COtmDictionary::Walk(uint32 context, Src& bits, uint16& symbol) const
{
    const uint32 k = m_Leaves[context];
    const uint16* tree = m_Cells.data() + m_TreeStart[context];
    // A tree stored with more than 21845 leaves has a 16-bit cell count that no longer covers
    // it: every index is checked against the cells that exist.
    const uint64 cells = (context + 1 < m_TreeStart.size() ? m_TreeStart[context + 1]
                                                            : m_Cells.size()) -
                         m_TreeStart[context];
    const uint32 internalEnd = 2 * k - 2;
    uint32 c = 0;
    for (uint32 steps = 0; c < internalEnd; ++steps) {
        uint32 bit = 0;
        if (steps >= k || !bits.Bit(bit) || c + bit >= cells)
            return false;
        c = tree[c + bit];
    }
    if (c >= cells)
        return false;
    symbol = tree[c];
    return true;
}

template <class Src>
bool COtmDictionary::DecodeText(Src& bits, wchar16* out, uint32 capacity, uint32& length) const
{
    if (m_Keys.empty() || capacity == 0)
        return false;
    uint16 s = 0;
    if (!Walk(0, bits, s))
        return false;
    uint32 lit = 0;
    if (s == kOtmEscape) {
        if (!bits.Bits(16, lit))
            return false;
        s = static_cast<uint16>(lit);
    }
    uint32 i = 0;
    out[0] = s;
    while (s != kOtmEnd) {
        if (++i >= capacity)
            return false; // longer than the text buffer allows
        uint16 prev = out[i - 1];
        uint16 prev2 = i >= 2 ? out[i - 2] : 0;
        uint32 k1 = static_cast<uint32>(prev == kOtmNoContext ? 0 : prev) << 16;
        int32 context = FindContext(k1);
        if (context < 0) {
            context = 0;
        } else if (i >= 2) {
            uint32 k2 = static_cast<uint32>(prev2 == kOtmNoContext ? 0 : prev2) << 16 |
                        (prev == kOtmNoContext ? 0 : prev);
            int32 c2 = FindContext(k2);
            if (c2 >= 0)
                context = c2;
        }
        if (!Walk(static_cast<uint32>(context), bits, s))
            return false;
        if (s == kOtmEscape && context != 0 && !Walk(0, bits, s))
            return false;
        if (s == kOtmEscape) {
            if (!bits.Bits(16, lit))
                return false;
            s = static_cast<uint16>(lit);
        }
        out[i] = s;
    }
    out[i] = 0;
    length = i;
    return true;
}

template bool COtmDictionary::DecodeText<TSpanBits>(TSpanBits&, wchar16*, uint32,
                                                    uint32&) const;
template bool COtmDictionary::DecodeText<TWordBits>(TWordBits&, wchar16*, uint32,
                                                    uint32&) const;

} // namespace DBReader
