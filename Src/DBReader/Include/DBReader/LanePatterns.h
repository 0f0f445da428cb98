#pragma once

// CLanePatterns: the lane pattern tables of world-map header section 5, numbered from 1.
//   uint32 C1, C1 zero-terminated byte texts
//   uint32 C2, C2 lists of int16 stored as value + 1, each ended by 0
//   uint32 C3, C3 lists of int16 stored as they are, each ended by 0
// Everything is packed into one pool without terminators; each table is C + 1 pointers into it,
// item i running from entry i to entry i + 1. Loaded once, then only read (any threads).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

namespace DBReader {

class CLanePatterns : public zp::zpAlloc
{
public:
    CLanePatterns() = default;
    ~CLanePatterns();
    CLanePatterns(const CLanePatterns&) = delete;
    CLanePatterns& operator=(const CLanePatterns&) = delete;

    // False (after "Corrupt lane patterns section") when the section ends early, runs past its
    // end or leaves bytes after the last list.
    bool Load(const zp::uint8* data, zp::uint32 length);

    // Pattern n (1-based); n = 0 or beyond the table gives null and 0.
    const zp::uint8* GetText(zp::uint32 n, zp::uint16& length) const;
    const zp::int16* GetFirstList(zp::uint32 n, zp::uint32& count) const;
    const zp::int16* GetSecondList(zp::uint32 n, zp::uint32& count) const;

private:
    bool LoadList(const zp::uint8*& in, const zp::uint8* end, zp::uint8*& out, zp::uint8**& table,
                  zp::uint32& count, zp::int16 adjust);
    static const zp::int16* GetList(zp::uint8* const* table, zp::uint32 count, zp::uint32 n,
                                    zp::uint32& elements);

    zp::uint8* m_pPool = nullptr;
    zp::uint8* m_pPoolEnd = nullptr;
    zp::uint8** m_pTexts = nullptr;
    zp::uint8** m_pFirst = nullptr;
    zp::uint8** m_pSecond = nullptr;
    zp::uint32 m_TextCount = 0;
    zp::uint32 m_FirstCount = 0;
    zp::uint32 m_SecondCount = 0;
};

} // namespace DBReader
