#include "Platform/JSON/JsonToVariant.h"

#include <cstring>

namespace zp {

namespace {

// The source file's name without its folders, for error locations.
const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

// Each failed check records the line it sits on as the error code (the first one wins).
#define ZP_JV_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond))                                                                               \
            return Fail(__LINE__);                                                                 \
    } while (0)

bool JsonToVariantConverter::Fail(int32 code, const char* reason)
{
    if (m_errorCode == 0) {
        m_errorCode = code;
        if (reason)
            m_reason = reason;
    }
    return false;
}

void JsonToVariantConverter::AppendErrorLocation(StringA& error) const
{
    error.AppendFormat("\n#Error location: %s:%u", BaseName(__FILE__), uint32(m_errorCode));
    if (m_reason)
        error.AppendFormat("\n#Error reason: %s", m_reason);
}

bool JsonToVariantConverter::Holdable(const char* text, size_t length)
{
    if (length < 0xFFFFFFFFu && !std::memchr(text, 0, length))
        return true;
    if (m_reason == nullptr && m_errorCode == 0)
        m_reason = length < 0xFFFFFFFFu ? "a text holds U+0000" : "a text is 4 GiB or longer";
    return false;
}

namespace {

// The core vector grows by at most 1000 elements at a time, which makes long arrays quadratic to
// build (each growth moves every element); a document's arrays start with room for 2 elements
// (coordinate pairs are the most common arrays, and a Variant is large) and double instead.
bool Grow(Variant::Array& array)
{
    uint64 capacity = array.capacity();
    return array.size() < capacity || array.reserve(capacity ? capacity * 2 : 2);
}

} // namespace

// The same check in the functions that answer the new value (null on failure).
#define ZP_JV_CHECK_PTR(cond)                                                                      \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            Fail(__LINE__);                                                                        \
            return nullptr;                                                                        \
        }                                                                                          \
    } while (0)

Variant* JsonToVariantConverter::NewValue(int32 kind)
{
    if (m_state == KValueDue) {
        ZP_JV_CHECK_PTR(!m_stack.empty());
        Variant::Map* map = m_stack.back()->GetMap();
        ZP_JV_CHECK_PTR(map != nullptr);
        // Built in its node; the key moves there and the next key starts from an empty string.
        auto r = map->try_emplace(std::move(m_key), kind);
        ZP_JV_CHECK_PTR(!r.first.is_null() && r.second);
        m_state = KInMap;
        return &r.first->second;
    }
    ZP_JV_CHECK_PTR(m_state == KInArray);
    Variant::Array* array = m_stack.empty() ? nullptr : m_stack.back()->GetArray();
    ZP_JV_CHECK_PTR(array != nullptr);
    // A value that cannot be kept fails the conversion rather than giving a shorter array.
    ZP_JV_CHECK_PTR(Grow(*array) && array->emplace_back(kind));
    return &array->back();
}

bool JsonToVariantConverter::OnNull()
{
    Variant* v = NewValue(Variant::KPointer);
    if (!v)
        return false;
    *v->GetPointer() = nullptr;
    return true;
}

bool JsonToVariantConverter::OnBoolean(bool value)
{
    Variant* v = NewValue(Variant::KBoolean);
    if (!v)
        return false;
    *v->GetBoolean() = value ? 1 : 0;
    return true;
}

bool JsonToVariantConverter::OnInteger(int64 value)
{
    Variant* v = NewValue(Variant::KInteger);
    if (!v)
        return false;
    *v->GetInteger() = value;
    return true;
}

bool JsonToVariantConverter::OnDouble(double value)
{
    Variant* v = NewValue(Variant::KDouble);
    if (!v)
        return false;
    *v->GetDouble() = value;
    return true;
}

bool JsonToVariantConverter::OnString(const char* text, size_t length)
{
    ZP_JV_CHECK(Holdable(text, length));
    Variant* v = NewValue(Variant::KText);
    if (!v)
        return false;
    if (length && !v->GetText()->Set(text, uint32(length)))
        return Fail(__LINE__);
    return true;
}

static_assert(JsonToVariantConverter::kMaxDepth == 10000, "the reason text names the limit");

bool JsonToVariantConverter::StartContainer(int32 kind)
{
    if (m_stack.size() >= kMaxDepth)
        return Fail(__LINE__, "nesting deeper than 10000 levels");
    Variant* added = nullptr;
    if (m_state == KValueDue && m_stack.empty()) {
        m_root = Variant(kind);
        added = &m_root;
    } else {
        added = NewValue(kind);
        if (!added)
            return false;
    }
    // The stack points into the tree: only the innermost container ever grows, and an array
    // grows only while none of its elements is on the stack, so the pointers stay valid.
    ZP_JV_CHECK(m_stack.push_back(added));
    m_state = kind == Variant::KMap ? KInMap : KInArray;
    return true;
}

bool JsonToVariantConverter::OnStartMap()
{
    return StartContainer(Variant::KMap);
}

bool JsonToVariantConverter::OnStartArray()
{
    return StartContainer(Variant::KArray);
}

bool JsonToVariantConverter::OnMapKey(const char* text, size_t length)
{
    ZP_JV_CHECK(m_state == KInMap);
    ZP_JV_CHECK(Holdable(text, length));
    // Normally empty already (the last key moved into its map); Set sizes the block to the key.
    m_key.Truncate(0);
    if (length && !m_key.Set(text, uint32(length)))
        return Fail(__LINE__);
    m_state = KValueDue;
    return true;
}

bool JsonToVariantConverter::EndContainer(int32 state)
{
    ZP_JV_CHECK(m_state == state && !m_stack.empty());
    m_stack.pop_back();
    if (m_stack.empty())
        m_state = KInMap; // the document is complete; nothing more may come
    else
        m_state = m_stack.back()->GetMap() ? KInMap : KInArray;
    return true;
}

Variant JsonToVariantConverter::FromStream(Stream& input, StringA& error)
{
    error.Truncate(0);
    JsonToVariantConverter* converter = new JsonToVariantConverter();
    if (!converter) {
        error.Set("Init error");
        return Variant(Variant::KInteger);
    }
    Variant result(Variant::KInteger);
    {
        YajlParser parser(converter);
        if (parser.ParseStream(input, &error, false)) {
            result = std::move(converter->m_root);
        } else {
            if (error.GetLength() == 0)
                error.Set("Init error");
            if (converter->m_errorCode)
                converter->AppendErrorLocation(error);
        }
    }
    delete converter;
    return result;
}

JsonToVariant::~JsonToVariant()
{
    Release();
}

void JsonToVariant::Release()
{
    delete m_parser;
    m_parser = nullptr;
    delete m_converter;
    m_converter = nullptr;
}

bool JsonToVariant::Parse(const char* text, size_t length, StringA* error)
{
    if (!m_converter && !(m_converter = new JsonToVariantConverter())) {
        if (error)
            error->Set("Init error");
        return false;
    }
    if (!m_parser) {
        m_parser = new YajlParser(m_converter);
        if (!m_parser) {
            if (error)
                error->Set("Init error");
            return false;
        }
    }
    if (m_parser->Parse(text, length, false, error, false))
        return true;
    if (error)
        m_converter->AppendErrorLocation(*error);
    return false;
}

Variant JsonToVariant::GetResult(StringA* error)
{
    if (!m_converter || !m_parser) {
        if (error)
            error->Set("Not initialized");
        return Variant(Variant::KInteger);
    }
    if (!m_parser->Parse(nullptr, 0, true, error, false))
        return Variant(Variant::KInteger);
    Variant result(std::move(m_converter->GetRoot()));
    Release();
    return result;
}

} // namespace zp
