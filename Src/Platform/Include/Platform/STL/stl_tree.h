#pragma once

// The red-black tree under map and set. The header node is part of the tree object: its parent
// is the root (null when empty), its left and right the leftmost and rightmost nodes (the header
// itself when empty). Nodes: colour (0 red, 1 black), parent, left, right, then the value.
// Unique keys only. A failed node allocation sets the failure flag and answers a null position.

#include "Platform/STL/stl_allocator.h"
#include "Platform/STL/stl_rb_node.h"

#include <iterator>

namespace zp {

template <class A, class B> struct pair
{
    A first;
    B second;

    pair() : first(), second() {}
    pair(const A& a, const B& b) : first(a), second(b) {}
    template <class X, class Y>
    pair(X&& a, Y&& b) : first(std::forward<X>(a)), second(std::forward<Y>(b))
    {
    }
    template <class X, class Y> pair(const pair<X, Y>& o) : first(o.first), second(o.second) {}
};

template <class A, class B> inline pair<A, B> make_pair(A a, B b)
{
    return pair<A, B>(std::move(a), std::move(b));
}

template <class T> struct less
{
    bool operator()(const T& a, const T& b) const { return a < b; }
};

template <class T> struct greater
{
    bool operator()(const T& a, const T& b) const { return b < a; }
};

// Tree of V ordered by KeyOf(V) under Less.
template <class K, class V, class KeyOf, class Less, class A> class _rb_tree
{
public:
    struct node : _rb_node_base
    {
        V value;
    };

    template <class Vt> class iter
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = V;
        using difference_type = int64;
        using pointer = Vt*;
        using reference = Vt&;

        iter() = default;
        explicit iter(_rb_node_base* n) : m_node(n) {}
        template <class V2> iter(const iter<V2>& o) : m_node(o.m_node) {}
        Vt& operator*() const { return static_cast<node*>(m_node)->value; }
        Vt* operator->() const { return &static_cast<node*>(m_node)->value; }
        iter& operator++()
        {
            m_node = _rb_increment(m_node);
            return *this;
        }
        iter operator++(int)
        {
            iter t = *this;
            ++*this;
            return t;
        }
        iter& operator--()
        {
            m_node = _rb_decrement(m_node);
            return *this;
        }
        iter operator--(int)
        {
            iter t = *this;
            --*this;
            return t;
        }
        bool operator==(const iter& o) const { return m_node == o.m_node; }
        bool operator!=(const iter& o) const { return m_node != o.m_node; }
        bool is_null() const { return m_node == nullptr; }

        _rb_node_base* m_node = nullptr;
    };
    using iterator = iter<V>;
    using const_iterator = iter<const V>;

    _rb_tree() { _reset_header(); }
    explicit _rb_tree(const Less& less, const A& alloc = A()) : m_less(less), m_alloc(alloc)
    {
        _reset_header();
    }
    _rb_tree(const _rb_tree& o) : m_less(o.m_less), m_alloc(o.m_alloc)
    {
        _reset_header();
        _copy_from(o);
    }
    _rb_tree(_rb_tree&& o) noexcept
        : m_less(o.m_less), m_alloc(o.m_alloc), m_allocFailed(o.m_allocFailed)
    {
        _reset_header();
        _take(o);
    }
    ~_rb_tree() { clear(); }

    // On failure the tree keeps its contents and the flag is set.
    _rb_tree& operator=(const _rb_tree& o)
    {
        if (this != &o) {
            _rb_tree copy(o);
            if (copy.alloc_failed()) {
                m_allocFailed = 1;
                return *this;
            }
            swap(copy);
        }
        return *this;
    }
    _rb_tree& operator=(_rb_tree&& o) noexcept
    {
        if (this != &o) {
            clear();
            m_less = o.m_less;
            m_alloc = o.m_alloc; // the nodes travel with the allocator they came from
            _take(o);
        }
        return *this;
    }

