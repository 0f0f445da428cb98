#pragma once

// JsonParser: reads a JSON document into variables and callbacks declared beforehand. The caller
// builds a tree of pairs, one per key it wants: object pairs (callbacks at the start and end of
// each such object), value pairs bound to a variable, array pairs bound to a container that
// collects an array's elements, value-callback pairs that report each value as text, and grabber
// pairs that pass the raw events of one key's value to an IGrabber. Keys are matched exactly
// (byte-wise, case-sensitive) among the current object's declared children; undeclared keys are
// skipped with everything below them. A mismatch between the document and a declaration (an
// object where a value was declared, a refused value, a start callback answering false) stops the
// document.
//
// Pairs live in the reader's own arena and go with the reader. Declare, parse one document (in
// one or several Parse calls), destroy. Targets and grabbers must outlive the parse. One thread.
//
// Conversions into value targets: doubles to integers truncate toward zero (out of range gives
// the type's minimum); integers and doubles into text targets are printed ("%I64d", "%f"); texts
// into numbers are read as ToInt/ToInt64/ToDouble do; booleans give 1 or 0.

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/JSON/YajlParser.h"
#include "Platform/STL/stl_allocator.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/Variant.h"

#include <cstring>
#include <type_traits>

namespace zp {

class JsonParser : public YajlParser::IYajlListener, public zpAlloc
{
public:
    using Arena = BlockAllocMgr::PAllocator;
    struct TPairBase;
    struct TParentPair;
    struct TGrabberPair;
    struct TValuePairBase;

    // Receives the raw events of a grabbed key's value.
    class IGrabber
    {
    public:
        virtual void OnBegin() = 0;
        virtual void OnEnd() = 0;
        virtual void OnValue(Variant value) = 0;
        virtual void OnStartMap() = 0;
        virtual void OnMapKey(const char* key, size_t length) = 0;
        virtual void OnEndMap() = 0;
        virtual void OnStartArray() = 0;
        virtual void OnEndArray() = 0;

    protected:
        ~IGrabber() = default;
    };

    using StartCallback = function<bool, TParentPair*, JsonParser*>;
    using EndCallback = function<void>;
    using ValueCallback = function<bool, TPairBase*, const char*, const StringA&>;

    struct TPairBase
    {
        virtual ~TPairBase() = default;
        virtual TParentPair* AsParent() { return nullptr; }
        virtual TValuePairBase* AsValue() { return nullptr; }
        virtual TPairBase* ElementPair(Arena& arena) { return nullptr; }
        virtual bool InArray() const { return m_inArray; }
        virtual void OnArrayStart() { m_inArray = true; }
        virtual void OnArrayEnd() { m_inArray = false; }
        virtual void OnKey(const char* key, size_t length) {}
        virtual TGrabberPair* AsGrabber() { return nullptr; }

        bool m_inArray = false;
    };

    struct TKeyLess
    {
        bool operator()(const StringA& a, const StringA& b) const
        {
            return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
        }
    };
    using Children = map<StringA, TPairBase*, TKeyLess, allocator<_ptr_provider_block_p>>;

    struct TParentPair : public TPairBase
    {
        explicit TParentPair(Arena& arena)
            : m_children(TKeyLess(),
                         allocator<_ptr_provider_block_p>(_ptr_provider_block_p(&arena)))
        {
        }
        ~TParentPair() override;
        TParentPair* AsParent() override { return this; }

        Children m_children;
        StartCallback m_start;
        EndCallback m_end;
    };

    struct TGrabberPair : public TParentPair
    {
        explicit TGrabberPair(Arena& arena) : TParentPair(arena) {}
        TGrabberPair* AsGrabber() override { return this; }

        IGrabber* m_grabber = nullptr;
        int32 m_depth = 0;  // objects open inside the grabbed value
        int32 m_arrays = 0; // arrays open inside the grabbed value
    };

    struct TSkipArray : public TParentPair
    {
        explicit TSkipArray(Arena& arena) : TParentPair(arena) {}
        bool InArray() const override { return true; }
    };

    struct TValuePairBase : public TPairBase
    {
        TValuePairBase* AsValue() override { return this; }
        virtual bool SetDouble(double& v) = 0;
        virtual bool SetInteger(int64& v) = 0;
        virtual bool SetBool(bool& v) = 0;
        virtual bool SetString(StringA& v) = 0;
        // Identifies the concrete pair (a name declared again must be of the same kind).
        virtual const void* Kind() const = 0;
    };

