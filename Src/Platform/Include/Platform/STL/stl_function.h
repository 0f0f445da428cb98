#pragma once

// function: a shared binder of an object and a member (or of a plain function or a lambda) that
// takes its arguments at call time. procedure: a shared binder with its argument values bound in
// advance, invoked with none. Copying either shares the binder; a failed allocation while making
// one gives an empty holder. Calling an empty holder does nothing and answers R's default value.
//
// A procedure copies every bound argument afresh for each call, so it can run any number of
// times and its stored values are never consumed (a bound shared_ptr holds one more reference
// only for the length of the call).

#include "Platform/STL/stl_bind.h"
#include "Platform/STL/stl_shared_ptr.h"

#include <tuple>

namespace zp {

template <class M> struct _mf_traits;
template <class R, class C, class... A> struct _mf_traits<R (C::*)(A...)>
{
    using object = C;
    using result = R;
    static constexpr bool is_const = false;
};
template <class R, class C, class... A> struct _mf_traits<R (C::*)(A...) const>
{
    using object = C;
    using result = R;
    static constexpr bool is_const = true;
};

// Calls the binder's slot for the number of arguments given.
template <class R, class B, class... X> inline R _binder_dispatch(B& b, X&&... x)
{
    constexpr size_t k = sizeof...(X);
    static_assert(k <= 5, "at most five arguments");
    if constexpr (k == 0)
        return b._call0();
    else if constexpr (k == 1)
        return b._call1(std::forward<X>(x)...);
    else if constexpr (k == 2)
        return b._call2(std::forward<X>(x)...);
    else if constexpr (k == 3)
        return b._call3(std::forward<X>(x)...);
    else if constexpr (k == 4)
        return b._call4(std::forward<X>(x)...);
    else
        return b._call5(std::forward<X>(x)...);
}

// Makes a binder inside one shared block; empty on failure.
template <class B, class... Args> inline shared_ptr<B> _make_binder(Args&&... args)
{
    return ::zp::make_shared<B>(std::forward<Args>(args)...);
}

template <class R, class A1 = _binder_null_type, class A2 = _binder_null_type,
          class A3 = _binder_null_type, class A4 = _binder_null_type, class A5 = _binder_null_type>
class function
{
public:
    using binder_type = _binder_base<R, A1, A2, A3, A4, A5>;

    function() = default;
    function(std::nullptr_t) {}
    virtual ~function() = default;
    function(const function&) = default;
    function(function&&) noexcept = default;
    function& operator=(const function&) = default;
    function& operator=(function&&) noexcept = default;

    // An object and one of its members (const or not) with up to five arguments.
    template <class Obj, class M,
              class = std::enable_if_t<std::is_member_function_pointer<M>::value>>
    function(Obj* obj, M member)
    {
        auto b = _make_binder<_binder<Obj, R, A1, A2, A3, A4, A5>>(obj);
        if (!b)
            return;
        if constexpr (_mf_traits<M>::is_const)
            b->_set_const(member);
        else
            b->_set(member);
        m_binder = std::move(b);
    }

    // A plain function.
    template <class... P> function(R (*fn)(P...))
    {
        if (!fn)
            return;
        auto b = _make_binder<_binder<_binder_null_obj, R, A1, A2, A3, A4, A5>>(nullptr);
        if (!b)
            return;
        b->_set(fn);
        m_binder = std::move(b);
    }

    // A lambda (or any callable object), kept inside the binder.
    template <class L, class = std::enable_if_t<!std::is_pointer<std::decay_t<L>>::value &&
                                                !std::is_same<std::decay_t<L>, function>::value>>
    function(L&& lambda)
    {
        m_binder = _make_binder<_lambda_binder<std::decay_t<L>, R, A1, A2, A3, A4, A5>>(
            std::forward<L>(lambda));
    }

    template <class... X> R operator()(X&&... x) const
    {
        if (!m_binder)
            return _binder_default<R>();
        return _binder_dispatch<R>(*m_binder, std::forward<X>(x)...);
    }

    // The bound object (the lambda's address for a lambda), null when empty.
    virtual void* GetObject() const { return m_binder ? m_binder->GetObject() : nullptr; }

