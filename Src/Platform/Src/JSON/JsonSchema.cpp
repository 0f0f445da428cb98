#include "JSON/JsonProto.h"

namespace zp {

const char* JsonSourceName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

TSchemaNode::~TSchemaNode()
{
    if (!m_members)
        return;
    for (auto& m : *m_members)
        delete m.second;
    m_members->~Members();
    CoreFree(m_members);
}

namespace {

bool Is(const char* text, size_t length, const char* word)
{
    return std::strlen(word) == length && std::memcmp(text, word, length) == 0;
}

TSchemaNode::Members* NewMembers()
{
    void* p = CoreAlloc(sizeof(TSchemaNode::Members));
    return p ? new (p) TSchemaNode::Members() : nullptr;
}

} // namespace

JsonSchema::JsonSchema(TConvertState* state) : m_state(state)
{
    m_root.m_kind = TSchemaNode::KStruct;
}

void JsonSchema::Push(int32 state)
{
    m_stack.push_back(m_current);
    m_current = state;
}

void JsonSchema::Pop()
{
    if (m_stack.empty()) {
        m_current = 0;
        return;
    }
    m_current = m_stack.back();
    m_stack.pop_back();
}

bool JsonSchema::OnStartMap()
{
    switch (m_current) {
    case KBefore:
        Push(KTop);
        return true;
    case KTop:
    case KNestedDue:
        // A member list begins: its members belong to the current node.
        if (!m_node || m_node->m_kind != TSchemaNode::KStruct || m_node->m_members)
            return m_state->Fail(__LINE__);
        m_struct = m_node;
        if (!(m_struct->m_members = NewMembers()))
            return m_state->Fail(__LINE__);
        Push(KMemberList);
        if (++m_depth > m_maxDepth)
            m_maxDepth = m_depth;
        return true;
    case KDefinition:
        return true;
    case KMemberList:
        Push(KDefinition);
        return true;
    default:
        return m_state->Fail(__LINE__);
    }
}

bool JsonSchema::OnMapKey(const char* text, size_t length)
{
    if (Is(text, length, "COMMENT")) {
        Push(KCommentDue);
        return true;
    }
    switch (m_current) {
    case KTop:
        if (!Is(text, length, "p_schema") || m_node)
            return m_state->Fail(__LINE__);
        m_root.m_name.Set("p_schema");
        m_node = &m_root;
        return true;
    case KMemberList: {
        TSchemaNode* node = new TSchemaNode();
        if (!node || !node->m_name.Set(text, uint32(length)) ||
            node->m_name.GetLength() != length) {
            delete node;
            return m_state->Fail(__LINE__);
        }
        auto r = m_struct->m_members->insert(node->m_name, node);
        if (r.first.is_null() || !r.second) {
            delete node;
            return m_state->Fail(__LINE__);
        }
        node->m_parent = m_struct;
        m_node = node;
        Push(KDefinition);
        return true;
    }
    case KDefinition:
        if (Is(text, length, "p_id"))
            Push(KFieldDue);
        else if (Is(text, length, "p_type"))
            Push(KTypeDue);
        else if (Is(text, length, "p_struct") && m_node->m_kind == TSchemaNode::KStruct)
            Push(KNestedDue);
        else
            return m_state->Fail(__LINE__);
        return true;
    default:
        return m_state->Fail(__LINE__);
    }
}

bool JsonSchema::OnInteger(int64 value)
{
    if (m_current != KFieldDue || value <= 0 || value > 0x1FFFFFFF)
        return m_state->Fail(__LINE__);
    m_node->m_field = int32(value);
    Pop();
    return true;
}

bool JsonSchema::OnString(const char* text, size_t length)
{
    if (m_current == KCommentDue) {
        Pop();
        return true;
    }
    if (m_current != KTypeDue || !ApplyType(text, length))
        return m_state->Fail(__LINE__);
    Pop();
    return true;
}

bool JsonSchema::ApplyType(const char* text, size_t length)
{
    uint32 flags = 0;
    size_t i = 0;
    for (; i < length && i < 2; ++i) {
        uint32 type = 0;
        switch (text[i]) {
        case '>':
            if (flags & TSchemaNode::KCustom)
                return false;
            flags |= TSchemaNode::KCustom;
            continue;
        case 'I':
            type = TSchemaNode::KSigned;
            break;
        case 'U':
        case '+':
            type = TSchemaNode::KUnsigned;
            break;
        case 'F':
            type = TSchemaNode::KFloat;
            break;
        case 'D':
            type = TSchemaNode::KDouble;
            break;
        case 'S':
            type = TSchemaNode::KString;
            break;
        default:
            break;
        }
        if (!type)
            break;
        if (flags & TSchemaNode::KTypeMask)
            return false; // a second type prefix
        flags |= type;
    }
    struct Keyword
    {
        const char* word;
        int32 kind;
        uint32 type; // 0: the prefix decides
    };
    static const Keyword kKeywords[] = {
        {"default", TSchemaNode::KScalar, 0},
        {"struct", TSchemaNode::KStruct, 0},
        {"array", TSchemaNode::KArray, 0},
        {"int", TSchemaNode::KScalar, TSchemaNode::KSigned},
        {"uint", TSchemaNode::KScalar, TSchemaNode::KUnsigned},
        {"float", TSchemaNode::KScalar, TSchemaNode::KFloat},
        {"double", TSchemaNode::KScalar, TSchemaNode::KDouble},
        {"string", TSchemaNode::KScalar, TSchemaNode::KString},
        {"blob", TSchemaNode::KScalar, TSchemaNode::KBlob},
        {"array_int", TSchemaNode::KArray, TSchemaNode::KSigned},
        {"array_uint", TSchemaNode::KArray, TSchemaNode::KUnsigned},
        {"array_float", TSchemaNode::KArray, TSchemaNode::KFloat},
        {"array_double", TSchemaNode::KArray, TSchemaNode::KDouble},
        {"array_string", TSchemaNode::KArray, TSchemaNode::KString},
    };
    for (const Keyword& k : kKeywords) {
        if (!Is(text + i, length - i, k.word))
            continue;
        if (k.type && (flags & TSchemaNode::KTypeMask))
            return false;
        // A struct's member list may already exist ("p_struct" before "p_type" fails earlier);
        // a node typed twice keeps the last type.
        m_node->m_kind = k.kind;
        m_node->m_flags = flags | k.type;
        return true;
    }
    return false;
}

bool JsonSchema::OnEndMap()
{
    Pop();
    if (m_current == KTop)
        return false; // the root's member list is complete
    if (m_current == KNestedDue) {
        --m_depth;
        Pop();
        m_node = m_struct;
        m_struct = m_struct->m_parent;
    }
    return true;
}

bool JsonSchema::ValidateNode(const TSchemaNode& node)
{
    if (node.m_kind != TSchemaNode::KStruct)
        return node.m_members == nullptr;
    if (!node.m_members)
        return false;
    for (auto a = node.m_members->begin(); a != node.m_members->end(); ++a) {
        const TSchemaNode& m = *a->second;
        if (m.m_field == 0)
            return false;
        auto b = a;
        for (++b; b != node.m_members->end(); ++b)
            if (b->second->m_field == m.m_field)
                return false;
        if (!ValidateNode(m))
            return false;
    }
    return true;
}

bool JsonSchema::Validate() const
{
    if (!m_root.m_members || m_root.m_members->empty() ||
        std::strcmp(m_root.m_name.GetPtr(), "p_schema") != 0)
        return false;
    if (m_root.m_members->size() >= 2)
        return ValidateNode(m_root);
    return ValidateNode(*m_root.m_members->begin()->second);
}

} // namespace zp
