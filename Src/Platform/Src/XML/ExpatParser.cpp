#include "Platform/XML/ExpatParser.h"

#include "Platform/IO/Stream.h"
#include "Platform/Utils/System.h"

#include <expat.h>

namespace zp {
namespace {

using Listener = ExpatParser::IXMLListener;

Listener* L(void* data)
{
    return static_cast<Listener*>(data);
}

void* XmlMalloc(size_t n)
{
    return CoreAlloc(n);
}
void* XmlRealloc(void* p, size_t n)
{
    return CoreRealloc(p, n);
}
void XmlFree(void* p)
{
    CoreFree(p);
}

const XML_Memory_Handling_Suite kMemory = {XmlMalloc, XmlRealloc, XmlFree};

// Trampolines: expat calls these with the listener as user data.
void StartElement(void* d, const XML_Char* name, const XML_Char** attributes)
{
    ExpatParser::TAttrsList list(attributes);
    L(d)->OnStartElement(name, list);
}
void EndElement(void* d, const XML_Char* name)
{
    L(d)->OnEndElement(name);
}
void CharacterData(void* d, const XML_Char* s, int n)
{
    L(d)->OnCharacterData(s, n);
}
void ProcessingInstruction(void* d, const XML_Char* target, const XML_Char* data)
{
    L(d)->OnProcessingInstruction(target, data);
}
void Comment(void* d, const XML_Char* text)
{
    L(d)->OnComment(text);
}
void StartCdata(void* d)
{
    L(d)->OnStartCdataSection();
}
void EndCdata(void* d)
{
    L(d)->OnEndCdataSection();
}
void Default(void* d, const XML_Char* s, int n)
{
    L(d)->OnDefault(s, n);
}
int UnknownEncoding(void* d, const XML_Char* name, XML_Encoding* info)
{
    // Accepted encodings are read as one byte per character, byte b being code point b.
    for (int i = 0; i < 256; ++i)
        info->map[i] = i;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return L(d)->OnUnknownEncoding(name) ? XML_STATUS_OK : XML_STATUS_ERROR;
}
void StartNamespace(void* d, const XML_Char* prefix, const XML_Char* uri)
{
    L(d)->OnStartNamespaceDecl(prefix, uri);
}
void EndNamespace(void* d, const XML_Char* prefix)
{
    L(d)->OnEndNamespaceDecl(prefix);
}
void XmlDecl(void* d, const XML_Char* version, const XML_Char* encoding, int standalone)
{
    L(d)->OnXmlDecl(version, encoding, standalone != 0);
}
void StartDoctype(void* d, const XML_Char* name, const XML_Char* sysid, const XML_Char* pubid,
                  int internalSubset)
{
    L(d)->OnStartDoctypeDecl(name, sysid, pubid, internalSubset != 0);
}
void EndDoctype(void* d)
{
    L(d)->OnEndDoctypeDecl();
}

bool EqualNames(const char* a, const char* b, bool noCase)
{
    if (!noCase)
        return std::strcmp(a, b) == 0;
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

} // namespace

bool ExpatParser::TAttrsList::Next() const
{
    if (!m_cursor || !m_cursor[0])
        return false;
    m_cursor += 2;
    return m_cursor[0] != nullptr;
}

const char* ExpatParser::TAttrsList::Find(const char* name, bool noCase) const
{
    m_cursor = m_begin;
    if (!m_cursor || !name)
        return nullptr;
    for (; m_cursor[0]; m_cursor += 2)
        if (EqualNames(m_cursor[0], name, noCase))
            return m_cursor[1];
    return nullptr;
}

bool ExpatParser::TAttrsList::IsValue(const char* name, const char* value, bool noCase) const
{
    const char* found = Find(name, noCase);
    return found && value && EqualNames(found, value, noCase);
}

ExpatParser::~ExpatParser()
{
    Destroy();
}

bool ExpatParser::Create(const char* encoding, const char* namespaceSeparator)
{
    Destroy();
    if (encoding && !*encoding)
        encoding = nullptr;
    if (namespaceSeparator && !*namespaceSeparator)
        namespaceSeparator = nullptr;
    m_p = XML_ParserCreate_MM(encoding, &kMemory, namespaceSeparator);
    if (!m_p)
        return false;
    m_listener->OnCreate();
    XML_SetUserData(m_p, m_listener);
    return true;
}

void ExpatParser::Destroy()
{
    if (m_p)
        XML_ParserFree(m_p);
    m_p = nullptr;
}

void ExpatParser::Reset(const char* encoding)
{
    if (!m_p)
        return;
    if (encoding && !*encoding)
        encoding = nullptr;
    XML_ParserReset(m_p, encoding);
    // Switch every recorded kind on again; a combined switch comes back as combined.
    const uint32 e = m_enabled;
    if (e & KStartElement)
        EnableStartElementHandler(true);
    if (e & KEndElement)
        EnableEndElementHandler(true);
    if (e & KCharacterData)
        EnableCharacterDataHandler(true);
    if (e & KProcessingInstruction)
        EnableProcessingInstructionHandler(true);
    if (e & KComment)
        EnableCommentHandler(true);
    if (e & KCdata)
        EnableCdataSectionHandler(true);
    else {
        if (e & KStartCdata)
            EnableStartCdataSectionHandler(true);
        if (e & KEndCdata)
            EnableEndCdataSectionHandler(true);
    }
    if (e & KDefault)
        EnableDefaultHandler(true, true);
    if (e & KUnknownEncoding)
        EnableUnknownEncodingHandler(true);
    if (e & KNamespace)
        EnableNamespaceDeclHandler(true);
    else {
        if (e & KStartNamespace)
            EnableStartNamespaceDeclHandler(true);
        if (e & KEndNamespace)
            EnableEndNamespaceDeclHandler(true);
    }
    if (e & KXmlDecl)
        EnableXmlDeclHandler(true);
    if (e & KDoctype)
        EnableDoctypeDeclHandler(true);
    else {
        if (e & KStartDoctype)
            EnableStartDoctypeDeclHandler(true);
        if (e & KEndDoctype)
            EnableEndDoctypeDeclHandler(true);
    }
    XML_SetUserData(m_p, m_listener);
    m_listener->OnReset();
}

bool ExpatParser::Parse(const char* data, int32 length, bool final)
{
    if (length < 0)
        length = data ? int32(std::strlen(data)) : 0;
    XML_Status st = XML_Parse(m_p, data, length, final ? 1 : 0);
    if (final)
        m_listener->OnParseEnd();
    return st == XML_STATUS_OK && m_message.GetLength() == 0;
}

bool ExpatParser::ParseBuffer(int32 length, bool final)
{
    CheckParser("zp::ExpatParser::ParseBuffer");
    XML_Status st = XML_ParseBuffer(m_p, length, final ? 1 : 0);
    if (final)
        m_listener->OnParseEnd();
    return st == XML_STATUS_OK;
}

void* ExpatParser::GetBuffer(int32 length)
{
    CheckParser("zp::ExpatParser::GetBuffer");
    return XML_GetBuffer(m_p, length);
}

bool ExpatParser::Parse(Stream& input)
{
    ScratchBuffer buffer(kChunkSize);
    if (!buffer.Get())
        return false;
    char* data = reinterpret_cast<char*>(buffer.Get());
    bool parsed = false;
    for (;;) {
        uint64 n = input.Read(data, kChunkSize);
        // A stream answering more than it was asked for is broken.
        if (n > uint64(kChunkSize))
            return false;
        if (n == 0) {
            if (!parsed)
                return true;
            // The input was a whole multiple of the piece size: complete it with an empty piece.
            return Parse(data, 0, true);
        }
        parsed = true;
        bool final = n < uint64(kChunkSize);
        if (!Parse(data, int32(n), final))
            return false;
        if (final)
            return true;
    }
}

void ExpatParser::Abort(bool abort, const char* message)
{
    if (!abort) {
        m_message.Truncate(0);
        return;
    }
    m_message.Set(message ? message : "Callback abort");
    if (m_p)
        XML_StopParser(m_p, XML_FALSE);
}

int32 ExpatParser::AbortParse()
{
    CheckParser("zp::ExpatParser::AbortParse");
    return XML_StopParser(m_p, XML_FALSE);
}

const char* ExpatParser::GetErrorString() const
{
    if (m_message.GetLength())
        return m_message.GetPtr();
    const char* text = XML_ErrorString(XML_GetErrorCode(m_p));
    return text ? text : "";
}

bool ExpatParser::CheckParser(const char* function) const
{
    return ZP_ASSERT(m_p != NULL, function), m_p != nullptr;
}

int64 ExpatParser::GetCurrentByteIndex() const
{
    CheckParser("zp::ExpatParser::GetCurrentByteIndex");
    return XML_GetCurrentByteIndex(m_p);
}

int64 ExpatParser::GetCurrentLineNumber() const
{
    CheckParser("zp::ExpatParser::GetCurrentLineNumber");
    return int64(XML_GetCurrentLineNumber(m_p));
}

int64 ExpatParser::GetCurrentColumnNumber() const
{
    CheckParser("zp::ExpatParser::GetCurrentColumnNumber");
    return int64(XML_GetCurrentColumnNumber(m_p));
}

int32 ExpatParser::GetCurrentByteCount() const
{
    CheckParser("zp::ExpatParser::GetCurrentByteCount");
    return XML_GetCurrentByteCount(m_p);
}

const char* ExpatParser::GetInputContext(int32* offset, int32* size) const
{
    CheckParser("zp::ExpatParser::GetInputContext");
    int o = 0;
    int s = 0;
    const char* context = m_p ? XML_GetInputContext(m_p, &o, &s) : nullptr;
    if (offset)
        *offset = o;
    if (size)
        *size = s;
    return context;
}

const char* ExpatParser::GetCurrentContext(uint32& size) const
{
    size = 0;
    int o = 0;
    int s = 0;
    const char* context = m_p ? XML_GetInputContext(m_p, &o, &s) : nullptr;
    if (!context || o < 0 || s < o)
        return nullptr;
    size = uint32(s - o);
    return context + o;
}

const char* ExpatParser::GetExpatVersion()
{
    return XML_ExpatVersion();
}

#define ZP_XML_SWITCH(Name, bit, setter, handler)                                                  \
    void ExpatParser::Name(bool on)                                                                \
    {                                                                                              \
        CheckParser("zp::ExpatParser::" #Name);                                                    \
        if (m_p)                                                                                   \
            setter(m_p, on ? handler : nullptr);                                                   \
        Record(bit, on);                                                                           \
    }

ZP_XML_SWITCH(EnableStartElementHandler, KStartElement, XML_SetStartElementHandler, StartElement)
ZP_XML_SWITCH(EnableEndElementHandler, KEndElement, XML_SetEndElementHandler, EndElement)
ZP_XML_SWITCH(EnableCharacterDataHandler, KCharacterData, XML_SetCharacterDataHandler,
              CharacterData)
ZP_XML_SWITCH(EnableProcessingInstructionHandler, KProcessingInstruction,
              XML_SetProcessingInstructionHandler, ProcessingInstruction)
ZP_XML_SWITCH(EnableCommentHandler, KComment, XML_SetCommentHandler, Comment)
ZP_XML_SWITCH(EnableStartCdataSectionHandler, KStartCdata, XML_SetStartCdataSectionHandler,
              StartCdata)
ZP_XML_SWITCH(EnableEndCdataSectionHandler, KEndCdata, XML_SetEndCdataSectionHandler, EndCdata)
ZP_XML_SWITCH(EnableStartNamespaceDeclHandler, KStartNamespace, XML_SetStartNamespaceDeclHandler,
              StartNamespace)
ZP_XML_SWITCH(EnableEndNamespaceDeclHandler, KEndNamespace, XML_SetEndNamespaceDeclHandler,
              EndNamespace)
ZP_XML_SWITCH(EnableXmlDeclHandler, KXmlDecl, XML_SetXmlDeclHandler, XmlDecl)
ZP_XML_SWITCH(EnableStartDoctypeDeclHandler, KStartDoctype, XML_SetStartDoctypeDeclHandler,
              StartDoctype)
ZP_XML_SWITCH(EnableEndDoctypeDeclHandler, KEndDoctype, XML_SetEndDoctypeDeclHandler, EndDoctype)
#undef ZP_XML_SWITCH

void ExpatParser::EnableElementHandler(bool on)
{
    EnableStartElementHandler(on);
    EnableEndElementHandler(on);
}

void ExpatParser::EnableCdataSectionHandler(bool on)
{
    EnableStartCdataSectionHandler(on);
    EnableEndCdataSectionHandler(on);
    Record(KCdata, on);
}

void ExpatParser::EnableNamespaceDeclHandler(bool on)
{
    EnableStartNamespaceDeclHandler(on);
    EnableEndNamespaceDeclHandler(on);
    Record(KNamespace, on);
}

void ExpatParser::EnableDoctypeDeclHandler(bool on)
{
    EnableStartDoctypeDeclHandler(on);
    EnableEndDoctypeDeclHandler(on);
    Record(KDoctype, on);
}

void ExpatParser::EnableDefaultHandler(bool on, bool expand)
{
    CheckParser("zp::ExpatParser::EnableDefaultHandler");
    if (m_p) {
        if (expand)
            XML_SetDefaultHandlerExpand(m_p, on ? Default : nullptr);
        else
            XML_SetDefaultHandler(m_p, on ? Default : nullptr);
    }
    Record(KDefault, on);
}

void ExpatParser::EnableUnknownEncodingHandler(bool on)
{
    CheckParser("zp::ExpatParser::EnableUnknownEncodingHandler");
    if (m_p)
        XML_SetUnknownEncodingHandler(m_p, on ? UnknownEncoding : nullptr, m_listener);
    Record(KUnknownEncoding, on);
}

} // namespace zp
