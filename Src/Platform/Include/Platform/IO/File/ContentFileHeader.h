#pragma once

// The 64-byte header at the start of every downloaded content file (region maps among them).
// Little-endian; bytes 35..63 are zero:
//
//   0  "T39"      3  uint32 kind   7  uint32 id   11 int32 flags   15 uint16 version high
//   17 uint16 version low   19 uint64 stored size   27 uint32   31 uint16   33 uint16
//
// A file that was extended by an update carries a second header of the same form at its
// stored size (its flags have bit 0 set); its size field counts the bytes after it.
//
// No state; any thread, one stream per call.

#include "Platform/Types.h"

namespace zp {

class Stream;

struct ContentFileHeader
{
    static constexpr uint32 kSize = 64;
    static constexpr int32 kFlagComplete = 0x20000;

    uint32 m_Kind = 0;
    uint32 m_Id = 0;
    int32 m_Flags = 0;
    uint16 m_VersionHigh = 0;
    uint16 m_VersionLow = 0;
    uint64 m_StoredSize = 0;
    uint32 m_Extra = 0;
    uint16 m_Extra2 = 0;
    uint16 m_Extra3 = 0;

    uint32 GetVersion() const { return static_cast<uint32>(m_VersionHigh) << 16 | m_VersionLow; }

    // Reads the header at the stream's start and sets or clears kFlagComplete by comparing the
    // stream's size with the stored size (taking the version of an appended second header when
    // it completes the file). The stream position is restored. False when the magic is missing
    // or a read fails.
    bool Read(Stream& stream);
    // Writes the 64 bytes at offset 0 of a stream opened for writing.
    bool Write(Stream& stream) const;

    // The 64 bytes of this header, and their parse (false without the magic).
    void Encode(uint8 out[kSize]) const;
    bool Decode(const uint8 in[kSize]);
};

} // namespace zp
