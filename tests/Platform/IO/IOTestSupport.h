#pragma once

// Shared pieces of the stream tests: the platform fixture, byte helpers and a plain stream over a
// byte string that keeps every default of the Stream base and can fail on demand.

#include "../Utils/PlatformFixture.h"

#include "Platform/IO/MemStream.h"
#include "Platform/IO/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace zptest {

using Bytes = std::vector<zp::uint8>;

inline Bytes Content(zp::BinMem& m)
{
    return Bytes(m.GetData(), m.GetData() + m.GetSize());
}

inline Bytes B(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<zp::uint8>(x));
    return b;
}

inline Bytes B(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A file-like stream (type 0) over a byte string: only the primitives are its own. Writes stop
// after m_writeLimit bytes in all (a full disk); reads deliver at most m_readChunk bytes per call.
class PlainStream : public zp::Stream
{
public:
    PlainStream() = default;
    explicit PlainStream(const Bytes& data) : m_data(data) {}

    Bytes m_data;
    zp::int64 m_pos = 0;
    zp::uint64 m_writeLimit = ~zp::uint64(0);
    zp::uint64 m_readChunk = ~zp::uint64(0);
    zp::uint64 m_written = 0;

    void Close() override { m_data.clear(); }
    zp::int64 GetSize() override { return static_cast<zp::int64>(m_data.size()); }
    bool SetSize(zp::int64 n) override
    {
        m_data.resize(static_cast<size_t>(n));
        if (m_pos > n)
            m_pos = n;
        return true;
    }
    bool Seek(zp::int64 offset, zp::int32 origin) override
    {
        zp::int64 base = origin == 0 ? 0 : origin == 1 ? m_pos : GetSize();
        if (origin < 0 || origin > 2 || base + offset < 0)
            return false;
        m_pos = base + offset;
        return true;
    }
    bool SeekStart() override { return Seek(0, 0); }
    bool SeekEnd() override { return Seek(0, 2); }
    zp::int64 Tell() override { return m_pos; }
    bool Skip(zp::int64 n) override { return Seek(n, 1); }
    using zp::Stream::Read;
    using zp::Stream::Write;
    zp::uint64 Read(void* data, zp::uint64 n) override
    {
        zp::uint64 left = m_pos < GetSize() ? static_cast<zp::uint64>(GetSize() - m_pos) : 0;
        n = std::min({n, left, m_readChunk});
        if (n)
            std::memcpy(data, m_data.data() + m_pos, n);
        m_pos += static_cast<zp::int64>(n);
        return n;
    }
    zp::uint64 Write(const void* data, zp::uint64 n) override
    {
        n = std::min(n, m_writeLimit - m_written);
        if (m_data.size() < static_cast<size_t>(m_pos) + n)
            m_data.resize(static_cast<size_t>(m_pos) + n);
        if (n)
            std::memcpy(m_data.data() + m_pos, data, n);
        m_pos += static_cast<zp::int64>(n);
        m_written += n;
        return n;
    }
    bool CopyTo(zp::Stream&, zp::int64, zp::int64, zp::uint64) override { return false; }
    bool CopyFrom(zp::Stream&, zp::int64, zp::int64, zp::uint64) override { return false; }
    bool IsOpen() override { return true; }
    zp::int32 GetType() override { return zp::StreamFile; }
};

} // namespace zptest