    template <class T> struct TConvertValuePair;
    template <class T> struct TValuePair;
    template <class C> struct TValueArrayPair;
    struct TValuePairContextCallback;

    JsonParser(const StartCallback& start = StartCallback(),
               const EndCallback& end = EndCallback());
    ~JsonParser() override;
    JsonParser(const JsonParser&) = delete;
    JsonParser& operator=(const JsonParser&) = delete;

    // A name declared again keeps its pair: an object pair gets the new callbacks, a grabber the
    // new grabber and callbacks, a value pair of the same kind the new target. A name already
    // declared for another kind of pair is refused (null or false).
    TParentPair* AddObject(TPairBase* parent, const char* name,
                           const StartCallback& start = StartCallback(),
                           const EndCallback& end = EndCallback());
    TGrabberPair* AddGrabber(TPairBase* parent, const char* name, IGrabber* grabber,
                             const StartCallback& start = StartCallback(),
                             const EndCallback& end = EndCallback());
    // int, unsigned int, int64, float, double, StringA, StringW.
    template <class T> bool AddValue(TPairBase* parent, const char* name, T* target);
    // vector<double> nested one to four deep, vector<int64>, deque<StringA>.
    template <class C> bool AddArray(TPairBase* parent, const char* name, C* target);
    // The callback gets the parent pair, the key and each value as text.
    bool AddValueCallback(TPairBase* parent, const char* name, const ValueCallback& callback);

    void SetAllowComments(bool allow) { m_parser.SetAllowComments(allow); }
    YajlParser& GetParser() { return m_parser; }
    TParentPair* GetRoot() { return m_root; }

    bool Parse(const char* text, size_t length, bool final, StringA* error,
               bool numbersAsText = false);
    bool ParseStream(Stream& input, StringA* error, bool numbersAsText = false);

    // --- IYajlListener ---
    bool OnNull() override;
    bool OnBoolean(bool value) override;
    bool OnInteger(int64 value) override;
    bool OnDouble(double value) override;
    bool OnNumber(const char* text, size_t length) override;
    bool OnString(const char* text, size_t length) override;
    bool OnStartMap() override;
    bool OnMapKey(const char* text, size_t length) override;
    bool OnEndMap() override;
    bool OnStartArray() override;
    bool OnEndArray() override;

private:
    template <class P, class... A> P* Make(A&&... args)
    {
        void* p = m_arena.Alloc(uint32(sizeof(P)));
        return p ? new (p) P(std::forward<A>(args)...) : nullptr;
    }
    // The pair named name under parent (null: the root): the one declared before, or a new one
    // from make() (isNew set). Null when there is no such parent, no memory or no new pair.
    template <class MakeFn>
    TPairBase* Claim(TPairBase* parent, const char* name, MakeFn make, bool& isNew);
    bool DeclareValue(TPairBase* parent, const char* name, const void* kind,
                      TValuePairBase* (*make)(JsonParser&, void*),
                      void (*rebind)(TValuePairBase*, void*), void* target);
    TPairBase* Current() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    void PopEntry()
    {
        if (!m_stack.empty())
            m_stack.pop_back();
    }
    bool Value(int32 kind, int64 integer, double real, const char* text, size_t length);
    // The grabbed value is complete: tell the grabber, run the end callback, leave the pair.
    void EndGrab(TGrabberPair* g);
    void ResetStack();

