#pragma once

// Pieces the writers share: a buffered text writer over the output stream that remembers a failed
// write, the escapes of XML and JSON texts, and the "not given" tests of Part-wide conventions.

#include "GeoParser/GeoTypes.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/Stream.h"

namespace geoparser {

class TextWriter
{
public:
    explicit TextWriter(zp::Stream& output);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void Put(const char* text) { Put(text, __builtin_strlen(text)); }
    void Put(const char* text, zp::uint64 n);
    void Put(const zp::StringABase& text) { Put(text.GetPtr(), text.GetLength()); }
    // Through the platform's printf engine.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Character data and attribute values: & < > " ' as entities; C0 controls other than tab,
    // line feed and carriage return (which XML cannot carry) dropped.
    void PutXml(const zp::StringABase& text);
    // The inside of a JSON string: " and \ escaped, controls as \n, \t ... or \u00XX.
    void PutJson(const zp::StringABase& text);

    // Writes what is buffered; false when any write so far failed.
    bool Flush();

private:
    static constexpr zp::uint64 KBuffer = 65536;

    zp::Stream& m_output;
    char* m_buffer; // null when memory ran out: every piece is written at once
    zp::uint64 m_used = 0;
    bool m_failed = false;
};

inline double Degrees(int32 units)
{
    return double(units) / KUnitsPerDegree;
}

// The text of the last creator record (an empty one counts); null when there is none.
const zp::StringA* FindCreator(const TRecordList& records);

template <class T> const T& Record(const zp::shared_ptr<void>& record)
{
    return *static_cast<const T*>(record.get());
}

} // namespace geoparser
