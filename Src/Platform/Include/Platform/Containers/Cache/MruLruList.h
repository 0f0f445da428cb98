#pragma once

// mru_lru_list: a growing pool of nodes reused least recently used first. The nodes live in a
// deque (they never move) and form one circular doubly linked list; the head is the most
// recently used node and the node after it the least recently used.
// One thread at a time (or under its owner's lock).

#include "Platform/STL/stl_deque.h"

namespace zp {

template <class T> class mru_lru_list : public zpAlloc
{
public:
    struct node
    {
        T value;
        node* prev;
        node* next;
        uint8 used; // handed out at least once
    };

    mru_lru_list() = default;
    virtual ~mru_lru_list() = default;
    mru_lru_list(const mru_lru_list&) = delete;
    mru_lru_list& operator=(const mru_lru_list&) = delete;

    // Whether a node in use may be given out again (default: yes).
    virtual bool MayFree(node& n) { return true; }
    // Called for a node in use that is being given out again.
    virtual void OnRelease(node& n) {}
    // Nodes added when no node may be freed.
    virtual uint32 GrowthStep() { return 10; }

    // n counts nodes (byCount) or bytes (then n / node size + 1 nodes). The pool only grows, to
    // n + 1 nodes; 0 empties it. False when the nodes cannot be had (the pool keeps what it had).
    bool SetCapacity(uint64 n, bool byCount)
    {
        if (!byCount)
            n = n / sizeof(node) + 1;
        if (n == 0) {
            m_nodes.clear();
            m_head = nullptr;
            return true;
        }
        uint64 target = n + 1;
        return target <= m_nodes.size() || _grow(target - m_nodes.size());
    }

    // The least recently used node that may be freed (the LRU node and at most 9 more are
    // examined), now the most recently used; the pool grows by GrowthStep() when none may.
    // Null when the pool cannot grow.
    node* Acquire()
    {
        node* found = nullptr;
        if (m_head) {
            node* n = m_head->next;
            for (int i = 0; i < 10; ++i, n = n->next) {
                if (!n->used || MayFree(*n)) {
                    found = n;
                    break;
                }
                if (n == m_head)
                    break;
            }
        }
        if (!found) {
            if (!_grow(GrowthStep()))
                return nullptr;
            found = m_head->next;
        }
        if (found->used)
            OnRelease(*found);
        found->used = 1;
        MoveToFront(found);
        return found;
    }

    void MoveToFront(node* n)
    {
        if (n == m_head)
            return;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        n->prev = m_head;
        n->next = m_head->next;
        m_head->next->prev = n;
        m_head->next = n;
        m_head = n;
    }

    node* GetHead() const { return m_head; }
    uint64 GetNodeCount() const { return m_nodes.size(); }

private:
    // count new nodes linked at the least recently used end; all or nothing.
    bool _grow(uint64 count)
    {
        if (count == 0)
            return true;
        uint64 before = m_nodes.size();
        if (!m_nodes.reserve_back(count))
            return false;
        for (uint64 i = 0; i < count; ++i) {
            m_nodes.emplace_back();
            node* n = &m_nodes.back();
            n->used = 0;
            if (!m_head) {
                n->prev = n->next = n;
                m_head = n;
                continue;
            }
            n->prev = m_head;
            n->next = m_head->next;
            m_head->next->prev = n;
            m_head->next = n;
        }
        (void)before;
        return true;
    }

    deque<node> m_nodes;
    node* m_head = nullptr;
};

} // namespace zp
