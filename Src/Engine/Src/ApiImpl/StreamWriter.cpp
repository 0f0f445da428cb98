#include "Engine/ApiImpl/StreamWriter.h"

#include <cstring>

namespace zp {

bool StreamWriter::Reserve(uint64 minimum)
{
    if (m_cursor != m_end)
        return true;
    if (!m_stream)
        return false;
    void* window = nullptr;
    const uint64 size = m_stream->GetWriteBuffer(&window, minimum);
    if (size == 0 || !window) {
        m_cursor = m_end = nullptr;
        return false;
    }
    m_cursor = static_cast<uint8*>(window);
    m_end = m_cursor + size;
    return true;
}

bool StreamWriter::Write(const void* data, uint64 count)
{
    const uint8* from = static_cast<const uint8*>(data);
    while (count > 0) {
        if (!Reserve(count))
            return false;
        const uint64 room = uint64(m_end - m_cursor);
        const uint64 k = count < room ? count : room;
        std::memcpy(m_cursor, from, k);
        m_cursor += k;
        from += k;
        count -= k;
    }
    return true;
}

bool StreamWriter::WriteStringA(const char* text)
{
    const uint64 length = text ? std::strlen(text) : 0;
    return WriteVarUInt64(length) && Write(text, length);
}

bool StreamWriter::CopyStream(Stream& source, uint64 count)
{
    if (count == 0)
        return true;
    if (!source.SeekStart())
        return false;
    while (count > 0) {
        if (!Reserve(count))
            return false;
        const uint64 room = uint64(m_end - m_cursor);
        const uint64 k = count < room ? count : room;
        const uint64 got = source.Read(m_cursor, k);
        m_cursor += got;
        if (got != k)
            return false;
        count -= k;
    }
    return true;
}

bool StreamWriter::WriteStream(Stream& source)
{
    const int64 size = source.GetSize();
    if (size < 0)
        return false;
    return WriteVarUInt64(uint64(size)) && CopyStream(source, uint64(size));
}

void StreamWriter::Commit()
{
    if (m_stream && m_cursor != m_end)
        m_stream->Unwrite(uint64(m_end - m_cursor));
    m_cursor = m_end = nullptr;
}

TStreamContext::TStreamContext(const shared_ptr<Stream>& target) : m_target(target)
{
    m_writer.Reset(&Output());
    m_ok = m_writer.WriteTag(0, StreamWriter::KGroupStart);
}

TStreamContext::TStreamContext(TStreamContext& parent, uint32 field)
    : m_parent(&parent), m_field(field)
{
    m_own.SetSize(0);
    m_own.SeekStart();
    m_writer.Reset(&m_own);
}

TStreamContext::~TStreamContext()
{
    if (!m_finished)
        Finish();
    m_writer.Commit();
}

bool TStreamContext::WriteFixed64Field(uint32 field, uint64 v)
{
    uint8 bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8(v >> (8 * i));
    return m_writer.WriteTag(field, StreamWriter::KFixed64) && m_writer.Write(bytes, 8);
}

bool TStreamContext::Finish()
{
    if (m_finished)
        return m_ok;
    m_finished = true;
    m_ok = WriteFromStream() && m_ok;
    return m_ok;
}

bool TStreamContext::WriteFromStream()
{
    if (!m_parent) {
        const bool ok = m_writer.WriteTag(0, StreamWriter::KGroupEnd);
        m_writer.Commit();
        return ok;
    }
    m_writer.Commit();
    const int64 size = m_own.GetSize();
    if (size <= 0)
        return true; // an empty nested message leaves no trace
    StreamWriter& parent = m_parent->m_writer;
    return parent.WriteTag(m_field, StreamWriter::KLength) && parent.WriteVarUInt64(uint64(size)) &&
           parent.CopyStream(m_own, uint64(size));
}

} // namespace zp
