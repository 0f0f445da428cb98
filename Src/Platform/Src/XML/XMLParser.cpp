#include "Platform/XML/ExpatParser.h"

namespace zp {

// Converters of the text collected for a value node into its target.
template <> struct XMLParser::TConverter<void>
{
    static bool Set(void*, StringA&) { return false; }
};

template <> struct XMLParser::TConverter<double>
{
    static bool Set(double* target, StringA& text)
    {
        *target = text.ToDouble();
        return true;
    }
};

template <> struct XMLParser::TConverter<StringA>
{
    // The target takes the text by exchanging buffers: no copy.
    static bool Set(StringA* target, StringA& text)
    {
        StringA previous(std::move(*target));
        *target = std::move(text);
        text = std::move(previous);
        return true;
    }
};

template <class T> struct XMLParser::TNodeVal : public XMLParser::TNodeBase
{
    TNodeVal(const char* name, int32 kind, T* target) : TNodeBase(name, kind), m_target(target) {}
    bool SetValue(StringA& text) override
    {
        return m_target ? TConverter<T>::Set(m_target, text) : false;
    }
    bool IsEmpty() const override { return m_target == nullptr; }
    void ClearTarget() override { m_target = nullptr; }
    bool IsValueNode() const override { return true; }

    T* m_target;
};

struct XMLParser::TNodeFunct : public XMLParser::TNodeBase
{
    TNodeFunct(const char* name, const TextCallback& text) : TNodeBase(name, KText), m_text(text) {}
    bool SetValue(StringA& text) override { return m_text(static_cast<const StringA&>(text)); }
    bool IsEmpty() const override { return m_text.empty(); }

