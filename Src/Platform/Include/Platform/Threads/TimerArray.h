#pragma once

// The ordered sequence behind the timers' observer lists and the manager's registrations: append
// at the end, erase anywhere, index access. Elements are plain values (pointers, small records).
// A failed growth leaves the array as it was and answers false.
//
// Threads: none; the owner guards it.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

#include <cstring>
#include <type_traits>

namespace zp {

template <class T> class TimerArray
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");

public:
    TimerArray() = default;
    ~TimerArray() { CoreFree(m_data); }
    TimerArray(const TimerArray&) = delete;
    TimerArray& operator=(const TimerArray&) = delete;

    uint32 Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    T& operator[](uint32 i) { return m_data[i]; }
    const T& operator[](uint32 i) const { return m_data[i]; }

    bool Append(const T& value)
    {
        if (m_size == m_capacity) {
            uint32 capacity = m_capacity ? m_capacity * 2 : 8;
            if (capacity < m_capacity)
                return false;
            void* p = CoreRealloc(m_data, static_cast<uint64>(capacity) * sizeof(T));
            if (!p)
                return false;
            m_data = static_cast<T*>(p);
            m_capacity = capacity;
        }
        m_data[m_size++] = value;
        return true;
    }

    void Erase(uint32 i)
    {
        if (i >= m_size)
            return;
        memmove(static_cast<void*>(m_data + i), m_data + i + 1, (m_size - i - 1) * sizeof(T));
        --m_size;
    }

    void Clear() { m_size = 0; }

    void Swap(TimerArray& other)
    {
        T* data = m_data;
        uint32 size = m_size;
        uint32 capacity = m_capacity;
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = data;
        other.m_size = size;
        other.m_capacity = capacity;
    }

private:
    T* m_data = nullptr;
    uint32 m_size = 0;
    uint32 m_capacity = 0;
};

} // namespace zp
