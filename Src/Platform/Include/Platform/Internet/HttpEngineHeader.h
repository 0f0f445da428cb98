#pragma once

// The parsed response header block that the HTTP engine hands to its observer: the status line,
// every header field (names upper-cased, values trimmed, ordered by byte-wise name comparison),
// and typed readers of the system's own transfer headers.
//
// Threads: built and read on the engine's worker thread only; never shared.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_map.h"
#include "Platform/Strings/StringA.h"

#include <cstring>

namespace zp {

class HttpEngineHeader : public zpAlloc
{
public:
    HttpEngineHeader();
    virtual ~HttpEngineHeader();
    HttpEngineHeader(const HttpEngineHeader&) = delete;
    HttpEngineHeader& operator=(const HttpEngineHeader&) = delete;

    // Parses the last block of text (earlier blocks are redirects: logged, not parsed). With
    // knownOnly only names already present are updated; with clear the fields start from the ten
    // known names with empty values. False (status -1) without "\r\n\r\n" or the "HTTP" prefix.
    virtual bool SetData(const StringA& text, bool knownOnly, bool clear);
    virtual StringA GetFileName() const;
    virtual int32 GetStatusCode() const { return m_statusCode; }
    virtual StringA GetStatusText() const { return m_statusText; }
    // "X-T39-FINAL-SIZE" minus the offset when not 0, else "CONTENT-LENGTH".
    virtual int64 GetContentLength() const;
    virtual int64 GetUncompressedSize() const;
    virtual int64 GetOffset() const;
    // The value stored under exactly this (upper-case) name; empty when missing.
    virtual StringA GetValue(const char* name) const;
    virtual StringA GetSession() const;
    virtual StringA GetEncoding() const;
    virtual void Clear();
    virtual void AppendData(const StringA& text);
    virtual uint32 GetCount() const { return static_cast<uint32>(m_fields.size()); }
    virtual StringA GetName(uint32 index) const;
    virtual StringA GetValueAt(uint32 index) const;

private:
    struct NameLess
    {
        bool operator()(const StringA& a, const StringA& b) const
        {
            return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
        }
    };
    using Fields = map<StringA, StringA, NameLess>;

    int64 Number(const char* name) const;
    Fields::const_iterator At(uint32 index) const;

    int32 m_statusCode = -1;
    StringA m_statusText;
    StringA m_rawText;
    Fields m_fields;
};

} // namespace zp