    Arena m_arena;
    TParentPair* m_root = nullptr;
    vector<TPairBase*> m_stack;
    TSkipArray* m_skip = nullptr;
    StringA m_scratch;
    YajlParser m_parser;
};

// ---------------------------------------------------------------------------------------------
// Value pairs.

namespace json_detail {

bool ToText(StringA& out, double v);
bool ToText(StringA& out, int64 v);
bool ToText(StringW& out, double v);
bool ToText(StringW& out, int64 v);
int32 DoubleToInt32(double v);
int64 DoubleToInt64(double v);

// Containers (nested vectors) take no scalars.
template <class T> struct Convert
{
    static bool FromDouble(T&, double) { return false; }
    static bool FromInteger(T&, int64) { return false; }
    static bool FromBool(T&, bool) { return false; }
    static bool FromText(T&, StringA&) { return false; }
};

template <> struct Convert<int>
{
    static bool FromDouble(int& t, double v) { return t = DoubleToInt32(v), true; }
    static bool FromInteger(int& t, int64 v) { return t = int(uint32(uint64(v))), true; }
    static bool FromBool(int& t, bool v) { return t = v ? 1 : 0, true; }
    static bool FromText(int& t, StringA& v) { return t = v.ToInt(), true; }
};

template <> struct Convert<unsigned int>
{
    static bool FromDouble(unsigned int& t, double v)
    {
        return t = uint32(uint64(DoubleToInt64(v))), true;
    }
    static bool FromInteger(unsigned int& t, int64 v) { return t = uint32(uint64(v)), true; }
    static bool FromBool(unsigned int& t, bool v) { return t = v ? 1 : 0, true; }
    static bool FromText(unsigned int& t, StringA& v) { return t = uint32(v.ToInt()), true; }
};

template <> struct Convert<int64>
{
    static bool FromDouble(int64& t, double v) { return t = DoubleToInt64(v), true; }
    static bool FromInteger(int64& t, int64 v) { return t = v, true; }
    static bool FromBool(int64& t, bool v) { return t = v ? 1 : 0, true; }
    static bool FromText(int64& t, StringA& v) { return t = v.ToInt64(), true; }
};

template <> struct Convert<float>
{
    static bool FromDouble(float& t, double v) { return t = float(v), true; }
    static bool FromInteger(float& t, int64 v) { return t = float(v), true; }
    static bool FromBool(float& t, bool v) { return t = v ? 1.0f : 0.0f, true; }
    static bool FromText(float& t, StringA& v) { return t = float(v.ToDouble()), true; }
};

template <> struct Convert<double>
{
    static bool FromDouble(double& t, double v) { return t = v, true; }
    static bool FromInteger(double& t, int64 v) { return t = double(v), true; }
    static bool FromBool(double& t, bool v) { return t = v ? 1.0 : 0.0, true; }
    static bool FromText(double& t, StringA& v) { return t = v.ToDouble(), true; }
};

template <> struct Convert<StringA>
{
    static bool FromDouble(StringA& t, double v) { return ToText(t, v); }
    static bool FromInteger(StringA& t, int64 v) { return ToText(t, v); }
    static bool FromBool(StringA& t, bool v) { return t.Set(v ? "1" : "0"); }
    static bool FromText(StringA& t, StringA& v) { return t.Set(v.GetPtr()); }
};

template <> struct Convert<StringW>
{
    static bool FromDouble(StringW& t, double v) { return ToText(t, v); }
    static bool FromInteger(StringW& t, int64 v) { return ToText(t, v); }
    static bool FromBool(StringW& t, bool v) { return t.Set(v ? u"1" : u"0"); }
    static bool FromText(StringW& t, StringA& v)
    {
        t = v;
        return true;
    }
};

// Containers whose elements are containers: the depth of nesting.
template <class C> struct IsContainer : std::false_type
{
};
template <class T, class A> struct IsContainer<vector<T, A>> : std::true_type
{
};
template <class T, class A> struct IsContainer<deque<T, A>> : std::true_type
{
};

template <class T> const void* KindOf()
{
    static const char kind = 0;
    return &kind;
}

} // namespace json_detail

template <class T> struct JsonParser::TConvertValuePair : public JsonParser::TValuePairBase
{
    virtual T* Target() = 0;
    bool SetDouble(double& v) override
    {
        T* t = Target();
        return t && json_detail::Convert<T>::FromDouble(*t, v) && Stored();
    }
    bool SetInteger(int64& v) override
    {
        T* t = Target();
        return t && json_detail::Convert<T>::FromInteger(*t, v) && Stored();
    }
    bool SetBool(bool& v) override
    {
        T* t = Target();
        return t && json_detail::Convert<T>::FromBool(*t, v) && Stored();
    }
    bool SetString(StringA& v) override
    {
        T* t = Target();
        return t && json_detail::Convert<T>::FromText(*t, v) && Stored();
    }
    // Called after each stored value.
    virtual bool Stored() { return true; }
};

template <class T> struct JsonParser::TValuePair : public JsonParser::TConvertValuePair<T>
{
    explicit TValuePair(T* target) : m_target(target) {}
    T* Target() override { return m_target; }
    const void* Kind() const override { return json_detail::KindOf<TValuePair>(); }

    T* m_target;
};

template <class C> struct JsonParser::TValueArrayPair : public JsonParser::TValuePairBase
{
    using Element = std::remove_reference_t<decltype(std::declval<C&>().back())>;
    static constexpr bool kNested = json_detail::IsContainer<Element>::value;

    TValueArrayPair(C* target, bool pending) : m_target(target), m_pending(pending) {}

    const void* Kind() const override { return json_detail::KindOf<TValueArrayPair>(); }
    bool InArray() const override { return true; }
    void OnArrayEnd() override { m_pending = true; }

    Element* Target()
    {
        if (!m_target || !m_target->push_back(Element()))
            return nullptr;
        return &m_target->back();
    }

    TPairBase* ElementPair(Arena& arena) override
    {
        if (m_pending) {
            m_pending = false;
            return this;
        }
        if constexpr (kNested) {
            Element* inner = Target();
            if (!inner)
                return nullptr;
            void* p = arena.Alloc(uint32(sizeof(TValueArrayPair<Element>)));
            return p ? new (p) TValueArrayPair<Element>(inner, false) : nullptr;
        } else {
            return nullptr;
        }
    }

    template <class V, class F> bool Store(V& v, F convert)
    {
        if constexpr (kNested) {
            return false; // containers of containers take no scalars
        } else {
            Element* e = Target();
            return e && convert(*e, v);
        }
    }
    bool SetDouble(double& v) override
    {
        return Store(
            v, [](auto& e, double& x) { return json_detail::Convert<Element>::FromDouble(e, x); });
    }
    bool SetInteger(int64& v) override
    {
        return Store(
            v, [](auto& e, int64& x) { return json_detail::Convert<Element>::FromInteger(e, x); });
    }
    bool SetBool(bool& v) override
    {
        return Store(
            v, [](auto& e, bool& x) { return json_detail::Convert<Element>::FromBool(e, x); });
    }
    bool SetString(StringA& v) override
    {
        return Store(
            v, [](auto& e, StringA& x) { return json_detail::Convert<Element>::FromText(e, x); });
    }

    C* m_target;
    bool m_pending;
};

struct JsonParser::TValuePairContextCallback : public JsonParser::TConvertValuePair<StringA>
{
    TValuePairContextCallback(TPairBase* context, const ValueCallback& callback)
        : m_context(context), m_callback(callback)
    {
    }
    const void* Kind() const override { return json_detail::KindOf<TValuePairContextCallback>(); }
    void OnKey(const char* key, size_t length) override { m_key.Set(key, uint32(length)); }
    StringA* Target() override { return &m_value; }
    bool Stored() override
    {
        return m_callback.empty() ? true : m_callback(m_context, m_key.GetPtr(), m_value);
    }

