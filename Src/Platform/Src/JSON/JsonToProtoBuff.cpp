#include "Platform/Strings/Printf.h"
#include "JSON/JsonNumbers.h"
#include "JSON/JsonProto.h"

namespace zp {

#define ZP_PB_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond))                                                                               \
            return m_state->Fail(__LINE__);                                                        \
    } while (0)

ProtobuffGenerator::ProtobuffGenerator(JsonSchema* schema, BinMem* output, TConvertState* state,
                                       bool twoDocuments)
    : m_schema(schema), m_struct(&schema->GetRoot()), m_encoder(&m_rootEncoder),
      m_rootEncoder(output), m_state(state), m_twoDocuments(twoDocuments)
{
    m_comment.m_kind = TSchemaNode::KIgnored;
}

ProtobuffGenerator::~ProtobuffGenerator()
{
    // The root message is closed here: its end comes after the data document's last event.
    TSchemaNode::Members* members = m_schema->GetRoot().m_members;
    if (members && !members->empty() && members->begin()->second->m_field != 0) {
        if (m_encoder == &m_rootEncoder)
            CloseRoot();
        else
            m_encoder->Finish();
    }
}

bool ProtobuffGenerator::OpenRoot()
{
    if (m_rootOpen)
        return true;
    m_rootOpen = true;
    return m_rootEncoder.Begin();
}

bool ProtobuffGenerator::CloseRoot()
{
    if (!m_rootOpen || m_rootClosed)
        return true;
    m_rootClosed = true;
    return m_rootEncoder.Finish();
}

bool ProtobuffGenerator::OnMapKey(const char* text, size_t length)
{
    if (m_pool.empty() && m_schema->GetMaxDepth() > 1) {
        for (int32 i = 1; i < m_schema->GetMaxDepth(); ++i)
            ZP_PB_CHECK(m_pool.push_back(StructEncoder()));
    }
    ZP_PB_CHECK(m_key.Set(text, uint32(length)) && m_key.GetLength() == length);
    TSchemaNode::Members* members = m_struct ? m_struct->m_members : nullptr;
    auto it = members ? members->find(m_key) : TSchemaNode::Members::iterator();
    if (members && it != members->end()) {
        m_node = it->second;
        return true;
    }
    ZP_PB_CHECK(std::strcmp(m_key.GetPtr(), "COMMENT") == 0);
    m_node = &m_comment;
    return true;
}

bool ProtobuffGenerator::OnStartMap()
{
    ZP_PB_CHECK(m_node && m_node->m_kind == TSchemaNode::KStruct);
    m_struct = m_node;
    if (m_struct->m_field) {
        ZP_PB_CHECK(m_depth < int32(m_pool.size()));
        StructEncoder* next = &m_pool[m_depth++];
        next->SetParent(m_encoder, uint32(m_struct->m_field));
        ZP_PB_CHECK(m_stack.push_back(m_encoder));
        m_encoder = next;
    }
    if (m_encoder->GetParent())
        m_encoder->Clear();
    else
        ZP_PB_CHECK(OpenRoot());
    return true;
}

bool ProtobuffGenerator::OnEndMap()
{
    TSchemaNode* node = m_struct;
    ZP_PB_CHECK(node != nullptr);
    m_node = node;
    m_struct = node->m_parent;
    if (node != &m_schema->GetRoot())
        ZP_PB_CHECK(m_encoder->GetParent() ? m_encoder->Finish() : CloseRoot());
    if (node->m_field) {
        ZP_PB_CHECK(!m_stack.empty());
        m_encoder = m_stack.back();
        m_stack.pop_back();
        --m_depth;
    }
    return true;
}

void ProtobuffGenerator::ClearArrays()
{
    m_signed.clear();
    m_unsigned.clear();
    m_doubles.clear();
    m_floats.clear();
    m_texts.clear();
}

bool ProtobuffGenerator::OnStartArray()
{
    ZP_PB_CHECK(m_node);
    if (m_node->m_kind == TSchemaNode::KStruct)
        return true; // each element object is one repeated nested message
    ZP_PB_CHECK(m_node->m_kind == TSchemaNode::KArray);
    ClearArrays();
    return true;
}

