#pragma once

// JSON text to a tree of Variants: objects become maps, arrays arrays, null a null pointer,
// integers 64-bit integers (all digits kept), other numbers doubles, strings texts.
//
// JsonToVariantConverter::FromStream converts one whole document; JsonToVariant takes a document
// in chunks (as they arrive) and hands out the tree at the end. A failed conversion gives the
// integer 0 and an error text (the parser's text, then "\n#Error location: <file>:<code>" when a
// structural check failed: a duplicate key, a scalar as the whole document, a container that
// could not grow, a text the tree cannot hold or nesting past kMaxDepth; the last two also append
// "\n#Error reason: <why>"). One thread per object.

#include "Platform/JSON/YajlParser.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Variant.h"

namespace zp {

class JsonToVariantConverter : public YajlParser::IYajlListener, public zpAlloc
{
public:
    JsonToVariantConverter() = default;

    // Containers open at once. A document nested deeper is refused: code that walks a tree
    // recursively (copies, comparisons, the writer) must fit in a thread's stack, and no reply
    // of a service nests more than a few dozen levels.
    static constexpr uint32 kMaxDepth = 10000;

    static Variant FromStream(Stream& input, StringA& error);

    bool OnNull() override;
    bool OnBoolean(bool value) override;
    bool OnInteger(int64 value) override;
    bool OnDouble(double value) override;
    bool OnString(const char* text, size_t length) override;
    bool OnStartMap() override;
    bool OnMapKey(const char* text, size_t length) override;
    bool OnEndMap() override { return EndContainer(KInMap); }
    bool OnStartArray() override;
    bool OnEndArray() override { return EndContainer(KInArray); }

    int32 GetErrorCode() const { return m_errorCode; }
    Variant& GetRoot() { return m_root; }
    // Appends "\n#Error location: <file>:<code>" with this converter's code (and the reason,
    // when the failed check gave one).
    void AppendErrorLocation(StringA& error) const;

private:
    enum State : int32 { KValueDue = 1, KInArray = 2, KInMap = 3 };

    bool Fail(int32 code, const char* reason = nullptr);
    // A text the tree can hold: the core's strings end at a NUL, so a text holding U+0000 would
    // be cut (and two keys that differ after it would collide). Sets the reason otherwise.
    bool Holdable(const char* text, size_t length);
    // A new empty value of the kind in the current map (under the pending key) or array; null
    // when it cannot be placed (the error code is set).
    Variant* NewValue(int32 kind);
    bool StartContainer(int32 kind);
    bool EndContainer(int32 state);

    int32 m_errorCode = 0;
    const char* m_reason = nullptr;
    Variant m_root{Variant::KInteger};
    deque<Variant*> m_stack;
    StringA m_key;
    int32 m_state = KValueDue;
};

class JsonToVariant
{
public:
    JsonToVariant() = default;
    ~JsonToVariant();
    JsonToVariant(const JsonToVariant&) = delete;
    JsonToVariant& operator=(const JsonToVariant&) = delete;

    // One chunk of the document.
    bool Parse(const char* text, size_t length, StringA* error);
    // Completes the document: the tree, or the integer 0 on failure. After success the next
    // Parse starts a new document.
    Variant GetResult(StringA* error);

private:
    void Release();

    JsonToVariantConverter* m_converter = nullptr;
    YajlParser* m_parser = nullptr;
};

} // namespace zp