    binder_type* _binder_ptr() const { return m_binder.get(); }
    bool empty() const { return !m_binder; }
    explicit operator bool() const { return static_cast<bool>(m_binder); }
    void reset() { m_binder.reset(); }

private:
    shared_ptr<binder_type> m_binder;
};

template <class R> class _procedure_base : public zpAlloc
{
public:
    virtual ~_procedure_base() = default;
    virtual R Invoke() = 0;
    virtual void* GetObject() = 0;
};

// A binder of arity sizeof...(A) and the bound values.
template <class B, class R, class... A> class _procedure_impl : public _procedure_base<R>
{
public:
    template <class... X>
    _procedure_impl(B binder, X&&... x) : _bound(std::move(binder)), _args(std::forward<X>(x)...)
    {
    }

    R Invoke() override
    {
        std::tuple<std::decay_t<A>...> copies(_args); // fresh copies for this call
        return std::apply([this](auto&... a) -> R { return _binder_dispatch<R>(_bound, a...); },
                          copies);
    }
    void* GetObject() override { return _bound.GetObject(); }

private:
    B _bound;
    std::tuple<std::decay_t<A>...> _args;
};

template <class Obj, class R, class... A>
using _procedure_bases = _procedure_impl<_binder<Obj, R, A...>, R, A...>;
template <class Obj, class R> using _procedure_base0 = _procedure_bases<Obj, R>;
template <class Obj, class R, class A1> using _procedure_base1 = _procedure_bases<Obj, R, A1>;
template <class Obj, class R, class A1, class A2>
using _procedure_base2 = _procedure_bases<Obj, R, A1, A2>;
template <class Obj, class R, class A1, class A2, class A3>
using _procedure_base3 = _procedure_bases<Obj, R, A1, A2, A3>;
template <class Obj, class R, class A1, class A2, class A3, class A4>
using _procedure_base4 = _procedure_bases<Obj, R, A1, A2, A3, A4>;
template <class Obj, class R, class A1, class A2, class A3, class A4, class A5>
using _procedure_base5 = _procedure_bases<Obj, R, A1, A2, A3, A4, A5>;

template <class L, class R, class... A>
using _lambda_procedure_bases = _procedure_impl<_lambda_binder<L, R, A...>, R, A...>;
template <class L, class R> using _lambda_procedure_base0 = _lambda_procedure_bases<L, R>;
template <class L, class R, class A1>
using _lambda_procedure_base1 = _lambda_procedure_bases<L, R, A1>;
template <class L, class R, class A1, class A2>
using _lambda_procedure_base2 = _lambda_procedure_bases<L, R, A1, A2>;
template <class L, class R, class A1, class A2, class A3>
using _lambda_procedure_base3 = _lambda_procedure_bases<L, R, A1, A2, A3>;
template <class L, class R, class A1, class A2, class A3, class A4>
using _lambda_procedure_base4 = _lambda_procedure_bases<L, R, A1, A2, A3, A4>;

template <class R = void> class procedure
{
public:
    procedure() = default;
    procedure(std::nullptr_t) {}
    virtual ~procedure() = default;
    procedure(const procedure&) = default;
    procedure(procedure&&) noexcept = default;
    procedure& operator=(const procedure&) = default;
    procedure& operator=(procedure&&) noexcept = default;

    // obj->member(args...) on each call; the arguments are stored as the member's parameter types.
    template <class Obj, class MR, class... P, class... X>
    procedure(Obj* obj, MR (Obj::*member)(P...), X&&... args)
    {
        static_assert(sizeof...(P) == sizeof...(X) && sizeof...(P) <= 5, "bind every argument");
        _binder<Obj, R, P...> b(obj);
        b._set(member);
        _make<_procedure_bases<Obj, R, P...>>(std::move(b), std::forward<X>(args)...);
    }
    template <class Obj, class MR, class... P, class... X>
    procedure(Obj* obj, MR (Obj::*member)(P...) const, X&&... args)
    {
        static_assert(sizeof...(P) == sizeof...(X) && sizeof...(P) <= 5, "bind every argument");
        _binder<Obj, R, P...> b(obj);
        b._set_const(member);
        _make<_procedure_bases<Obj, R, P...>>(std::move(b), std::forward<X>(args)...);
    }
    // fn(args...) on each call.
    template <class... P, class... X> procedure(R (*fn)(P...), X&&... args)
    {
        static_assert(sizeof...(P) == sizeof...(X) && sizeof...(P) <= 5, "bind every argument");
        if (!fn)
            return;
        _binder<_binder_null_obj, R, P...> b(nullptr);
        b._set(fn);
        _make<_procedure_bases<_binder_null_obj, R, P...>>(std::move(b), std::forward<X>(args)...);
    }
    // lambda(args...) on each call; the arguments are stored as their decayed types.
    template <class L, class... X,
              class = std::enable_if_t<!std::is_pointer<std::decay_t<L>>::value &&
                                       !std::is_same<std::decay_t<L>, procedure>::value>>
    procedure(L&& lambda, X&&... args)
    {
        static_assert(sizeof...(X) <= 4, "at most four bound arguments with a lambda");
        using LB = _lambda_binder<std::decay_t<L>, R, std::decay_t<X>...>;
        _make<_lambda_procedure_bases<std::decay_t<L>, R, std::decay_t<X>...>>(
            LB(std::forward<L>(lambda)), std::forward<X>(args)...);
    }

    R operator()() const
    {
        if (!m_impl)
            return _binder_default<R>();
        return m_impl->Invoke();
    }

    virtual void* GetObject() const { return m_impl ? m_impl->GetObject() : nullptr; }
    bool empty() const { return !m_impl; }
    explicit operator bool() const { return static_cast<bool>(m_impl); }
    void reset() { m_impl.reset(); }

private:
    template <class Impl, class B, class... X> void _make(B&& binder, X&&... args)
    {
        m_impl = ::zp::make_shared<Impl>(std::forward<B>(binder), std::forward<X>(args)...);
    }

    shared_ptr<_procedure_base<R>> m_impl;
};

} // namespace zp
