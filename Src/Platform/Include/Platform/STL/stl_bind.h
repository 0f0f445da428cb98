#pragma once

// Binders: the callables under function and procedure. A binder has one call slot per arity
// (0 to 5 arguments); argument positions a signature does not use hold _binder_null_type.
// _binder binds an object and a member (or, with _binder_null_obj, a plain function);
// _lambda_binder holds a lambda and answers only the slot of the lambda's own arity, every other
// slot returning R's default value without calling anything.

#include "Platform/STL/stl_base.h"

#include <type_traits>

namespace zp {

struct _binder_null_type
{
};
struct _binder_null_obj
{
};

template <class R> inline R _binder_default()
{
    if constexpr (std::is_void<R>::value)
        return;
    else
        return R();
}

template <class R, class A1 = _binder_null_type, class A2 = _binder_null_type,
          class A3 = _binder_null_type, class A4 = _binder_null_type, class A5 = _binder_null_type>
class _binder_base : public zpAlloc
{
public:
    virtual ~_binder_base() = default;
    virtual R _call5(A1, A2, A3, A4, A5) = 0;
    virtual R _call4(A1, A2, A3, A4) = 0;
    virtual R _call3(A1, A2, A3) = 0;
    virtual R _call2(A1, A2) = 0;
    virtual R _call1(A1) = 0;
    virtual R _call0() = 0;
    virtual void* GetObject() = 0;
};

// Member-pointer types of each arity (plain function pointers for _binder_null_obj).
template <class Obj, class R, class... A> struct _binder_fn
{
    using type = R (Obj::*)(A...);
    using ctype = R (Obj::*)(A...) const;
};
template <class R, class... A> struct _binder_fn<_binder_null_obj, R, A...>
{
    using type = R (*)(A...);
    using ctype = R (*)(A...);
};

template <class Obj, class R, class A1 = _binder_null_type, class A2 = _binder_null_type,
          class A3 = _binder_null_type, class A4 = _binder_null_type, class A5 = _binder_null_type>
class _binder : public _binder_base<R, A1, A2, A3, A4, A5>
{
public:
    using F0 = typename _binder_fn<Obj, R>::type;
    using F1 = typename _binder_fn<Obj, R, A1>::type;
    using F2 = typename _binder_fn<Obj, R, A1, A2>::type;
    using F3 = typename _binder_fn<Obj, R, A1, A2, A3>::type;
    using F4 = typename _binder_fn<Obj, R, A1, A2, A3, A4>::type;
    using F5 = typename _binder_fn<Obj, R, A1, A2, A3, A4, A5>::type;
    using C0 = typename _binder_fn<Obj, R>::ctype;
    using C1 = typename _binder_fn<Obj, R, A1>::ctype;
    using C2 = typename _binder_fn<Obj, R, A1, A2>::ctype;
    using C3 = typename _binder_fn<Obj, R, A1, A2, A3>::ctype;
    using C4 = typename _binder_fn<Obj, R, A1, A2, A3, A4>::ctype;
    using C5 = typename _binder_fn<Obj, R, A1, A2, A3, A4, A5>::ctype;

    explicit _binder(Obj* obj = nullptr) : _obj(obj) {}

    // Binds the member of its own arity (overloads pick the slot from the pointer's type).
    void _set(F0 f) { _f0 = f; }
    void _set(F1 f) { _f1 = f; }
    void _set(F2 f) { _f2 = f; }
    void _set(F3 f) { _f3 = f; }
    void _set(F4 f) { _f4 = f; }
    void _set(F5 f) { _f5 = f; }
    template <class O = Obj, class = std::enable_if_t<!std::is_same<O, _binder_null_obj>::value>>
    void _set_const(C0 f)
    {
        _f0_const = f;
    }
    template <class O = Obj, class = std::enable_if_t<!std::is_same<O, _binder_null_obj>::value>>
    void _set_const(C1 f)
    {
        _f1_const = f;
    }
    template <class O = Obj, class = std::enable_if_t<!std::is_same<O, _binder_null_obj>::value>>
    void _set_const(C2 f)
    {
        _f2_const = f;
    }
    template <class O = Obj, class = std::enable_if_t<!std::is_same<O, _binder_null_obj>::value>>
    void _set_const(C3 f)
    {
        _f3_const = f;
    }
    template <class O = Obj, class = std::enable_if_t<!std::is_same<O, _binder_null_obj>::value>>
    void _set_const(C4 f)
    {
        _f4_const = f;
    }
    template <class O = Obj, class = std::enable_if_t<!std::is_same<O, _binder_null_obj>::value>>
    void _set_const(C5 f)
    {
        _f5_const = f;
    }

