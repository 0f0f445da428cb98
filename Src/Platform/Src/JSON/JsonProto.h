#pragma once

// The three parts of a JSON to protobuf-wire conversion: the schema reader (JsonSchema), the
// generator of the wire data (ProtobuffGenerator) and the listener that routes the parse events
// to the one or the other (JsonListener). Internal to the platform.

#include "Platform/Internet/StructEncoder.h"
#include "Platform/JSON/JsonToProtoBuff.h"
#include "Platform/JSON/YajlParser.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_map.h"

#include <cstring>

namespace zp {

// State shared by the parts of one conversion: the first failed check and the converter.
struct TConvertState
{
    int32 m_errorCode = 0;
    JsonToProtoBuff::Converter m_converter;

    bool Fail(int32 code)
    {
        if (m_errorCode == 0)
            m_errorCode = code;
        return false;
    }
};

struct TSchemaNode : public zpAlloc
{
    enum Kind : int32 { KScalar = 0, KStruct = 1, KArray = 2, KIgnored = 3 };
    enum Flags : uint32 {
        KCustom = 1,
        KSigned = 2,
        KUnsigned = 4,
        KFloat = 8,
        KDouble = 16,
        KString = 32,
        KBlob = 64,
        KTypeMask = 126,
    };
    struct Less
    {
        bool operator()(const StringA& a, const StringA& b) const
        {
            return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
        }
    };
    using Members = map<StringA, TSchemaNode*, Less>;

    TSchemaNode() = default;
    ~TSchemaNode();
    TSchemaNode(const TSchemaNode&) = delete;
    TSchemaNode& operator=(const TSchemaNode&) = delete;

    StringA m_name;
    int32 m_kind = KScalar;
    Members* m_members = nullptr; // structs and the root only
    int32 m_field = 0;
    TSchemaNode* m_parent = nullptr;
    uint32 m_flags = 0;
};

class JsonSchema : public YajlParser::IYajlListener
{
public:
    explicit JsonSchema(TConvertState* state);
    ~JsonSchema() override = default;

    bool OnNull() override { return m_state->Fail(__LINE__); }
    bool OnBoolean(bool) override { return m_state->Fail(__LINE__); }
    bool OnInteger(int64 value) override;
    bool OnDouble(double) override { return m_state->Fail(__LINE__); }
    bool OnString(const char* text, size_t length) override;
    bool OnStartMap() override;
    bool OnMapKey(const char* text, size_t length) override;
    // False when the root's member list is complete (the listener's signal).
    bool OnEndMap() override;
    bool OnStartArray() override { return m_state->Fail(__LINE__); }
    bool OnEndArray() override { return m_state->Fail(__LINE__); }

    // The schema's rules for field numbers; records nothing itself.
    bool Validate() const;
    TSchemaNode& GetRoot() { return m_root; }
    int32 GetMaxDepth() const { return m_maxDepth; }

private:
    enum State : int32 {
        KBefore = 1,
        KTop = 2,
        KMemberList = 3,
        KDefinition = 4,
        KFieldDue = 5,
        KTypeDue = 6,
        KNestedDue = 7,
        KCommentDue = 8,
    };

    void Push(int32 state);
    void Pop();
    bool ApplyType(const char* text, size_t length);
    static bool ValidateNode(const TSchemaNode& node);

    TSchemaNode m_root;
    int32 m_maxDepth = 0;
    TSchemaNode* m_struct = nullptr;
    TSchemaNode* m_node = nullptr;
    deque<int32> m_stack;
    int32 m_current = KBefore;
    int32 m_depth = 0;
    TConvertState* m_state;
};

class ProtobuffGenerator : public YajlParser::IYajlListener, public JsonToProtoBuff::IValueConverter
{
public:
    ProtobuffGenerator(JsonSchema* schema, BinMem* output, TConvertState* state, bool twoDocuments);
    ~ProtobuffGenerator() override;

    bool OnNull() override { return true; }
    bool OnBoolean(bool value) override { return OnInteger(value ? 1 : 0); }
    bool OnInteger(int64 value) override;
    bool OnDouble(double value) override;
    bool OnString(const char* text, size_t length) override;
    bool OnStartMap() override;
    bool OnMapKey(const char* text, size_t length) override;
    bool OnEndMap() override;
    bool OnStartArray() override;
    bool OnEndArray() override;

    bool WriteBlob(const BinMem& data) override;
    bool WriteString(const char* text) override;
    bool WriteDouble(double value) override;
    bool WriteInteger(int64 value) override;
    StringA& GetPath(StringA& path) override;

    // The root message's frame: 0x03 and 0x04 are written once each, however the schema's
    // top-level members and the documents are arranged.
    bool OpenRoot();
    bool CloseRoot();

private:
    bool WriteInt(int64 value);
    bool WriteReal(double value);
    bool WriteText(const char* text, size_t length);
    void ClearArrays();

    JsonSchema* m_schema;
    TSchemaNode* m_struct;
    TSchemaNode* m_node = nullptr;
    StringA m_key;
    TSchemaNode m_comment;
    vector<StructEncoder> m_pool;
    int32 m_depth = 0;
    vector<StructEncoder*> m_stack;
    StructEncoder* m_encoder;
    StructEncoder m_rootEncoder;
    vector<int64> m_signed;
    vector<uint64> m_unsigned;
    vector<double> m_doubles;
    vector<float> m_floats;
    vector<StringA> m_texts;
    StringA m_scratch;
    TConvertState* m_state;
    bool m_twoDocuments;
    bool m_converting = false; // the converter function runs: no second call of it
    bool m_rootOpen = false;
    bool m_rootClosed = false;
};

class JsonListener : public YajlParser::IYajlListener
{
public:
    JsonListener(JsonSchema* schema, ProtobuffGenerator* generator, TConvertState* state,
                 bool twoDocuments)
        : m_schema(schema), m_generator(generator), m_current(schema), m_state(state),
          m_twoDocuments(twoDocuments)
    {
    }

    bool OnNull() override { return Route(m_current->OnNull()); }
    bool OnBoolean(bool v) override { return Route(m_current->OnBoolean(v)); }
    bool OnInteger(int64 v) override { return Route(m_current->OnInteger(v)); }
    bool OnDouble(double v) override { return Route(m_current->OnDouble(v)); }
    bool OnString(const char* s, size_t n) override { return Route(m_current->OnString(s, n)); }
    bool OnStartMap() override { return Route(m_current->OnStartMap()); }
    bool OnMapKey(const char* s, size_t n) override { return Route(m_current->OnMapKey(s, n)); }
    bool OnEndMap() override;
    bool OnStartArray() override { return Route(m_current->OnStartArray()); }
    bool OnEndArray() override { return Route(m_current->OnEndArray()); }

private:
    bool Route(bool answer) const { return answer; }

    JsonSchema* m_schema;
    ProtobuffGenerator* m_generator;
    YajlParser::IYajlListener* m_current;
    TConvertState* m_state;
    bool m_twoDocuments;
};

// The source file's name without folders, for error locations.
const char* JsonSourceName(const char* path);

} // namespace zp