    iterator begin() { return iterator(m_header.left); }
    iterator end() { return iterator(&m_header); }
    const_iterator begin() const { return const_iterator(m_header.left); }
    const_iterator end() const { return const_iterator(const_cast<_rb_node_base*>(&m_header)); }
    uint64 size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool alloc_failed() const { return m_allocFailed != 0; }
    void clear_alloc_failed() { m_allocFailed = 0; }

    // The position of the new or existing element and whether it was inserted; a null position
    // (is_null()) and false when the node cannot be allocated.
    template <class X> pair<iterator, bool> insert_unique(X&& value)
    {
        return emplace_unique(KeyOf()(value), std::forward<X>(value));
    }

    // Like insert_unique, with the element built in its node from args, and k its key. Nothing
    // is built when k is present or the node cannot be allocated: rvalue args keep their contents.
    template <class... Args> pair<iterator, bool> emplace_unique(const K& k, Args&&... args)
    {
        _rb_node_base* y = &m_header;
        _rb_node_base* x = m_header.parent;
        bool goLeft = true;
        while (x) {
            y = x;
            goLeft = m_less(k, _key(x));
            x = goLeft ? x->left : x->right;
        }
        iterator j(y);
        if (goLeft) {
            if (j == begin())
                return _insert_at(true, y, std::forward<Args>(args)...);
            --j;
        }
        if (m_less(_key(j.m_node), k))
            return _insert_at(goLeft, y, std::forward<Args>(args)...);
        return pair<iterator, bool>(j, false);
    }

    // Insert with a position hint: cheap when the value belongs right before hint.
    template <class X> iterator insert_hint(const_iterator hint, X&& value)
    {
        const K& k = KeyOf()(value);
        _rb_node_base* h = hint.m_node;
        if (h == &m_header) {
            if (m_count > 0 && m_less(_key(m_header.right), k))
                return _insert_at(false, m_header.right, std::forward<X>(value)).first;
        } else if (m_less(k, _key(h))) {
            if (h == m_header.left)
                return _insert_at(true, h, std::forward<X>(value)).first;
            _rb_node_base* before = _rb_decrement(h);
            if (m_less(_key(before), k)) {
                if (!before->right)
                    return _insert_at(false, before, std::forward<X>(value)).first;
                return _insert_at(true, h, std::forward<X>(value)).first;
            }
        }
        return insert_unique(std::forward<X>(value)).first;
    }

    iterator lower_bound(const K& k) { return iterator(_lower_bound(k)); }
    const_iterator lower_bound(const K& k) const { return const_iterator(_lower_bound(k)); }
    iterator upper_bound(const K& k) { return iterator(_upper_bound(k)); }
    const_iterator upper_bound(const K& k) const { return const_iterator(_upper_bound(k)); }
    iterator find(const K& k)
    {
        _rb_node_base* n = _lower_bound(k);
        return (n == &m_header || m_less(k, _key(n))) ? end() : iterator(n);
    }
    const_iterator find(const K& k) const { return const_cast<_rb_tree*>(this)->find(k); }
    uint64 count(const K& k) const { return find(k) != end() ? 1 : 0; }

    // The position after the erased element.
    iterator erase(const_iterator pos)
    {
        _rb_node_base* n = pos.m_node;
        iterator next(_rb_increment(n));
        _destroy(static_cast<node*>(_rb_rebalance_for_erase(n, m_header)));
        --m_count;
        return next;
    }
    // Erases the key's range (a full clear when it covers the tree); the number erased.
    uint64 erase(const K& k)
    {
        iterator f = lower_bound(k), l = upper_bound(k);
        uint64 n = 0;
        if (f == begin() && l == end()) {
            n = m_count;
            clear();
            return n;
        }
        while (f != l) {
            f = erase(f);
            ++n;
        }
        return n;
    }

    // Frees the nodes bottom-up and resets the header.
    void clear()
    {
        _erase_subtree(m_header.parent);
        _reset_header();
        m_count = 0;
    }

    // Exchanges nodes, comparators, allocators and failure flags.
    void swap(_rb_tree& o)
    {
        _rb_tree tmp(std::move(o));
        o.m_less = m_less;
        o.m_alloc = m_alloc;
        o.m_allocFailed = m_allocFailed;
        o._take(*this);
        m_less = tmp.m_less;
        m_alloc = tmp.m_alloc;
        m_allocFailed = tmp.m_allocFailed;
        _take(tmp);
    }