    // A slot with no member bound reports the assertion and answers R's default value.
    R _call5(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override
    {
        if (!_f5 && !_f5_const)
            return _unbound("_f5 || _f5_const");
        return _invoke(_f5, _f5_const, a1, a2, a3, a4, a5);
    }
    R _call4(A1 a1, A2 a2, A3 a3, A4 a4) override
    {
        if (!_f4 && !_f4_const)
            return _unbound("_f4 || _f4_const");
        return _invoke(_f4, _f4_const, a1, a2, a3, a4);
    }
    R _call3(A1 a1, A2 a2, A3 a3) override
    {
        if (!_f3 && !_f3_const)
            return _unbound("_f3 || _f3_const");
        return _invoke(_f3, _f3_const, a1, a2, a3);
    }
    R _call2(A1 a1, A2 a2) override
    {
        if (!_f2 && !_f2_const)
            return _unbound("_f2 || _f2_const");
        return _invoke(_f2, _f2_const, a1, a2);
    }
    R _call1(A1 a1) override
    {
        if (!_f1 && !_f1_const)
            return _unbound("_f1 || _f1_const");
        return _invoke(_f1, _f1_const, a1);
    }
    R _call0() override
    {
        if (!_f0 && !_f0_const)
            return _unbound("_f0 || _f0_const");
        return _invoke(_f0, _f0_const);
    }
    void* GetObject() override { return const_cast<void*>(static_cast<const void*>(_obj)); }

    Obj* _obj;
    F0 _f0 = nullptr;
    F1 _f1 = nullptr;
    F2 _f2 = nullptr;
    F3 _f3 = nullptr;
    F4 _f4 = nullptr;
    F5 _f5 = nullptr;
    C0 _f0_const = nullptr;
    C1 _f1_const = nullptr;
    C2 _f2_const = nullptr;
    C3 _f3_const = nullptr;
    C4 _f4_const = nullptr;
    C5 _f5_const = nullptr;

private:
    static R _unbound(const char* expression)
    {
        _stl_assert(false, expression, __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return _binder_default<R>();
    }

    template <class F, class C, class... X> R _invoke(F f, C c, X&&... x)
    {
        if constexpr (std::is_same<Obj, _binder_null_obj>::value) {
            return f ? f(std::forward<X>(x)...) : c(std::forward<X>(x)...);
        } else {
            if (f)
                return (_obj->*f)(std::forward<X>(x)...);
            return (static_cast<const Obj*>(_obj)->*c)(std::forward<X>(x)...);
        }
    }
};

// The lambda's arity among the binder's arguments: the longest prefix of A... it can be called
// with (so a variadic or defaulted lambda takes the binder's full arity).
template <class L, class... A> struct _lambda_arity;
template <class L> struct _lambda_arity<L>
{
    static constexpr int value = std::is_invocable<L&>::value ? 0 : -1;
};
template <class L, class A1> struct _lambda_arity<L, A1>
{
    static constexpr int value = std::is_invocable<L&, A1>::value ? 1 : _lambda_arity<L>::value;
};
template <class L, class A1, class A2> struct _lambda_arity<L, A1, A2>
{
    static constexpr int value =
        std::is_invocable<L&, A1, A2>::value ? 2 : _lambda_arity<L, A1>::value;
};
template <class L, class A1, class A2, class A3> struct _lambda_arity<L, A1, A2, A3>
{
    static constexpr int value =
        std::is_invocable<L&, A1, A2, A3>::value ? 3 : _lambda_arity<L, A1, A2>::value;
};
template <class L, class A1, class A2, class A3, class A4> struct _lambda_arity<L, A1, A2, A3, A4>
{
    static constexpr int value =
        std::is_invocable<L&, A1, A2, A3, A4>::value ? 4 : _lambda_arity<L, A1, A2, A3>::value;
};
template <class L, class A1, class A2, class A3, class A4, class A5>
struct _lambda_arity<L, A1, A2, A3, A4, A5>
{
    static constexpr int value = std::is_invocable<L&, A1, A2, A3, A4, A5>::value
                                     ? 5
                                     : _lambda_arity<L, A1, A2, A3, A4>::value;
};

template <class L, class R, class A1 = _binder_null_type, class A2 = _binder_null_type,
          class A3 = _binder_null_type, class A4 = _binder_null_type, class A5 = _binder_null_type>
class _lambda_binder_base : public _binder_base<R, A1, A2, A3, A4, A5>
{
public:
    explicit _lambda_binder_base(L lambda) : _lambda(std::move(lambda)) {}
    R _call5(A1, A2, A3, A4, A5) override { return _binder_default<R>(); }
    R _call4(A1, A2, A3, A4) override { return _binder_default<R>(); }
    R _call3(A1, A2, A3) override { return _binder_default<R>(); }
    R _call2(A1, A2) override { return _binder_default<R>(); }
    R _call1(A1) override { return _binder_default<R>(); }
    R _call0() override { return _binder_default<R>(); }
    void* GetObject() override { return &_lambda; }

protected:
    L _lambda;
};

template <class L, class R, class A1 = _binder_null_type, class A2 = _binder_null_type,
          class A3 = _binder_null_type, class A4 = _binder_null_type, class A5 = _binder_null_type>
class _lambda_binder : public _lambda_binder_base<L, R, A1, A2, A3, A4, A5>
{
    using Base = _lambda_binder_base<L, R, A1, A2, A3, A4, A5>;
    static constexpr int kArity = _lambda_arity<L, A1, A2, A3, A4, A5>::value;

public:
    explicit _lambda_binder(L lambda) : Base(std::move(lambda)) {}

    R _call5(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override
    {
        if constexpr (kArity == 5)
            return R(this->_lambda(a1, a2, a3, a4, a5));
        else
            return _binder_default<R>();
    }
    R _call4(A1 a1, A2 a2, A3 a3, A4 a4) override
    {
        if constexpr (kArity == 4)
            return R(this->_lambda(a1, a2, a3, a4));
        else
            return _binder_default<R>();
    }
    R _call3(A1 a1, A2 a2, A3 a3) override
    {
        if constexpr (kArity == 3)
            return R(this->_lambda(a1, a2, a3));
        else
            return _binder_default<R>();
    }
    R _call2(A1 a1, A2 a2) override
    {
        if constexpr (kArity == 2)
            return R(this->_lambda(a1, a2));
        else
            return _binder_default<R>();
    }
    R _call1(A1 a1) override
    {
        if constexpr (kArity == 1)
            return R(this->_lambda(a1));
        else
            return _binder_default<R>();
    }
    R _call0() override
    {
        if constexpr (kArity == 0)
            return R(this->_lambda());
        else
            return _binder_default<R>();
    }
};

} // namespace zp
