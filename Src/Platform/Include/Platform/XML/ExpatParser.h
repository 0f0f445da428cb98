#pragma once

// ExpatParser: one expat parser whose callbacks become calls on a listener (IXMLListener). Each
// kind of callback is switched on or off on its own and the parser remembers which kinds are on
// (Reset switches them on again). Documents come from a buffer or a Stream (pieces of 131,072
// bytes); a listener may stop the parse with a message (Abort), which GetErrorString then prefers
// over expat's own text. Memory goes through the core memory manager. One thread at a time.
//
// XMLParser reads a document into the caller's variables along a registered tree of element
// names (no document tree is built). StripTags removes markup from a text.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Types.h"

#include <cstring>
#include <type_traits>

struct XML_ParserStruct;

namespace zp {

class Stream;

class ExpatParser
{
public:
    // The attributes of a start tag: expat's array of name and value C strings (a null name ends
    // it), with a cursor.
    class TAttrsList
    {
    public:
        explicit TAttrsList(const char** attributes) : m_begin(attributes), m_cursor(attributes) {}
        void Reset() const { m_cursor = m_begin; }
        // Moves to the following pair; whether that one exists.
        bool Next() const;
        const char* GetName() const { return m_cursor && m_cursor[0] ? m_cursor[0] : nullptr; }
        const char* GetValue() const { return m_cursor && m_cursor[0] ? m_cursor[1] : nullptr; }
        // The value of the first attribute of that name (ASCII case folded with noCase); the
        // cursor stays on it (or at the end).
        const char* Find(const char* name, bool noCase) const;
        bool IsValue(const char* name, const char* value, bool noCase) const;

    private:
        const char** m_begin;
        mutable const char** m_cursor;
    };

    class IXMLListener
    {
    public:
        virtual ~IXMLListener() = default;
        virtual void OnCreate() {}
        virtual void OnReset() {}
        virtual void OnParseEnd() {}
        virtual void OnStartElement(const char* name, const TAttrsList& attributes) {}
        virtual void OnEndElement(const char* name) {}
        // Not terminated; the text of one element may come in several calls.
        virtual void OnCharacterData(const char* text, int32 length) {}
        virtual void OnProcessingInstruction(const char* target, const char* data) {}
        virtual void OnComment(const char* text) {}
        virtual void OnStartCdataSection() {}
        virtual void OnEndCdataSection() {}
        virtual void OnDefault(const char* text, int32 length) {}
        virtual bool OnQuery() { return false; }
        // True reads the document byte for byte as code points 0 to 255.
        virtual bool OnUnknownEncoding(const char* name) { return false; }
        virtual void OnStartNamespaceDecl(const char* prefix, const char* uri) {}
        virtual void OnEndNamespaceDecl(const char* prefix) {}
        // standalone: true whenever expat's value is not 0 (-1 when there is no declaration).
        virtual void OnXmlDecl(const char* version, const char* encoding, bool standalone) {}
        virtual void OnStartDoctypeDecl(const char* name, const char* systemId,
                                        const char* publicId, bool hasInternalSubset)
        {
        }
        virtual void OnEndDoctypeDecl() {}
    };

    // Bits of the enabled set.
    enum : uint32 {
        KStartElement = 1u << 0,
        KEndElement = 1u << 1,
        KCharacterData = 1u << 2,
        KProcessingInstruction = 1u << 3,
        KComment = 1u << 4,
        KStartCdata = 1u << 5,
        KEndCdata = 1u << 6,
        KCdata = 1u << 7,
        KDefault = 1u << 8,
        KUnknownEncoding = 1u << 9,
        KStartNamespace = 1u << 10,
        KEndNamespace = 1u << 11,
        KNamespace = 1u << 12,
        KXmlDecl = 1u << 13,
        KStartDoctype = 1u << 14,
        KEndDoctype = 1u << 15,
        KDoctype = 1u << 16,
    };

    static constexpr int32 kChunkSize = 131072;

    explicit ExpatParser(IXMLListener* listener) : m_listener(listener) {}
    virtual ~ExpatParser();
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    // Empty texts count as none: no encoding (expat detects it), no namespace processing.
    bool Create(const char* encoding, const char* namespaceSeparator);
    void Destroy();
    bool IsCreated() const { return m_p != nullptr; }
    void Reset(const char* encoding);

    // A negative length measures data as a C string. True only when expat succeeded and no
    // message was left by Abort.
    bool Parse(const char* data, int32 length, bool final);
    bool ParseBuffer(int32 length, bool final);
    void* GetBuffer(int32 length);
    // The whole document from the stream's position.
    bool Parse(Stream& input);
    static int32 GetChunkSize() { return kChunkSize; }

    void Abort(bool abort, const char* message);
    int32 AbortParse();
    const char* GetErrorString() const;
    const StringA& GetMessage() const { return m_message; }
    StringA& GetMessage() { return m_message; }

    int64 GetCurrentByteIndex() const;
    int64 GetCurrentLineNumber() const;
    int64 GetCurrentColumnNumber() const;
    int32 GetCurrentByteCount() const;
    const char* GetInputContext(int32* offset, int32* size) const;
    // The input at the current event and the bytes from there to the end of expat's context.
    const char* GetCurrentContext(uint32& size) const;
    static const char* GetExpatVersion();

    uint32 GetEnabled() const { return m_enabled; }