bool ProtobuffGenerator::OnEndArray()
{
    ZP_PB_CHECK(m_node);
    if (m_node->m_kind == TSchemaNode::KStruct)
        return true;
    ZP_PB_CHECK(m_node->m_kind == TSchemaNode::KArray);
    int32 used = !m_signed.empty() + !m_unsigned.empty() + !m_doubles.empty() + !m_floats.empty() +
                 !m_texts.empty();
    ZP_PB_CHECK(used <= 1);
    uint32 f = uint32(m_node->m_field);
    bool ok = m_encoder->WritePackedSigned(f, m_signed) &&
              m_encoder->WritePackedUnsigned(f, m_unsigned) &&
              m_encoder->WritePackedDoubles(f, m_doubles) &&
              m_encoder->WritePackedFloats(f, m_floats) && m_encoder->WritePackedTexts(f, m_texts);
    ClearArrays();
    ZP_PB_CHECK(ok);
    return true;
}

bool ProtobuffGenerator::OnInteger(int64 value)
{
    if (m_node && (m_node->m_flags & TSchemaNode::KCustom) && !m_converting &&
        !m_state->m_converter.empty()) {
        m_converting = true;
        int32 r = m_state->m_converter(m_key.GetPtr(), nullptr, &value, nullptr,
                                       static_cast<JsonToProtoBuff::IValueConverter*>(this));
        m_converting = false;
        ZP_PB_CHECK(r != JsonToProtoBuff::KConvertFailed);
        if (r == JsonToProtoBuff::KConvertHandled)
            return true;
    }
    return WriteInt(value);
}

bool ProtobuffGenerator::OnDouble(double value)
{
    if (m_node && (m_node->m_flags & TSchemaNode::KCustom) && !m_converting &&
        !m_state->m_converter.empty()) {
        m_converting = true;
        int32 r = m_state->m_converter(m_key.GetPtr(), nullptr, nullptr, &value,
                                       static_cast<JsonToProtoBuff::IValueConverter*>(this));
        m_converting = false;
        ZP_PB_CHECK(r != JsonToProtoBuff::KConvertFailed);
        if (r == JsonToProtoBuff::KConvertHandled)
            return true;
    }
    return WriteReal(value);
}

bool ProtobuffGenerator::OnString(const char* text, size_t length)
{
    if (m_node == &m_comment)
        return true;
    if (m_node && (m_node->m_flags & TSchemaNode::KCustom) && !m_converting &&
        !m_state->m_converter.empty()) {
        ZP_PB_CHECK(m_scratch.Set(text, uint32(length)));
        m_converting = true;
        int32 r = m_state->m_converter(m_key.GetPtr(), m_scratch.GetPtr(), nullptr, nullptr,
                                       static_cast<JsonToProtoBuff::IValueConverter*>(this));
        m_converting = false;
        ZP_PB_CHECK(r != JsonToProtoBuff::KConvertFailed);
        if (r == JsonToProtoBuff::KConvertHandled)
            return true;
    }
    return WriteText(text, length);
}

