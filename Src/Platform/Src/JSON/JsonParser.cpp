#include "Platform/JSON/JsonParser.h"

#include "Platform/Strings/Printf.h"
#include "JSON/JsonNumbers.h"

#include <cstring>

namespace zp {

namespace json_detail {

bool ToText(StringA& out, double v)
{
    char text[400];
    int32 n = SnPrintfA(text, sizeof(text), "%f", v);
    return n >= 0 && n < int32(sizeof(text)) && out.Set(text);
}

bool ToText(StringA& out, int64 v)
{
    // Signed decimal: a negative integer reads as itself, not as its unsigned 64-bit form.
    char text[32];
    SnPrintfA(text, sizeof(text), "%I64d", v);
    return out.Set(text);
}

bool ToText(StringW& out, double v)
{
    StringA a;
    if (!ToText(a, v))
        return false;
    out = a;
    return true;
}

bool ToText(StringW& out, int64 v)
{
    StringA a;
    if (!ToText(a, v))
        return false;
    out = a;
    return true;
}

int32 DoubleToInt32(double v)
{
    return JsonDoubleToInt<int32>(v);
}

int64 DoubleToInt64(double v)
{
    return JsonDoubleToInt<int64>(v);
}

} // namespace json_detail

JsonParser::TParentPair::~TParentPair()
{
    // The pairs' memory belongs to the arena: only their destructors run here.
    for (auto& child : m_children)
        if (child.second)
            child.second->~TPairBase();
}

JsonParser::JsonParser(const StartCallback& start, const EndCallback& end)
    : m_arena(0), m_parser(this)
{
    m_root = Make<TParentPair>(m_arena);
    if (m_root) {
        m_root->m_start = start;
        m_root->m_end = end;
    }
    m_skip = Make<TSkipArray>(m_arena);
    m_stack.reserve(128);
    ResetStack();
}

JsonParser::~JsonParser()
{
    if (m_root)
        m_root->~TParentPair();
    if (m_skip)
        m_skip->~TSkipArray();
}

void JsonParser::ResetStack()
{
    m_stack.clear();
    if (m_root)
        m_stack.push_back(m_root);
}

template <class MakeFn>
JsonParser::TPairBase* JsonParser::Claim(TPairBase* parent, const char* name, MakeFn make,
                                         bool& isNew)
{
    TParentPair* owner = parent ? parent->AsParent() : m_root;
    if (!owner || !name)
        return nullptr;
    StringA key(name);
    auto r = owner->m_children.insert(key, nullptr);
    if (r.first.is_null()) {
        owner->m_children.clear_alloc_failed();
        return nullptr;
    }
    isNew = r.second;
    if (isNew) {
        TPairBase* pair = make();
        if (!pair) {
            owner->m_children.erase(key); // no empty slot stays behind
            return nullptr;
        }
        r.first->second = pair;
    }
    return r.first->second;
}

JsonParser::TParentPair* JsonParser::AddObject(TPairBase* parent, const char* name,
                                               const StartCallback& start, const EndCallback& end)
{
    bool isNew = false;
    TPairBase* found = Claim(
        parent, name, [this] { return Make<TParentPair>(m_arena); }, isNew);
    TParentPair* pair = found ? found->AsParent() : nullptr;
    if (!pair || pair->AsGrabber() || pair == m_skip)
        return nullptr; // declared before as another kind of pair
    pair->m_start = start;
    pair->m_end = end;
    return pair;
}

JsonParser::TGrabberPair* JsonParser::AddGrabber(TPairBase* parent, const char* name,
                                                 IGrabber* grabber, const StartCallback& start,
                                                 const EndCallback& end)
{
    bool isNew = false;
    TPairBase* found = Claim(
        parent, name, [this] { return Make<TGrabberPair>(m_arena); }, isNew);
    TGrabberPair* pair = found ? found->AsGrabber() : nullptr;
    if (!pair)
        return nullptr;
    pair->m_grabber = grabber;
    pair->m_start = start;
    pair->m_end = end;
    return pair;
}

bool JsonParser::DeclareValue(TPairBase* parent, const char* name, const void* kind,
                              TValuePairBase* (*make)(JsonParser&, void*),
                              void (*rebind)(TValuePairBase*, void*), void* target)
{
    bool isNew = false;
    TPairBase* found = Claim(
        parent, name, [&] { return make(*this, target); }, isNew);
    if (!found || isNew)
        return found != nullptr;
    TValuePairBase* pair = found->AsValue();
    if (!pair || pair->Kind() != kind)
        return false;
    rebind(pair, target);
    return true;
}

bool JsonParser::AddValueCallback(TPairBase* parent, const char* name,
                                  const ValueCallback& callback)
{
    TParentPair* owner = parent ? parent->AsParent() : m_root;
    if (!owner)
        return false;
    TPairBase* context = owner;
    bool isNew = false;
    TPairBase* found = Claim(
        owner, name, [&] { return Make<TValuePairContextCallback>(context, callback); }, isNew);
    if (!found || isNew)
        return found != nullptr;
    TValuePairBase* pair = found->AsValue();
    if (!pair || pair->Kind() != json_detail::KindOf<TValuePairContextCallback>())
        return false;
    auto* p = static_cast<TValuePairContextCallback*>(pair);
    p->m_context = context;
    p->m_callback = callback;
    return true;
}

bool JsonParser::Parse(const char* text, size_t length, bool final, StringA* error,
                       bool numbersAsText)
{
    bool ok = m_parser.Parse(text, length, final, error, numbersAsText);
    if (final || !ok)
        ResetStack();
    return ok;
}

bool JsonParser::ParseStream(Stream& input, StringA* error, bool numbersAsText)
{
    bool ok = m_parser.ParseStream(input, error, numbersAsText);
    ResetStack();
    return ok;
}

// --- Events ---

bool JsonParser::OnMapKey(const char* text, size_t length)
{
    TPairBase* current = Current();
    if (!current)
        return m_stack.push_back(nullptr);
    if (TGrabberPair* g = current->AsGrabber()) {
        if (g->m_grabber)
            g->m_grabber->OnMapKey(text, length);
        return true;
    }
    TParentPair* parent = current->AsParent();
    if (!parent)
        return false;
    // A declared name never holds a NUL: a key holding one is unknown (matching up to the NUL
    // would take "id\u0000x" for "id").
    if (std::memchr(text, 0, length))
        return m_stack.push_back(nullptr);
    if (!m_scratch.Set(text, uint32(length)))
        return false;
    auto it = parent->m_children.find(m_scratch);
    if (it == parent->m_children.end() || !it->second)
        return m_stack.push_back(nullptr);
    TPairBase* child = it->second;
    child->OnKey(text, length);
    if (!m_stack.push_back(child))
        return false;
    if (TGrabberPair* g = child->AsGrabber()) {
        g->m_depth = 0;
        g->m_arrays = 0;
        if (g->m_grabber)
            g->m_grabber->OnBegin();
    }
    return true;
}

bool JsonParser::OnStartMap()
{
    TPairBase* current = Current();
    if (!current)
        return true;
    if (TGrabberPair* g = current->AsGrabber()) {
        ++g->m_depth;
        if (g->m_grabber)
            g->m_grabber->OnStartMap();
        return true;
    }
    if (TParentPair* parent = current->AsParent())
        return parent->m_start.empty() ? true : parent->m_start(parent, this);
    return false;
}

void JsonParser::EndGrab(TGrabberPair* g)
{
    if (g->m_grabber)
        g->m_grabber->OnEnd();
    if (!g->m_end.empty())
        g->m_end();
    if (!g->InArray())
        PopEntry();
}

bool JsonParser::OnEndMap()
{
    TPairBase* current = Current();
    if (!current) {
        PopEntry();
        return true;
    }
    TParentPair* parent = current->AsParent();
    if (!parent)
        return false;
    if (TGrabberPair* g = parent->AsGrabber()) {
        if (g->m_depth > 0)
            --g->m_depth;
        if (g->m_depth + g->m_arrays > 0) {
            if (g->m_grabber)
                g->m_grabber->OnEndMap();
            return true;
        }
        EndGrab(g);
        return true;
    }
    if (!parent->m_end.empty())
        parent->m_end();
    if (!parent->InArray())
        PopEntry();
    return true;
}

bool JsonParser::OnStartArray()
{
    TPairBase* current = Current();
    if (!current) {
        m_stack.back() = m_skip;
        current = m_skip;
    } else if (TGrabberPair* g = current->AsGrabber()) {
        ++g->m_arrays;
        if (g->m_grabber)
            g->m_grabber->OnStartArray();
        return true;
    } else {
        TPairBase* element = current->ElementPair(m_arena);
        if (!element) {
            // An array inside an array without element pairs is skipped.
            if (current->InArray()) {
                if (!m_stack.push_back(m_skip))
                    return false;
                current = m_skip;
            }
        } else if (element != current) {
            if (!m_stack.push_back(element))
                return false;
            current = element;
        }
    }
    current->OnArrayStart();
    return true;
}

bool JsonParser::OnEndArray()
{
    TPairBase* current = Current();
    if (!current)
        return false;
    if (TGrabberPair* g = current->AsGrabber()) {
        if (g->m_arrays > 0)
            --g->m_arrays;
        if (g->m_grabber)
            g->m_grabber->OnEndArray();
        if (g->m_depth + g->m_arrays == 0)
            EndGrab(g);
        return true;
    }
    if (!current->InArray())
        return false;
    current->OnArrayEnd();
    PopEntry();
    return true;
}

namespace {
enum ValueKind { KBool, KInteger, KDouble, KText };
}

bool JsonParser::Value(int32 kind, int64 integer, double real, const char* text, size_t length)
{
    TPairBase* current = Current();
    if (!current) {
        PopEntry();
        return true;
    }
    if (current != m_skip) {
        // The targets' strings end at a NUL: a text holding U+0000 fails the document rather
        // than being stored cut.
        if (kind == KText && std::memchr(text, 0, length))
            return false;
        if (TGrabberPair* g = current->AsGrabber()) {
            if (g->m_grabber) {
                Variant v(kind == KBool      ? int32(Variant::KBoolean)
                          : kind == KInteger ? int32(Variant::KInteger)
                          : kind == KDouble  ? int32(Variant::KDouble)
                                             : int32(Variant::KText));
                if (kind == KBool)
                    *v.GetBoolean() = integer ? 1 : 0;
                else if (kind == KInteger)
                    *v.GetInteger() = integer;
                else if (kind == KDouble)
                    *v.GetDouble() = real;
                else
                    v.GetText()->Set(text, uint32(length));
                g->m_grabber->OnValue(std::move(v));
            }
            // A scalar as the grabbed key's whole value ends the grab; the enclosing object's
            // next events are its own.
            if (g->m_depth + g->m_arrays == 0)
                EndGrab(g);
            return true;
        }
        TValuePairBase* pair = current->AsValue();
        if (!pair)
            return false;
        bool stored = false;
        switch (kind) {
        case KBool: {
            bool b = integer != 0;
            stored = pair->SetBool(b);
            break;
        }
        case KInteger:
            stored = pair->SetInteger(integer);
            break;
        case KDouble:
            stored = pair->SetDouble(real);
            break;
        default:
            stored = m_scratch.Set(text, uint32(length)) && pair->SetString(m_scratch);
            break;
        }
        if (!stored)
            return false;
    }
    if (!current->InArray())
        PopEntry();
    return true;
}

bool JsonParser::OnBoolean(bool value)
{
    return Value(KBool, value ? 1 : 0, 0, nullptr, 0);
}

bool JsonParser::OnInteger(int64 value)
{
    return Value(KInteger, value, 0, nullptr, 0);
}

bool JsonParser::OnDouble(double value)
{
    return Value(KDouble, 0, value, nullptr, 0);
}

bool JsonParser::OnNumber(const char* text, size_t length)
{
    return Value(KText, 0, 0, text, length);
}

bool JsonParser::OnString(const char* text, size_t length)
{
    return Value(KText, 0, 0, text, length);
}

bool JsonParser::OnNull()
{
    TPairBase* current = Current();
    if (!current) {
        PopEntry();
        return true;
    }
    if (TGrabberPair* g = current->AsGrabber()) {
        // Inside the grabbed value a null is not told; as the whole value it ends the grab.
        if (g->m_depth + g->m_arrays == 0)
            EndGrab(g);
        return true;
    }
    if (!current->InArray())
        PopEntry();
    return true;
}

} // namespace zp
