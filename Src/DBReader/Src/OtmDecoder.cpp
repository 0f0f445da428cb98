// OTM dictionaries: loading of the context trees and text decoding.

#include "DBReader/StringDecoder.h"

#include "Platform/IO/Stream.h"

#include <type_traits>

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
    return BuildLookups();
}

// The hash of the context keys and the fast tables: both only speed up what the key list and the
// cells say (a key found by hashing is the one the binary search finds: keys are unique or the
// first of equal ones is kept).
bool COtmDictionary::BuildLookups()
{
    const uint32 n = static_cast<uint32>(m_Keys.size());
    if (!m_TreeCells.resize(n))
        return false;
    for (uint32 i = 0; i < n; ++i)
        m_TreeCells[i] =
            (i + 1 < n ? m_TreeStart[i + 1] : static_cast<uint32>(m_Cells.size())) - m_TreeStart[i];
    uint32 capacity = 16, bits = 4;
    while (capacity < 2 * n) {
        capacity <<= 1;
        ++bits;
    }
    m_HashMask = capacity - 1;
    m_HashShift = 32 - bits;
    if (!m_Hash.resize(capacity))
        return false;
    for (uint32& h : m_Hash)
        h = 0;
    for (uint32 i = 0; i < n; ++i) {
        if (SearchContext(m_Keys[i]) != static_cast<int32>(i))
            continue; // a key the search would not find there (repeated or out of order)
        uint32 h = (m_Keys[i] * 0x9E3779B1u) >> m_HashShift; // the product's high bits
        while (m_Hash[h])
            h = (h + 1) & m_HashMask;
        m_Hash[h] = i + 1;
    }
    const uint32 entries = 1u << kFastBits;
    if (!m_Fast.resize(static_cast<uint64>(n) * entries))
        return false;
    for (uint32 ctx = 0; ctx < n; ++ctx) {
        const uint16* tree = m_Cells.data() + m_TreeStart[ctx];
        const uint32 cells = m_TreeCells[ctx];
        const uint32 internalEnd = 2u * m_Leaves[ctx] - 2u;
        for (uint32 pattern = 0; pattern < entries; ++pattern) {
            uint32 c = 0, used = 0;
            bool valid = true;
            while (c < internalEnd && used < kFastBits && used < m_Leaves[ctx]) {
                uint32 bit = (pattern >> used) & 1u;
                if (c + bit >= cells) {
                    valid = false;
                    break;
                }
                c = tree[c + bit];
                ++used;
            }
            // Entries that did not reach a valid leaf send the decoder to the slow walk.
            bool leaf = valid && c >= internalEnd && c < cells;
            m_Fast[static_cast<uint64>(ctx) * entries + pattern] =
                leaf ? (c | used << 16 | 1u << 24) : 0;
        }
    }
    return true;
}

int32 COtmDictionary::FindContext(uint32 key) const
{
    for (uint32 h = (key * 0x9E3779B1u) >> m_HashShift;; h = (h + 1) & m_HashMask) {
        uint32 e = m_Hash[h];
        if (e == 0)
            return -1;
        if (m_Keys[e - 1] == key)
            return static_cast<int32>(e - 1);
    }
}

// The binary search over the key list (ascending as unsigned values) that the hash mirrors.
int32 COtmDictionary::SearchContext(uint32 key) const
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

bool COtmDictionary::WalkSlow(uint32 context, TSpanBits& bits, uint16& symbol) const
{
    const uint32 k = m_Leaves[context];
    const uint16* tree = m_Cells.data() + m_TreeStart[context];
    const uint64 cells = m_TreeCells[context];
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

template <class Src> bool COtmDictionary::Walk(uint32 context, Src& bits, uint16& symbol) const
{
    if constexpr (std::is_same<Src, TSpanBits>::value) {
        // One table step covers the first kFastBits bits of the walk.
        uint32 available = 0;
        uint32 pattern = bits.Peek(available) & ((1u << kFastBits) - 1u);
        uint32 e = m_Fast[(static_cast<uint64>(context) << kFastBits) + pattern];
        uint32 used = e >> 16 & 0xFF;
        if ((e >> 24) && used <= available) {
            bits.Advance(used);
            symbol = m_Cells[m_TreeStart[context] + (e & 0xFFFF)];
            return true;
        }
        return WalkSlow(context, bits, symbol);
    }
    const uint32 k = m_Leaves[context];
    const uint16* tree = m_Cells.data() + m_TreeStart[context];
    // A tree stored with more than 21845 leaves has a 16-bit cell count that no longer covers
    // it: every index is checked against the cells that exist.
    const uint64 cells =
        (context + 1 < m_TreeStart.size() ? m_TreeStart[context + 1] : m_Cells.size()) -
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

template bool COtmDictionary::DecodeText<TSpanBits>(TSpanBits&, wchar16*, uint32, uint32&) const;
template bool COtmDictionary::DecodeText<TWordBits>(TWordBits&, wchar16*, uint32, uint32&) const;

} // namespace DBReader