bool ProtobuffGenerator::WriteInt(int64 value)
{
    ZP_PB_CHECK(m_node &&
                (m_node->m_kind == TSchemaNode::KScalar || m_node->m_kind == TSchemaNode::KArray));
    const uint32 flags = m_node->m_flags;
    const uint32 f = uint32(m_node->m_field);
    char text[32];
    if (m_node->m_kind == TSchemaNode::KArray) {
        bool ok = true;
        if (flags & TSchemaNode::KSigned)
            ok = m_signed.push_back(value);
        else if (flags & TSchemaNode::KUnsigned)
            ok = m_unsigned.push_back(uint64(value));
        else if (flags & TSchemaNode::KFloat)
            ok = m_floats.push_back(float(value));
        else if (flags & TSchemaNode::KDouble)
            ok = m_doubles.push_back(double(value));
        else if (flags & TSchemaNode::KString) {
            // The whole 64-bit value, not only its low 32 bits.
            SnPrintfA(text, sizeof(text), "%I64d", value);
            ok = m_texts.push_back(StringA(text));
        } else
            ok = m_signed.push_back(value);
        ZP_PB_CHECK(ok);
        return true;
    }
    bool ok;
    if (flags & TSchemaNode::KUnsigned)
        ok = m_encoder->WriteUnsignedField(f, uint64(value));
    else if (flags & TSchemaNode::KFloat)
        ok = m_encoder->WriteFloatField(f, float(value));
    else if (flags & TSchemaNode::KDouble)
        ok = m_encoder->WriteDoubleField(f, double(value));
    else if (flags & TSchemaNode::KString) {
        int32 n = SnPrintfA(text, sizeof(text), "%I64d", value);
        ok = m_encoder->WriteTextField(f, text, uint64(n));
    } else
        ok = m_encoder->WriteSignedField(f, value);
    ZP_PB_CHECK(ok);
    return true;
}

bool ProtobuffGenerator::WriteReal(double value)
{
    ZP_PB_CHECK(m_node &&
                (m_node->m_kind == TSchemaNode::KScalar || m_node->m_kind == TSchemaNode::KArray));
    const uint32 flags = m_node->m_flags;
    const uint32 f = uint32(m_node->m_field);
    char text[400];
    if (m_node->m_kind == TSchemaNode::KArray) {
        bool ok = true;
        if (flags & TSchemaNode::KSigned)
            ok = m_signed.push_back(JsonDoubleToInt<int64>(value));
        else if (flags & TSchemaNode::KUnsigned)
            ok = m_unsigned.push_back(JsonDoubleToUInt64(value));
        else if (flags & TSchemaNode::KFloat)
            ok = m_floats.push_back(float(value));
        else if (flags & TSchemaNode::KString) {
            SnPrintfA(text, sizeof(text), "%.5f", value);
            ok = m_texts.push_back(StringA(text));
        } else
            ok = m_doubles.push_back(value);
        ZP_PB_CHECK(ok);
        return true;
    }
    bool ok;
    if (flags & TSchemaNode::KSigned)
        ok = m_encoder->WriteSignedField(f, JsonDoubleToInt<int64>(value));
    else if (flags & TSchemaNode::KUnsigned)
        ok = m_encoder->WriteUnsignedField(f, JsonDoubleToUInt64(value));
    else if (flags & TSchemaNode::KFloat)
        ok = m_encoder->WriteFloatField(f, float(value));
    else if (flags & TSchemaNode::KString) {
        int32 n = SnPrintfA(text, sizeof(text), "%.5f", value);
        ok = m_encoder->WriteTextField(f, text, uint64(n < int32(sizeof(text)) ? n : 0));
    } else
        ok = m_encoder->WriteDoubleField(f, value);
    ZP_PB_CHECK(ok);
    return true;
}

bool ProtobuffGenerator::WriteText(const char* text, size_t length)
{
    ZP_PB_CHECK(m_node &&
                (m_node->m_kind == TSchemaNode::KScalar || m_node->m_kind == TSchemaNode::KArray));
    const uint32 flags = m_node->m_flags;
    const uint32 f = uint32(m_node->m_field);
    const uint32 numeric =
        TSchemaNode::KSigned | TSchemaNode::KUnsigned | TSchemaNode::KFloat | TSchemaNode::KDouble;
    if (flags & numeric)
        ZP_PB_CHECK(m_scratch.Set(text, uint32(length)));
    if (m_node->m_kind == TSchemaNode::KArray) {
        bool ok = true;
        if (flags & TSchemaNode::KSigned)
            ok = m_signed.push_back(m_scratch.ToInt64());
        else if (flags & TSchemaNode::KUnsigned)
            ok = m_unsigned.push_back(uint64(m_scratch.ToInt64()));
        else if (flags & TSchemaNode::KFloat)
            ok = m_floats.push_back(float(m_scratch.ToDouble()));
        else if (flags & TSchemaNode::KDouble)
            ok = m_doubles.push_back(m_scratch.ToDouble());
        else
            ok = m_texts.push_back(StringA(text, uint32(length)));
        ZP_PB_CHECK(ok);
        return true;
    }
    bool ok;
    if (flags & TSchemaNode::KSigned)
        ok = m_encoder->WriteSignedField(f, m_scratch.ToInt64());
    else if (flags & TSchemaNode::KUnsigned)
        ok = m_encoder->WriteUnsignedField(f, uint64(m_scratch.ToInt64()));
    else if (flags & TSchemaNode::KFloat)
        ok = m_encoder->WriteFloatField(f, float(m_scratch.ToDouble()));
    else if (flags & TSchemaNode::KDouble)
        ok = m_encoder->WriteDoubleField(f, m_scratch.ToDouble());
    else
        ok = m_encoder->WriteTextField(f, text, length);
    ZP_PB_CHECK(ok);
    return true;
}

