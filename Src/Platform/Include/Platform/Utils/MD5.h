#pragma once

// MD5 message digest (RFC 1321) over bytes, an open C file or a file named by its path. The
// context is plain data (no pointers) and may be copied. One thread at a time per context.

#include "Platform/Types.h"

#include <cstdio>

namespace zp {

class StringA;
class StringW;

class MD5
{
public:
    static constexpr uint32 kChunkSize = 65536; // file reads

    MD5() { Init(); }
    // Digest of the whole file (read to its end; the file is closed).
    explicit MD5(FILE* file);

    void Init();
    // Does nothing once finished.
    void Update(const void* bytes, uint32 length);
    // Reads to the end in chunks and closes the file; convertLineEnds adds each CR LF inside a
    // chunk as LF.
    void UpdateFromFile(FILE* file, bool convertLineEnds);
    // False when the file cannot be opened or a read fails (what was read stays added).
    bool UpdateFromPath(const StringW& path, bool convertLineEnds);
    // Pads and closes the digest; nothing when already finished.
    void Final();

    // Finishes first when needed; out becomes the 16 raw digest bytes.
    void GetDigest(StringA& out);
    // False when not finished.
    bool GetDigest(uint8 (&out)[16]) const;
    // 32 lower-case hexadecimal characters and a terminator; empty text when not finished.
    void GetHexDigest(char (&out)[33]) const;

    bool IsFinished() const { return m_finished; }

private:
    void Transform(const uint8* block);
    // Adds one chunk, turning CR LF into LF when asked.
    void UpdateChunk(const uint8* data, uint32 length, bool convertLineEnds);

    uint32 m_state[4];
    uint32 m_count[2]; // message bits, low word first
    uint8 m_buffer[64];
    uint8 m_digest[16];
    bool m_finished;
};

} // namespace zp