    TPairBase* m_context;
    ValueCallback m_callback;
    StringA m_key;
    StringA m_value;
};

template <class T> bool JsonParser::AddValue(TPairBase* parent, const char* name, T* target)
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, unsigned int> ||
                      std::is_same_v<T, int64> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double> || std::is_same_v<T, StringA> ||
                      std::is_same_v<T, StringW>,
                  "unsupported value target");
    return DeclareValue(
        parent, name, json_detail::KindOf<TValuePair<T>>(),
        [](JsonParser& self, void* t) -> TValuePairBase* {
            return self.Make<TValuePair<T>>(static_cast<T*>(t));
        },
        [](TValuePairBase* pair, void* t) {
            static_cast<TValuePair<T>*>(pair)->m_target = static_cast<T*>(t);
        },
        target);
}

template <class C> bool JsonParser::AddArray(TPairBase* parent, const char* name, C* target)
{
    return DeclareValue(
        parent, name, json_detail::KindOf<TValueArrayPair<C>>(),
        [](JsonParser& self, void* t) -> TValuePairBase* {
            return self.Make<TValueArrayPair<C>>(static_cast<C*>(t), true);
        },
        [](TValuePairBase* pair, void* t) {
            auto* p = static_cast<TValueArrayPair<C>*>(pair);
            p->m_target = static_cast<C*>(t);
            p->m_pending = true;
        },
        target);
}

} // namespace zp
