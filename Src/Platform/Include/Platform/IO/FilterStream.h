#pragma once

// FilterStream: a Stream over an inner stream that passes every byte through an ordered list of
// filters. Read mode (m_bRead, the default): raw bytes are read from the inner stream a staging
// buffer at a time and transformed before the caller sees them. Write mode: the caller's bytes
// collect in the staging buffer and go through the filters a block at a time; Close sends the
// final block with KFilterFinish.
//
// A filter takes its input buffer and an operation and returns a buffer it owns (kept between
// calls) holding its output, or null on failure; an empty output means "nothing for now".
// Copies of one filter share its state, so one filter serves one filter stream at a time.
//
// Failures: a failed filter fails the read or write (Read and Write return 0 and HasFailed()
// turns true; never a length that could be taken for something else); a short write to the
// inner stream is a failure too; the final pass of Close is checked and LastCloseSucceeded()
// tells its outcome afterwards.
//
// Tell and GetSize report the inner (unfiltered) side. Seeking is refused. Type code 7.
// Threads: one thread at a time, with its inner stream and filters.

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_vector.h"

namespace zp {

class FilterStream : public Stream
{
public:
    enum TFilterOp : int32 {
        KFilterData = 0,
        KFilterFinish = 1,
        KFilterFlush = 2,
    };
    using TFilter = function<BinMem*, BinMem&, TFilterOp>;
    using TFilters = vector<TFilter>;

    FilterStream();
    ~FilterStream() override;

    using Stream::Read;
    using Stream::Write;

    // Staging size 0 means 1024. Neither closes a previous inner stream nor changes the mode.
    bool Open(Stream* inner, const TFilters& filters, uint32 stagingSize);
    // Write mode: pushes the pending bytes with KFilterFlush.
    bool Flush();
    bool CompareInnerStreams(FilterStream& other);

    bool HasFailed() const { return m_failed; }
    bool LastCloseSucceeded() const { return m_closeOk; }

    // zlib level codes: 0, 1 -> 1, 2 -> 2, 3 -> 5, 4 -> 9, others the default. gzip: gzip
    // wrapper, else raw deflate. Empty filter when zlib refuses.
    static TFilter ZCompressFilter(int32 levelCode, bool gzip);
    // gzip: zlib or gzip header detected, else raw inflate. Read mode only.
    static TFilter ZUncompressFilter(bool gzip);
    static TFilter PassFilter();

    // --- Stream ---
    void Close() override;
    int64 GetSize() override;
    bool SetSize(int64) override { return false; }
    bool Grow(int64) override { return false; }
    bool Seek(int64, int32) override { return false; }
    bool SeekStart() override { return false; }
    bool SeekEnd() override { return false; }
    int64 Tell() override;
    bool Skip(int64 n) override;
    uint64 Read(void* data, uint64 n) override;
    uint64 Write(const void* data, uint64 n) override;
    bool Unwrite(uint64 n) override;
    uint64 GetWriteBuffer(void** window, uint64 n) override;
    uint64 GetReadBuffer(const void** window, uint64 n) override;
    bool CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length) override;
    bool IsOpen() override { return m_inner != nullptr; }
    bool IsEOF() override;
    int32 GetType() override { return StreamFilter; }

    bool m_bRead = true;

private:
    // Read mode: the next staging buffer through the filters. -1 failure, else the bytes read.
    int64 Refill();
    // Runs the filters; the last output or null.
    BinMem* Pass(BinMem& input, TFilterOp op);
    // Write mode: one block through the filters to the inner stream; false on failure.
    bool Push(BinMem& block, TFilterOp op, bool emptyStops);
    uint64 Remaining() const { return m_output ? m_output->GetRemaining() : 0; }

    Stream* m_inner = nullptr;
    BinMem m_staging;
    BinMem* m_output = nullptr;
    TFilters m_filters;
    bool m_failed = false;
    bool m_closeOk = true;
};

} // namespace zp
