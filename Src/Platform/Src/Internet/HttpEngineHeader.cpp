#include "Platform/Internet/HttpEngineHeader.h"

#include "Platform/Utils/Log.h"

namespace zp {

namespace {

const char* const kKnownNames[] = {
    "X-QV-UP-ELAP_MS", "X-QV-ELAP_MS",  "X-T39-FINAL-SIZE", "X-T39-FILENAME",  "X-T39-UNCOMPRESSED-SIZE",
    "X-T39-OFFSET",    "X-T39-SESSION", "X-T39-ENCODING",   "X-T39-LIFE-TIME", "CONTENT-LENGTH",
};

const char kBlanks[] = " \t\r\n";

StringA Trimmed(const char* begin, const char* end)
{
    while (begin < end && std::strchr(kBlanks, *begin))
        ++begin;
    while (end > begin && std::strchr(kBlanks, end[-1]))
        --end;
    return StringA(begin, static_cast<uint32>(end - begin));
}

} // namespace

HttpEngineHeader::HttpEngineHeader() = default;
HttpEngineHeader::~HttpEngineHeader() = default;

void HttpEngineHeader::Clear()
{
    m_fields.clear();
    for (const char* name : kKnownNames)
        m_fields.insert(StringA(name), StringA());
    m_rawText.Set("");
}

bool HttpEngineHeader::SetData(const StringA& text, bool knownOnly, bool clear)
{
    if (clear)
        Clear();
    const char* all = text.GetPtr();
    const char* allEnd = all + text.GetLength();
    if (!std::strstr(all, "\r\n\r\n") || text.GetLength() < 4 ||
        StringA(all, 4).CompareNoCase("HTTP") != 0) {
        m_statusCode = -1;
        return false;
    }
    // Earlier blocks belong to redirects: only their status lines are logged (header values such
    // as a Location with its query string never reach the log), the last block is parsed.
    const char* block = all;
    for (;;) {
        const char* end = std::strstr(block, "\r\n\r\n");
        if (!end || end + 4 >= allEnd)
            break;
        const char* next = end + 4;
        if (StringA(next, static_cast<uint32>(allEnd - next < 4 ? allEnd - next : 4))
                .CompareNoCase("HTTP") != 0)
            break;
        const char* statusEnd = std::strstr(block, "\r\n");
        StringA redirect(block, static_cast<uint32>(statusEnd - block));
        ZP_LOG(Log::Error, "<%s><%s> Http redirect header: %s", "Platform",
               "zp::HttpEngineHeader::SetData", redirect.GetPtr());
        block = next;
    }
    // Status line: the number between the first and the second space, the trimmed rest to CRLF.
    const char* lineEnd = std::strstr(block, "\r\n");
    const char* sp1 = static_cast<const char*>(std::memchr(block, ' ', lineEnd - block));
    m_statusCode = -1;
    m_statusText.Set("");
    if (sp1) {
        const char* sp2 = static_cast<const char*>(std::memchr(sp1 + 1, ' ', lineEnd - sp1 - 1));
        const char* numEnd = sp2 ? sp2 : lineEnd;
        m_statusCode = static_cast<int32>(StringA(sp1 + 1, static_cast<uint32>(numEnd - sp1 - 1)).ToInt64());
        if (sp2)
            m_statusText = Trimmed(sp2 + 1, lineEnd);
    }
    // Fields: the name runs to the first ':' from the line's second character on.
    const char* line = lineEnd + 2;
    for (;;) {
        if (line >= allEnd || !line[0])
            break;
        const char* colon = std::strchr(line + 1, ':');
        if (!colon)
            break;
        const char* valueEnd = std::strstr(colon + 1, "\r\n");
        if (!valueEnd)
            break;
        StringA name = Trimmed(line, colon);
        name.MakeUpper();
        StringA value = Trimmed(colon + 1, valueEnd);
        auto it = m_fields.find(name);
        if (it != m_fields.end())
            it->second = value;
        else if (!knownOnly)
            m_fields.insert(name, value);
        line = valueEnd + 2;
    }
    return true;
}

void HttpEngineHeader::AppendData(const StringA& text)
{
    m_rawText += text.GetPtr();
    StringA copy(m_rawText);
    SetData(copy, false, false);
}

StringA HttpEngineHeader::GetValue(const char* name) const
{
    auto it = m_fields.find(StringA(name ? name : ""));
    return it != m_fields.end() ? it->second : StringA();
}

int64 HttpEngineHeader::Number(const char* name) const
{
    auto it = m_fields.find(StringA(name));
    return it != m_fields.end() ? it->second.ToInt64() : 0;
}

StringA HttpEngineHeader::GetFileName() const
{
    return GetValue("X-T39-FILENAME");
}

StringA HttpEngineHeader::GetSession() const
{
    return GetValue("X-T39-SESSION");
}

StringA HttpEngineHeader::GetEncoding() const
{
    return GetValue("X-T39-ENCODING");
}

int64 HttpEngineHeader::GetOffset() const
{
    return Number("X-T39-OFFSET");
}

int64 HttpEngineHeader::GetContentLength() const
{
    int64 finalSize = Number("X-T39-FINAL-SIZE");
    if (finalSize != 0)
        return finalSize - GetOffset();
    return Number("CONTENT-LENGTH");
}

int64 HttpEngineHeader::GetUncompressedSize() const
{
    if (GetValue("X-T39-UNCOMPRESSED-SIZE").GetLength() != 0)
        return Number("X-T39-UNCOMPRESSED-SIZE");
    return GetContentLength();
}

HttpEngineHeader::Fields::const_iterator HttpEngineHeader::At(uint32 index) const
{
    auto it = m_fields.begin();
    for (uint32 i = 0; i < index && it != m_fields.end(); ++i)
        ++it;
    return it;
}

StringA HttpEngineHeader::GetName(uint32 index) const
{
    if (index >= GetCount())
        return StringA();
    return At(index)->first;
}

StringA HttpEngineHeader::GetValueAt(uint32 index) const
{
    if (index >= GetCount())
        return StringA();
    return At(index)->second;
}

} // namespace zp