    // Checks the red-black rules and the ordering; the black height, or -1 when broken.
    int _verify() const
    {
        if (m_header.parent && m_header.parent->color != _rb_node_base::kBlack)
            return -1;
        return _verify_subtree(m_header.parent);
    }

private:
    static const K& _key(const _rb_node_base* n)
    {
        return KeyOf()(static_cast<const node*>(n)->value);
    }

    void _reset_header()
    {
        m_header.color = _rb_node_base::kRed;
        m_header.parent = nullptr;
        m_header.left = &m_header;
        m_header.right = &m_header;
    }

    void _take(_rb_tree& o)
    {
        if (!o.m_header.parent) {
            _reset_header();
            m_count = 0;
            return;
        }
        m_header.parent = o.m_header.parent;
        m_header.left = o.m_header.left;
        m_header.right = o.m_header.right;
        m_header.parent->parent = &m_header;
        m_count = o.m_count;
        o._reset_header();
        o.m_count = 0;
    }

    void _copy_from(const _rb_tree& o)
    {
        for (const_iterator it = o.begin(); it != o.end(); ++it) {
            if (insert_hint(end(), *it).is_null()) {
                clear();
                m_allocFailed = 1;
                return;
            }
        }
    }

    template <class... Args>
    pair<iterator, bool> _insert_at(bool left, _rb_node_base* parent, Args&&... args)
    {
        node* n = m_alloc.template allocate<node>(1);
        if (!n) {
            m_allocFailed = 1;
            return pair<iterator, bool>(iterator(nullptr), false);
        }
        new (static_cast<void*>(&n->value)) V(std::forward<Args>(args)...);
        // An empty tree links the first node as the header's left child (the root).
        _rb_insert_and_rebalance(left || parent == &m_header, n, parent, m_header);
        ++m_count;
        return pair<iterator, bool>(iterator(n), true);
    }

    void _destroy(node* n)
    {
        n->value.~V();
        m_alloc.deallocate(n);
    }

    void _erase_subtree(_rb_node_base* x)
    {
        while (x) {
            _erase_subtree(x->right);
            _rb_node_base* l = x->left;
            _destroy(static_cast<node*>(x));
            x = l;
        }
    }

    _rb_node_base* _lower_bound(const K& k) const
    {
        _rb_node_base* y = const_cast<_rb_node_base*>(&m_header);
        _rb_node_base* x = m_header.parent;
        while (x) {
            if (!m_less(_key(x), k)) {
                y = x;
                x = x->left;
            } else {
                x = x->right;
            }
        }
        return y;
    }

    _rb_node_base* _upper_bound(const K& k) const
    {
        _rb_node_base* y = const_cast<_rb_node_base*>(&m_header);
        _rb_node_base* x = m_header.parent;
        while (x) {
            if (m_less(k, _key(x))) {
                y = x;
                x = x->left;
            } else {
                x = x->right;
            }
        }
        return y;
    }

    int _verify_subtree(const _rb_node_base* n) const
    {
        if (!n)
            return 1;
        if (n->color == _rb_node_base::kRed &&
            ((n->left && n->left->color == _rb_node_base::kRed) ||
             (n->right && n->right->color == _rb_node_base::kRed)))
            return -1;
        if (n->left && (n->left->parent != n || !m_less(_key(n->left), _key(n))))
            return -1;
        if (n->right && (n->right->parent != n || !m_less(_key(n), _key(n->right))))
            return -1;
        int l = _verify_subtree(n->left), r = _verify_subtree(n->right);
        if (l < 0 || l != r)
            return -1;
        return l + (n->color == _rb_node_base::kBlack ? 1 : 0);
    }

    _rb_node_base m_header;
    Less m_less;
    A m_alloc;
    uint8 m_allocFailed = 0;
    uint64 m_count = 0;
};

} // namespace zp
