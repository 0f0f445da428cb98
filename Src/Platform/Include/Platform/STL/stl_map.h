#pragma once

// map and set over the red-black tree: unique keys, ordered by Less (less by default). Inserts
// answer the position and whether the element is new; an insert whose node cannot be allocated
// answers a null position (is_null()) and sets the failure flag. No operation throws.

#include "Platform/STL/stl_tree.h"

namespace zp {

template <class K, class V> struct _select_first
{
    const K& operator()(const pair<const K, V>& p) const { return p.first; }
};

template <class K> struct _identity
{
    const K& operator()(const K& k) const { return k; }
};

template <class K, class V, class Less = less<K>, class A = heap_allocator>
class map : public _rb_tree<K, pair<const K, V>, _select_first<K, V>, Less, A>
{
    using Base = _rb_tree<K, pair<const K, V>, _select_first<K, V>, Less, A>;

public:
    using value_type = pair<const K, V>;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using Base::Base;

    pair<iterator, bool> insert(const value_type& v) { return this->insert_unique(v); }
    pair<iterator, bool> insert(const K& k, const V& v)
    {
        return this->insert_unique(value_type(k, v));
    }
    // Builds the element in its node from the moved key and value (no temporary pair, no key
    // copy). When the key is present, or the node cannot be allocated, both keep their contents.
    pair<iterator, bool> emplace(K&& k, V&& v)
    {
        return this->emplace_unique(k, std::move(k), std::move(v));
    }
    // The same with the value built in place from arg (V(arg), no temporary V).
    template <class X> pair<iterator, bool> try_emplace(K&& k, X&& arg)
    {
        return this->emplace_unique(k, std::move(k), std::forward<X>(arg));
    }
    iterator insert(const_iterator hint, const value_type& v) { return this->insert_hint(hint, v); }
    using Base::erase;
};

template <class K, class Less = less<K>, class A = heap_allocator>
class set : public _rb_tree<K, K, _identity<K>, Less, A>
{
    using Base = _rb_tree<K, K, _identity<K>, Less, A>;

public:
    using value_type = K;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using Base::Base;

    pair<iterator, bool> insert(const K& k) { return this->insert_unique(k); }
    iterator insert(const_iterator hint, const K& k) { return this->insert_hint(hint, k); }
    using Base::erase;
};

} // namespace zp
