#pragma once

// chain_cache: pooled chains of small records. The records live in a deque (they never move);
// free records form a singly linked free list. alloc hands records to a caller's chain, free
// gives a whole chain back. One thread at a time.

#include "Platform/STL/stl_deque.h"

namespace zp {

template <class T> class chain_cache
{
public:
    struct record
    {
        T value;
        record* next;
    };
    struct chain
    {
        record* first = nullptr;
        record* last = nullptr;
        uint32 count = 0;
    };

    explicit chain_cache(uint32 growthStep = 16) : m_growth(growthStep ? growthStep : 1) {}
    chain_cache(const chain_cache&) = delete;
    chain_cache& operator=(const chain_cache&) = delete;

    // Appends nobjs records to c, growing the pool by max(missing, growth step) when fewer are
    // free. False (chain and pool unchanged) for 0 records or when the pool cannot grow.
    bool alloc(uint32 nobjs, chain& c)
    {
        ZP_STL_ASSERT(nobjs, "zp::chain_cache::alloc");
        if (nobjs == 0)
            return false;
        if (m_freeCount < nobjs) {
            uint32 missing = nobjs - m_freeCount;
            uint32 grow = missing > m_growth ? missing : m_growth;
            if (!m_pool.reserve_back(grow))
                return false;
            for (uint32 i = 0; i < grow; ++i) {
                m_pool.emplace_back();
                record* r = &m_pool.back();
                r->next = m_free;
                m_free = r;
            }
            m_freeCount += grow;
        }
        for (uint32 i = 0; i < nobjs; ++i) {
            record* r = m_free;
            m_free = r->next;
            r->next = nullptr;
            if (c.last)
                c.last->next = r;
            else
                c.first = r;
            c.last = r;
        }
        c.count += nobjs;
        m_freeCount -= nobjs;
        return true;
    }

    // Gives every record of c back; c becomes empty.
    void free(chain& c)
    {
        if (!c.first)
            return;
        c.last->next = m_free;
        m_free = c.first;
        m_freeCount += c.count;
        c = chain();
    }

    uint32 GetFreeCount() const { return m_freeCount; }
    uint64 GetPoolSize() const { return m_pool.size(); }

private:
    deque<record> m_pool;
    record* m_free = nullptr;
    uint32 m_freeCount = 0;
    uint32 m_growth;
};

} // namespace zp
