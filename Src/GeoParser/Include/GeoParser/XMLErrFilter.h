#pragma once

// The XML input repair filter: a byte-by-byte state machine that turns field GPX and KML files
// into input expat accepts. Bare ampersands become "&amp;", unterminated character references are
// closed with ";", control bytes other than tab, line feed and carriage return are dropped,
// Latin-1 bytes become UTF-8, broken UTF-8 sequences and the controls U+0080..U+009F and the
// non-characters U+FFFE/U+FFFF are dropped. State carries over between chunks, so an entity or a
// sequence split across two chunks is repaired as if the input were one piece; what is still held
// when the input ends is lost (the filter is never asked to flush).
//
// Threads: one filter (and its processor) serves one filter stream on one thread.

#include "GeoParser/GeoTypes.h"

#include "Platform/IO/FilterStream.h"

namespace zp {

class XMLErrProcessor
{
public:
    // False only when a write to out failed.
    bool Process(uint8 c, Stream& out);
    // In the normal state nothing is held and no entity or reference is open.
    bool IsNormal() const { return m_state == 0; }

private:
    struct TCandidate
    {
        int32 entity;
        int32 matched;
        int32 length;
    };

    bool Normal(uint8 c, Stream& out);
    bool Entity(uint8 c, Stream& out);
    bool Reference(uint8 c, Stream& out, bool hex);
    static bool Put(Stream& out, const void* data, uint64 n) { return out.Write(data, n) == n; }
    static bool Put(Stream& out, uint8 c) { return Put(out, &c, 1); }

    int32 m_state = 0;
    TCandidate m_candidates[7] = {};
    int32 m_count = 0;
    uint8 m_held[3] = {};
};

// A filter for a FilterStream (the only filter of the readers' filter streams) owning a fresh
// processor and its output buffer. Empty when memory is exhausted.
FilterStream::TFilter CreateXMLErrFilter();

} // namespace zp
