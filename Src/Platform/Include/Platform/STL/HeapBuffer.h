#pragma once

// HeapBuffer: a raw byte buffer of the core heap (data pointer and size in bytes).
// A failed resize answers false and leaves the buffer exactly as it was (data and size).

#include "Platform/STL/stl_base.h"

namespace zp {

class HeapBuffer
{
public:
    HeapBuffer() = default;
    ~HeapBuffer() { Resize(0); }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    HeapBuffer(HeapBuffer&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
    {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    HeapBuffer& operator=(HeapBuffer&& other) noexcept
    {
        if (this != &other) {
            Resize(0);
            m_data = other.m_data;
            m_size = other.m_size;
            other.m_data = nullptr;
            other.m_size = 0;
        }
        return *this;
    }

    // Nothing when the size is unchanged; 0 frees the data; else resizes keeping the contents up
    // to the smaller size.
    bool Resize(uint64 size)
    {
        if (size == m_size)
            return true;
        if (size == 0) {
            _stl_free(m_data);
            m_data = nullptr;
            m_size = 0;
            return true;
        }
        void* p = _stl_realloc(m_data, size);
        if (!p)
            return false;
        m_data = static_cast<uint8*>(p);
        m_size = size;
        return true;
    }

    // Frees the held data, then owns the given memory-manager block of size bytes.
    void Adopt(void* data, uint64 size)
    {
        Resize(0);
        m_data = static_cast<uint8*>(data);
        m_size = data ? size : 0;
    }

    uint8* GetData() const { return m_data; }
    uint64 GetSize() const { return m_size; }

private:
    uint8* m_data = nullptr;
    uint64 m_size = 0;
};

} // namespace zp
