#pragma once

// StreamWriter writes protobuf-wire data straight into a Stream's own memory: it asks the stream
// for a window of writable bytes (GetWriteBuffer), fills it, asks for the next when it is full,
// and at Commit hands the unfilled rest back (Unwrite). TStreamContext is the context of one
// message: a top-level message is framed as group 0 (the byte 0x03 first, 0x04 last); a nested
// one is written into a memory stream of its own and, when finished, copied into its parent as
// a length-delimited field (nothing when it is empty).
//
// Every write answers false when the stream gives no window (or a source stream runs short);
// the bytes placed before stay, and the caller abandons the message.
//
// Threads: a writer and a context are used by one thread at a time.

#include "Platform/IO/MemStream.h"
#include "Platform/IO/Stream.h"
#include "Platform/Internet/Varint.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringA.h"

namespace zp {

class StreamWriter
{
public:
    enum WireType : uint32 {
        KVarint = 0,
        KFixed64 = 1,
        KLength = 2,
        KGroupStart = 3,
        KGroupEnd = 4
    };

    // No window yet: the first write asks for one.
    explicit StreamWriter(Stream* stream = nullptr) : m_stream(stream) {}
    ~StreamWriter() { Commit(); }
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // Commits, then writes into stream.
    void Reset(Stream* stream)
    {
        Commit();
        m_stream = stream;
    }
    Stream* GetStream() const { return m_stream; }

    // An 8-bit value takes one byte below 128, else two (the second is 1).
    bool WriteVarUInt8(uint8 v) { return WriteVarUInt64(v); }
    bool WriteVarUInt32(uint32 v) { return WriteVarUInt64(v); }
    bool WriteVarUInt64(uint64 v)
    {
        uint8 bytes[kMaxVarintBytes];
        return Write(bytes, EncodeVarint(v, bytes));
    }
    bool WriteTag(uint32 field, uint32 wire) { return WriteVarUInt64((uint64(field) << 3) | wire); }
    // Copies count bytes, taking as many windows as needed.
    bool Write(const void* data, uint64 count);
    // The length up to the first zero byte as a varint, then those bytes.
    bool WriteStringA(const char* text);
    bool WriteStringA(const StringABase& text) { return WriteStringA(text.GetPtr()); }
    // Moves source to its start and reads exactly count bytes from it into the windows.
    bool CopyStream(Stream& source, uint64 count);
    // The source's size as a varint, then its bytes.
    bool WriteStream(Stream& source);
    // Hands the unfilled part of the window back to the stream.
    void Commit();

private:
    // A window with at least one free byte (asking for minimum bytes); false when none is given.
    bool Reserve(uint64 minimum);

    uint8* m_cursor = nullptr;
    uint8* m_end = nullptr;
    Stream* m_stream = nullptr;
    StringA m_scratch;
};

// The context of one message being written.
class TStreamContext
{
public:
    // A top-level message into target (or, with none given, into a memory stream of the
    // context's own); its first byte 0x03 is written at once.
    explicit TStreamContext(const shared_ptr<Stream>& target);
    // A nested message, stored in parent under field when finished.
    TStreamContext(TStreamContext& parent, uint32 field);
    // Finishes the message when Finish was not called (its outcome is then lost).
    ~TStreamContext();
    TStreamContext(const TStreamContext&) = delete;
    TStreamContext& operator=(const TStreamContext&) = delete;

    StreamWriter& Writer() { return m_writer; }
    // The stream the message goes to (the own memory stream of a nested one).
    Stream& Output() { return m_target ? *m_target : m_own; }

    bool WriteVarintField(uint32 field, uint64 v)
    {
        return m_writer.WriteTag(field, StreamWriter::KVarint) && m_writer.WriteVarUInt64(v);
    }
    bool WriteSignedField(uint32 field, int64 v) { return WriteVarintField(field, ZigZag64(v)); }
    bool WriteFixed64Field(uint32 field, uint64 v);
    bool WriteBytesField(uint32 field, const void* data, uint64 count)
    {
        return m_writer.WriteTag(field, StreamWriter::KLength) && m_writer.WriteVarUInt64(count) &&
               m_writer.Write(data, count);
    }
    bool WriteTextField(uint32 field, const char* text)
    {
        return m_writer.WriteTag(field, StreamWriter::KLength) && m_writer.WriteStringA(text);
    }

    // Ends the message: top level, the byte 0x04 and a commit; nested, the own bytes into the
    // parent as a length-delimited field. False when a write failed (here or earlier, in Begin).
    bool Finish();

private:
    bool WriteFromStream();

    shared_ptr<Stream> m_target;
    BinMem m_own;
    StreamWriter m_writer;
    TStreamContext* m_parent = nullptr;
    uint32 m_field = 0;
    bool m_ok = true;
    bool m_finished = false;
};

} // namespace zp
