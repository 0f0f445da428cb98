#pragma once

// shash_map: an open-addressing hash table of fixed size (a prime chosen at initialisation; it
// never rehashes) with double hashing. Keys are stored inline; one key value (all bits set by
// default) marks an empty slot and can never be inserted.
//
// Probe sequence of key k over P slots: h = hash(k) mod P, then h + s, h + 2s, ... mod P with
// s = P - 2 - (h mod (P - 2)); s is in [1, P - 2], so the sequence visits every slot. Once a key
// has been erased, chains may have gaps, so lookups scan as many positions as the longest probe
// sequence so far instead of stopping at the first empty slot.
//
// Both remainders are taken by multiplication with constants made when P is chosen (exact for
// every 64-bit hash and 32-bit home, as a division gives), not by a division per look-up.

#include "Platform/STL/stl_allocator.h"

namespace zp {

// The core's hash functors reduce to the key's own value.
template <class K> struct shash_hash
{
    uint64 operator()(const K& k) const
    {
        if constexpr (std::is_pointer<K>::value)
            return uint64(reinterpret_cast<uintptr_t>(k));
        else if constexpr (std::is_enum<K>::value)
            return uint64(std::make_unsigned_t<std::underlying_type_t<K>>(k));
        else
            return uint64(std::make_unsigned_t<K>(k));
    }
};

template <class K> inline K _shash_all_ones()
{
    if constexpr (std::is_pointer<K>::value)
        return reinterpret_cast<K>(~uintptr_t(0));
    else
        return K(~std::make_unsigned_t<K>(0));
}

__extension__ typedef unsigned __int128 _shash_u128;

// Remainders by a fixed divisor d (1 <= d < 2^32) through multiplication: with
// m = floor((2^F - 1) / d) + 1, a mod d = ((m a mod 2^F) d) >> F, exact for every a of F / 2
// bits (F = 128 for 64-bit a, 64 for 32-bit a; for d = 1, m wraps to 0 and so does the result).
inline _shash_u128 _shash_magic64(uint32 d)
{
    return ~_shash_u128(0) / d + 1;
}
inline uint64 _shash_magic32(uint32 d)
{
    return ~uint64(0) / d + 1;
}
inline uint32 _shash_mod64(uint64 a, _shash_u128 m, uint32 d)
{
    const _shash_u128 low = m * a;
    const _shash_u128 bottom = _shash_u128(uint64(low)) * d;
    const _shash_u128 top = _shash_u128(uint64(low >> 64)) * d;
    return uint32((top + (bottom >> 64)) >> 64);
}
inline uint32 _shash_mod32(uint32 a, uint64 m, uint32 d)
{
    return uint32((_shash_u128(m * a) * d) >> 64);
}

template <class K, class V> struct _shash_map_element
{
    K first;
    V second;
};

// First prime at or above n (n >= 3); 0 when none fits in 32 bits.
inline uint32 _shash_prime_at_least(uint64 n)
{
    for (uint64 c = n < 3 ? 3 : n; c <= 0xFFFFFFFFull; ++c) {
        bool prime = c % 2 != 0 || c == 2;
        for (uint64 d = 3; prime && d * d <= c; d += 2)
            prime = c % d != 0;
        if (prime)
            return uint32(c);
    }
    return 0;
}

template <class E, class K, class H = shash_hash<K>> class _shash
{
public:
    _shash() : m_emptyKey(_shash_all_ones<K>()) {}
    explicit _shash(const K& emptyKey) : m_emptyKey(emptyKey) {}
    virtual ~_shash() { _free_slots(); }
    _shash(const _shash&) = delete;
    _shash& operator=(const _shash&) = delete;

    // Slot 0: empties a slot (writes the empty key) and clears its value.
    virtual void ClearSlot(E& slot)
    {
        slot.first = m_emptyKey;
        ClearValue(slot);
    }
    // Slot 1: nothing for plain values.
    virtual void ClearValue(E& slot) {}

    // Room for about n keys at the given maximum load factor (above 0, at most 1.1). n = 0 frees
    // the slots. False (table unchanged) for a bad load factor or when the slots cannot be had.
    bool Init(uint32 n, float maxLoad)
    {
        if (!(maxLoad > 0.0f) || maxLoad > 1.1f)
            return false;
        if (n == 0) {
            _free_slots();
            m_maxLoad = maxLoad;
            return true;
        }
        uint32 p = _shash_prime_at_least(n < 3 ? 3 : n);
        if (p == 0)
            return false;
        E* slots = heap_allocator().template allocate<E>(p);
        if (!slots)
            return false;
        _free_slots();
        m_slots = slots;
        m_slotCount = p;
        m_homeMagic = _shash_magic64(p);
        m_stepMagic = _shash_magic32(p - 2);
        for (uint32 i = 0; i < p; ++i) {
            new (static_cast<void*>(&slots[i])) E();
            slots[i].first = m_emptyKey;
        }
        m_maxLoad = maxLoad;
        return true;
    }

    // The slot holding k (found = true) or a new slot for it (found = false); null for the empty
    // key, when no free slot is found or when the table is at its load limit.
    E* FindOrInsert(const K& k, bool& found)
    {
        found = false;
        if (k == m_emptyKey || m_slotCount == 0)
            return nullptr;
        uint32 h = _home(k);
        if (m_slots[h].first == k) {
            found = true;
            return &m_slots[h];
        }
        uint32 s = _step(h);
        if (m_erased) {
            if (E* e = _scan(k, h, s)) {
                found = true;
                return e;
            }
        }
        uint32 pos = h;
        for (uint32 probe = 0; probe < m_slotCount; ++probe) {
            E& e = m_slots[pos];
            if (!m_erased && e.first == k) {
                found = true;
                return &e;
            }
            if (e.first == m_emptyKey) {
                if (!_has_room())
                    return nullptr;
                e.first = k;
                ++m_used;
                if (probe + 1 > m_longest)
                    m_longest = probe + 1;
                return &e;
            }
            pos = _next(pos, s);
        }
        return nullptr;
    }

    E* Find(const K& k) const
    {
        if (k == m_emptyKey || m_slotCount == 0)
            return nullptr;
        uint32 h = _home(k);
        uint32 s = _step(h);
        if (m_erased)
            return _scan(k, h, s);
        uint32 pos = h;
        for (uint32 probe = 0; probe < m_slotCount; ++probe) {
            E& e = m_slots[pos];
            if (e.first == k)
                return &e;
            if (e.first == m_emptyKey)
                return nullptr;
            pos = _next(pos, s);
        }
        return nullptr;
    }

    // Empties a used slot: slot virtual 0, one fewer used, erased flag set.
    void EraseSlot(E* slot)
    {
        ClearSlot(*slot);
        --m_used;
        m_erased = 1;
    }
    bool Erase(const K& k)
    {
        E* e = Find(k);
        if (!e)
            return false;
        EraseSlot(e);
        return true;
    }

    // Empties every slot; counts and the erased flag start again.
    void Clear()
    {
        for (uint32 i = 0; i < m_slotCount; ++i)
            if (!(m_slots[i].first == m_emptyKey))
                ClearSlot(m_slots[i]);
        m_used = 0;
        m_longest = 0;
        m_erased = 0;
    }

    uint32 GetSlotCount() const { return m_slotCount; }
    uint32 GetUsedCount() const { return m_used; }
    E* GetSlot(uint32 i) const { return &m_slots[i]; }
    int32 GetSlotIndex(const E* e) const { return int32(e - m_slots); }
    bool IsEmptySlot(const E& e) const { return e.first == m_emptyKey; }
    const K& GetEmptyKey() const { return m_emptyKey; }

protected:
    E* m_slots = nullptr;
    uint32 m_slotCount = 0;
    uint32 m_used = 0;
    uint32 m_longest = 0;
    K m_emptyKey;
    float m_maxLoad = 1.0f;
    uint8 m_erased = 0;
    _shash_u128 m_homeMagic = 0; // _shash_magic64(P)
    uint64 m_stepMagic = 0;      // _shash_magic32(P - 2)

private:
    uint32 _home(const K& k) const { return _shash_mod64(H()(k), m_homeMagic, m_slotCount); }
    uint32 _step(uint32 h) const
    {
        // P - 2 is at least 1 for P >= 3 (its constant is then 0, and so is the remainder).
        return m_slotCount - 2 - _shash_mod32(h, m_stepMagic, m_slotCount - 2);
    }
    uint32 _next(uint32 pos, uint32 s) const
    {
        uint64 n = uint64(pos) + s;
        return uint32(n >= m_slotCount ? n - m_slotCount : n);
    }
    // Refused once the used count exceeds P x the maximum load factor (and, whatever the
    // factor, when every slot is used).
    bool _has_room() const
    {
        return double(m_used) <= double(m_slotCount) * double(m_maxLoad) && m_used < m_slotCount;
    }
    E* _scan(const K& k, uint32 h, uint32 s) const
    {
        uint32 pos = h;
        for (uint32 probe = 0; probe < m_longest; ++probe) {
            if (m_slots[pos].first == k)
                return &m_slots[pos];
            pos = _next(pos, s);
        }
        return nullptr;
    }
    void _free_slots()
    {
        if (!m_slots)
            return;
        for (uint32 i = 0; i < m_slotCount; ++i)
            m_slots[i].~E();
        heap_allocator().deallocate(m_slots);
        m_slots = nullptr;
        m_slotCount = 0;
        m_used = 0;
        m_longest = 0;
        m_erased = 0;
    }
};

template <class K, class V, class H = shash_hash<K>>
class shash_map : public _shash<_shash_map_element<K, V>, K, H>
{
    using Base = _shash<_shash_map_element<K, V>, K, H>;

public:
    using element = _shash_map_element<K, V>;
    using Base::Base;

    // The value of k, or null.
    V* FindValue(const K& k) const
    {
        element* e = this->Find(k);
        return e ? &e->second : nullptr;
    }
    // Stores k -> v (replacing the old value); false when no slot can be had.
    bool Set(const K& k, const V& v)
    {
        bool found = false;
        element* e = this->FindOrInsert(k, found);
        if (!e)
            return false;
        e->second = v;
        return true;
    }
};

} // namespace zp
