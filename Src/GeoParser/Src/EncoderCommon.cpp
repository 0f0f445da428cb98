#include "EncoderCommon.h"

#include "Platform/Strings/Printf.h"

#include <cstdarg>

namespace geoparser {

TextWriter::TextWriter(zp::Stream& output)
    : m_output(output), m_buffer(static_cast<char*>(zp::CoreAlloc(KBuffer)))
{
}

TextWriter::~TextWriter()
{
    Flush();
    zp::CoreFree(m_buffer);
}

void TextWriter::Put(const char* text, zp::uint64 n)
{
    if (!m_buffer) {
        if (m_output.Write(text, n) != n)
            m_failed = true;
        return;
    }
    if (m_used + n > KBuffer) {
        Flush();
        if (n > KBuffer) {
            if (m_output.Write(text, n) != n)
                m_failed = true;
            return;
        }
    }
    __builtin_memcpy(m_buffer + m_used, text, n);
    m_used += n;
}

void TextWriter::Format(const char* format, ...)
{
    char local[512];
    va_list args;
    va_start(args, format);
    const int32 n = zp::VsnPrintfA(local, sizeof(local), format, args);
    va_end(args);
    if (n >= 0 && n < int32(sizeof(local))) {
        Put(local, zp::uint64(n));
        return;
    }
    // Longer than the local buffer (a long inserted text): format into a string.
    zp::StringA text;
    va_start(args, format);
    const bool ok = text.FormatV(format, args);
    va_end(args);
    if (ok)
        Put(text);
    else
        m_failed = true;
}

void TextWriter::PutXml(const zp::StringABase& text)
{
    const char* p = text.GetPtr();
    const char* run = p;
    for (;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const char* entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        default:
            if (c == 0 || (c < 32 && c != 9 && c != 10 && c != 13))
                entity = "";
            break;
        }
        if (!entity)
            continue;
        Put(run, zp::uint64(p - run));
        if (c == 0)
            return;
        Put(entity);
        run = p + 1;
    }
}

void TextWriter::PutJson(const zp::StringABase& text)
{
    const char* p = text.GetPtr();
    const char* run = p;
    for (;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c != 0 && c != '"' && c != '\\' && c >= 32)
            continue;
        Put(run, zp::uint64(p - run));
        if (c == 0)
            return;
        switch (c) {
        case '"':
            Put("\\\"");
            break;
        case '\\':
            Put("\\\\");
            break;
        case '\n':
            Put("\\n");
            break;
        case '\r':
            Put("\\r");
            break;
        case '\t':
            Put("\\t");
            break;
        default:
            Format("\\u%04x", unsigned(c));
            break;
        }
        run = p + 1;
    }
}

bool TextWriter::Flush()
{
    if (m_used) {
        if (m_output.Write(m_buffer, m_used) != m_used)
            m_failed = true;
        m_used = 0;
    }
    return !m_failed;
}

const zp::StringA* FindCreator(const TRecordList& records)
{
    const zp::StringA* creator = nullptr;
    for (const auto& record : records)
        if (RecordType(record) == EGTCreator)
            creator = &Record<TCreatorInfo>(record).creator;
    return creator;
}

} // namespace geoparser