    void EnableStartElementHandler(bool on);
    void EnableEndElementHandler(bool on);
    void EnableElementHandler(bool on);
    void EnableCharacterDataHandler(bool on);
    void EnableProcessingInstructionHandler(bool on);
    void EnableCommentHandler(bool on);
    void EnableStartCdataSectionHandler(bool on);
    void EnableEndCdataSectionHandler(bool on);
    void EnableCdataSectionHandler(bool on);
    // expand: internal entities are expanded and reported through their replacement text.
    void EnableDefaultHandler(bool on, bool expand);
    void EnableUnknownEncodingHandler(bool on);
    void EnableStartNamespaceDeclHandler(bool on);
    void EnableEndNamespaceDeclHandler(bool on);
    void EnableNamespaceDeclHandler(bool on);
    void EnableXmlDeclHandler(bool on);
    void EnableStartDoctypeDeclHandler(bool on);
    void EnableEndDoctypeDeclHandler(bool on);
    void EnableDoctypeDeclHandler(bool on);

protected:
    XML_ParserStruct* m_p = nullptr;

private:
    bool CheckParser(const char* function) const;
    void Record(uint32 bit, bool on) { m_enabled = on ? (m_enabled | bit) : (m_enabled & ~bit); }

    IXMLListener* m_listener;
    StringA m_message;
    uint32 m_enabled = 0;
};

// Removes markup (every shortest run from '<' to the next '>' on one line). With normalise,
// trailing and leading blanks go first, line feeds become commas and tabs are removed.
void StripTags(StringA& text, bool normalise);

class XMLParser : public ExpatParser, public ExpatParser::IXMLListener
{
public:
    using StartCallback = function<bool, void*, const ExpatParser::TAttrsList&>;
    using EndCallback = function<void>;
    using TextCallback = function<bool, const StringA&>;
    using DoneCallback = function<void>;

    // Names in byte order (unsigned), case-sensitive.
    struct TNameLess
    {
        bool operator()(const StringA& a, const StringA& b) const
        {
            return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
        }
    };

    struct TAttrBase : public zpAlloc
    {
        StringA m_name;
        virtual ~TAttrBase() = default;
        virtual bool SetValue(StringA& value) = 0;
        virtual bool IsEmpty() const = 0;
        virtual void ClearTarget() = 0;
    };

    struct TNodeBase : public zpAlloc
    {
        enum Kind : int32 { KStructural, KDouble, KString, KText };

        TNodeBase(const char* name, int32 kind) : m_name(name), m_kind(kind) {}
        virtual ~TNodeBase();
        TNodeBase(const TNodeBase&) = delete;
        TNodeBase& operator=(const TNodeBase&) = delete;
        virtual bool SetValue(StringA& text) = 0;
        virtual bool IsEmpty() const = 0;
        virtual void ClearTarget() {}
        virtual bool IsValueNode() const { return false; }

        StringA m_name;
        StartCallback m_start;
        EndCallback m_end;
        TNodeBase* m_parent = nullptr;
        map<StringA, TNodeBase*, TNameLess> m_children;
        map<StringA, TAttrBase*, TNameLess> m_attrs;
        int32 m_kind;
    };

    template <class T> struct TConverter;
    template <class C> struct TNodeVal;
    struct TNodeFunct;

    XMLParser();
    ~XMLParser() override;

    bool Create(const DoneCallback& done, const char* encoding, const char* namespaceSeparator);

    // No parent: the node becomes the root (a previous root goes with its subtree). Under a
    // parent, a name already registered for the same kind of node is updated and returned; for
    // another kind of node the registration is refused (null).
    TNodeBase* AddNode(TNodeBase* parent, const char* name, StartCallback start = StartCallback(),
                       EndCallback end = EndCallback());
    TNodeBase* AddNode(TNodeBase* parent, const char* name, double* target,
                       StartCallback start = StartCallback(), EndCallback end = EndCallback());
    TNodeBase* AddNode(TNodeBase* parent, const char* name, StringA* target,
                       StartCallback start = StartCallback(), EndCallback end = EndCallback());
    // A text-callback node: the callback must be passed as a TextCallback (so that a lambda
    // given as a start callback is never taken for it).
    template <class F, std::enable_if_t<std::is_same_v<F, TextCallback>, int> = 0>
    TNodeBase* AddNode(TNodeBase* parent, const char* name, const F& text,
                       StartCallback start = StartCallback(), EndCallback end = EndCallback())
    {
        return AddTextNode(parent, name, text, start, end);
    }
    TNodeBase* AddTextNode(TNodeBase* parent, const char* name, const TextCallback& text,
                           StartCallback start = StartCallback(), EndCallback end = EndCallback());
    TNodeBase* FindNode(TNodeBase* parent, const char* name);

    virtual void ParseAttributes(TNodeBase* node, const ExpatParser::TAttrsList& attributes);

    // --- IXMLListener ---
    void OnReset() override;
    void OnParseEnd() override;
    void OnStartElement(const char* name, const ExpatParser::TAttrsList& attributes) override;
    void OnEndElement(const char* name) override;
    void OnCharacterData(const char* text, int32 length) override;

private:
    TNodeBase* Register(TNodeBase* parent, const char* name, int32 kind, void* target,
                        const TextCallback* text, StartCallback& start, EndCallback& end);
    TNodeBase* MakeNode(const char* name, int32 kind, void* target, const TextCallback* text);
    TNodeBase* FindChild(TNodeBase* parent, const char* name);

    TNodeBase* m_root = nullptr;
    TNodeBase* m_current = nullptr;
    DoneCallback m_done;
    StringA m_searchKey; // reused for lookups, so that they allocate nothing once grown
    StringA m_text;
};

} // namespace zp