bool ProtobuffGenerator::WriteBlob(const BinMem& data)
{
    ZP_PB_CHECK(m_node && m_node->m_kind == TSchemaNode::KScalar);
    ZP_PB_CHECK(m_encoder->WriteBlobField(uint32(m_node->m_field), data));
    return true;
}

bool ProtobuffGenerator::WriteString(const char* text)
{
    return WriteText(text ? text : "", text ? std::strlen(text) : 0);
}

bool ProtobuffGenerator::WriteDouble(double value)
{
    return WriteReal(value);
}

bool ProtobuffGenerator::WriteInteger(int64 value)
{
    return WriteInt(value);
}

StringA& ProtobuffGenerator::GetPath(StringA& path)
{
    path.Truncate(0);
    // Nodes from the current member up to the root, written root first.
    const TSchemaNode* chain[64];
    int32 n = 0;
    for (const TSchemaNode* p = m_node; p && n < 64; p = p->m_parent)
        chain[n++] = p;
    while (n > 0) {
        path += "\\";
        path += chain[--n]->m_name.GetPtr();
    }
    return path;
}

bool JsonListener::OnEndMap()
{
    if (m_current == m_generator) {
        if (m_generator->OnEndMap())
            return true;
        return m_state->Fail(__LINE__);
    }
    if (m_schema->OnEndMap())
        return true;
    if (m_state->m_errorCode)
        return false;
    // The schema reader's signal: the root's member list is complete.
    if (!m_schema->Validate())
        return m_state->Fail(__LINE__);
    if (!m_twoDocuments) {
        // The data members follow in the already open top-level object.
        TSchemaNode::Members* members = m_schema->GetRoot().m_members;
        if (members->begin()->second->m_field != 0 && !m_generator->OpenRoot())
            return m_state->Fail(__LINE__);
    }
    m_current = m_generator;
    return true;
}

namespace {

bool Run(Stream* schema, Stream& input, BinMem* output, StringA* error,
         const JsonToProtoBuff::Converter& converter)
{
    if (!output)
        return false;
    TConvertState state;
    state.m_converter = converter;
    bool ok = false;
    {
        JsonSchema reader(&state);
        ProtobuffGenerator generator(&reader, output, &state, schema != nullptr);
        JsonListener listener(&reader, &generator, &state, schema != nullptr);
        YajlParser parser(&listener);
        if (schema)
            ok = parser.ParseStream(*schema, error, false) &&
                 parser.ParseStream(input, error, false);
        else
            ok = parser.ParseStream(input, error, false);
        if (!ok && error && state.m_errorCode)
            error->AppendFormat("\n#Error location: %s:%u", JsonSourceName(__FILE__),
                                uint32(state.m_errorCode));
    }
    return ok;
}

} // namespace

bool JsonToProtoBuff::Convert(Stream& input, BinMem* output, StringA* error,
                              const Converter& converter)
{
    return Run(nullptr, input, output, error, converter);
}

bool JsonToProtoBuff::Convert(Stream& schema, Stream& input, BinMem* output, StringA* error,
                              const Converter& converter)
{
    return Run(&schema, input, output, error, converter);
}

} // namespace zp