    TextCallback m_text;
};

XMLParser::TNodeBase::~TNodeBase()
{
    for (auto& child : m_children)
        delete child.second;
    for (auto& attr : m_attrs)
        delete attr.second;
}

XMLParser::XMLParser() : ExpatParser(this) {}

XMLParser::~XMLParser()
{
    delete m_root;
    m_root = nullptr;
    // The base parser goes after the registration tree; expat calls nothing more by then.
    Destroy();
}

bool XMLParser::Create(const DoneCallback& done, const char* encoding,
                       const char* namespaceSeparator)
{
    if (!ExpatParser::Create(encoding, namespaceSeparator)) {
        m_done.reset();
        return false;
    }
    EnableElementHandler(true);
    EnableCharacterDataHandler(true);
    m_done = done;
    m_current = nullptr;
    return true;
}

XMLParser::TNodeBase* XMLParser::MakeNode(const char* name, int32 kind, void* target,
                                          const TextCallback* text)
{
    switch (kind) {
    case TNodeBase::KDouble:
        return new TNodeVal<double>(name, kind, static_cast<double*>(target));
    case TNodeBase::KString:
        return new TNodeVal<StringA>(name, kind, static_cast<StringA*>(target));
    case TNodeBase::KText:
        return new TNodeFunct(name, *text);
    default:
        return new TNodeVal<void>(name, kind, nullptr);
    }
}

XMLParser::TNodeBase* XMLParser::Register(TNodeBase* parent, const char* name, int32 kind,
                                          void* target, const TextCallback* text,
                                          StartCallback& start, EndCallback& end)
{
    if (!name)
        return nullptr;
    if (!parent) {
        TNodeBase* node = MakeNode(name, kind, target, text);
        if (!node)
            return nullptr;
        node->m_start = start;
        node->m_end = end;
        if (m_root != node) {
            m_current = nullptr;
            delete m_root;
        }
        m_root = node;
        return node;
    }
    if (TNodeBase* existing = FindChild(parent, name)) {
        // Names are unique among one parent's children; a second registration of the same kind
        // updates the node, one of another kind is refused.
        if (existing->m_kind != kind)
            return nullptr;
        existing->m_start = start;
        existing->m_end = end;
        switch (kind) {
        case TNodeBase::KDouble:
            static_cast<TNodeVal<double>*>(existing)->m_target = static_cast<double*>(target);
            break;
        case TNodeBase::KString:
            static_cast<TNodeVal<StringA>*>(existing)->m_target = static_cast<StringA*>(target);
            break;
        case TNodeBase::KText:
            static_cast<TNodeFunct*>(existing)->m_text = *text;
            break;
        default:
            break;
        }
        return existing;
    }
    TNodeBase* node = MakeNode(name, kind, target, text);
    if (!node)
        return nullptr;
    auto r = parent->m_children.insert(node->m_name, node);
    if (r.first.is_null()) {
        parent->m_children.clear_alloc_failed();
        delete node;
        return nullptr;
    }
    node->m_parent = parent;
    node->m_start = start;
    node->m_end = end;
    return node;
}

XMLParser::TNodeBase* XMLParser::AddNode(TNodeBase* parent, const char* name, StartCallback start,
                                         EndCallback end)
{
    return Register(parent, name, TNodeBase::KStructural, nullptr, nullptr, start, end);
}

XMLParser::TNodeBase* XMLParser::AddNode(TNodeBase* parent, const char* name, double* target,
                                         StartCallback start, EndCallback end)
{
    return Register(parent, name, TNodeBase::KDouble, target, nullptr, start, end);
}

XMLParser::TNodeBase* XMLParser::AddNode(TNodeBase* parent, const char* name, StringA* target,
                                         StartCallback start, EndCallback end)
{
    return Register(parent, name, TNodeBase::KString, target, nullptr, start, end);
}

XMLParser::TNodeBase* XMLParser::AddTextNode(TNodeBase* parent, const char* name,
                                             const TextCallback& text, StartCallback start,
                                             EndCallback end)
{
    return Register(parent, name, TNodeBase::KText, nullptr, &text, start, end);
}

XMLParser::TNodeBase* XMLParser::FindChild(TNodeBase* parent, const char* name)
{
    if (!m_searchKey.Set(name))
        return nullptr;
    auto it = parent->m_children.find(m_searchKey);
    return it == parent->m_children.end() ? nullptr : it->second;
}

XMLParser::TNodeBase* XMLParser::FindNode(TNodeBase* parent, const char* name)
{
    if (!parent)
        return m_root;
    return name ? FindChild(parent, name) : nullptr;
}

void XMLParser::ParseAttributes(TNodeBase* node, const ExpatParser::TAttrsList& attributes)
{
    attributes.Reset();
    while (const char* name = attributes.GetName()) {
        if (!*name)
            break;
        if (m_searchKey.Set(name)) {
            auto it = node->m_attrs.find(m_searchKey);
            if (it != node->m_attrs.end()) {
                m_text.Set(attributes.GetValue());
                it->second->SetValue(m_text);
            }
        }
        if (!attributes.Next())
            break;
    }
    m_text.Truncate(0);
}

void XMLParser::OnReset()
{
    m_current = nullptr;
    GetMessage().Truncate(0);
}

void XMLParser::OnParseEnd()
{
    if (!m_done.empty())
        m_done();
}

void XMLParser::OnStartElement(const char* name, const ExpatParser::TAttrsList& attributes)
{
    TNodeBase* node = nullptr;
    if (!m_current) {
        if (!m_root || std::strcmp(m_root->m_name.GetPtr(), name) != 0)
            return;
        node = m_root;
    } else {
        node = FindChild(m_current, name);
        if (!node)
            return; // unregistered: transparent, its children are matched against m_current
    }
    if (!node->m_start.empty() && !node->m_start(static_cast<void*>(node), attributes))
        return;
    m_current = node;
    if (!node->IsEmpty())
        m_text.Truncate(0);
    if (!node->m_attrs.empty())
        ParseAttributes(node, attributes);
}

void XMLParser::OnEndElement(const char* name)
{
    if (!m_current || std::strcmp(m_current->m_name.GetPtr(), name) != 0)
        return;
    TNodeBase* node = m_current;
    if (!node->IsEmpty())
        node->SetValue(m_text);
    if (!node->m_end.empty())
        node->m_end();
    m_current = node->m_parent;
}

void XMLParser::OnCharacterData(const char* text, int32 length)
{
    if (m_current && !m_current->IsEmpty() && length > 0)
        m_text.Append(text, length);
}

} // namespace zp
