// The filter stream and its zlib and pass-through filters.

#include "Platform/IO/FilterStream.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

namespace {
constexpr uint64 KCopyBlock = 256 * 1024;
}

FilterStream::FilterStream() : m_staging(1) {}

FilterStream::~FilterStream()
{
    Close();
}

bool FilterStream::Open(Stream* inner, const TFilters& filters, uint32 stagingSize)
{
    if (!inner || !m_staging.Create(stagingSize ? stagingSize : 1024, true))
        return false;
    m_inner = inner;
    m_filters = filters;
    if (m_filters.size() != filters.size())
        return false;
    m_output = nullptr;
    m_failed = false;
    m_closeOk = true;
    return true;
}

BinMem* FilterStream::Pass(BinMem& input, TFilterOp op)
{
    BinMem* cur = &input;
    for (uint64 i = 0; i < m_filters.size(); ++i) {
        cur->SeekStart();
        cur = m_filters[i](*cur, op);
        if (!cur) {
            m_failed = true;
            return nullptr;
        }
    }
    return cur;
}

int64 FilterStream::Refill()
{
    const uint64 got = m_inner->Read(m_staging.GetData(), m_staging.GetCapacity());
    m_staging.SetSize(int64(got));
    m_staging.SeekStart();
    BinMem* out = Pass(m_staging, KFilterData);
    if (!out)
        return -1;
    if (out != &m_staging || m_filters.size() == 0)
        out->SeekStart();
    m_output = out;
    return int64(got);
}

uint64 FilterStream::Read(void* data, uint64 n)
{
    if (!m_inner || !m_bRead || m_failed)
        return 0;
    uint8* p = static_cast<uint8*>(data);
    uint64 done = 0;
    while (done < n) {
        if (Remaining())
            done += m_output->Read(p + done, n - done);
        if (done >= n)
            break;
        const int64 got = Refill();
        if (got < 0)
            return 0; // the failure is reported, not a short count
        if (got == 0 && !Remaining())
            break;
    }
    return done;
}

bool FilterStream::Skip(int64 n)
{
    if (!m_inner || !m_bRead || n < 0 || m_failed)
        return false;
    uint64 left = uint64(n);
    while (left > 0) {
        uint64 step = Remaining() < left ? Remaining() : left;
        if (step && !m_output->Skip(int64(step)))
            return false;
        left -= step;
        if (left == 0)
            break;
        const int64 got = Refill();
        if (got < 0 || (got == 0 && !Remaining()))
            return false;
    }
    return true;
}

uint64 FilterStream::GetReadBuffer(const void** window, uint64 n)
{
    if (!m_inner || !m_bRead || m_failed)
        return 0;
    if (!Remaining() && Refill() <= 0 && !Remaining())
        return 0;
    return m_output ? m_output->GetReadBuffer(window, n) : 0;
}

bool FilterStream::Push(BinMem& block, TFilterOp op, bool emptyStops)
{
    BinMem* out = Pass(block, op);
    if (!out)
        return false;
    const uint64 size = uint64(out->GetSize());
    if (size == 0 && emptyStops)
        return true;
    if (m_inner->Write(out->GetData(), size) != size) {
        m_failed = true;
        return false;
    }
    return true;
}

uint64 FilterStream::Write(const void* data, uint64 n)
{
    if (!m_inner || m_bRead || m_failed)
        return 0;
    const uint8* p = static_cast<const uint8*>(data);
    const uint64 cap = m_staging.GetCapacity();
    uint64 taken = 0;
    while (taken < n) {
        const uint64 before = taken;
        if (m_staging.GetSize() == 0 && n - taken > cap) {
            // Straight from the caller's memory, no copy.
            BinMem block(p + taken, cap, false);
            taken += cap;
            if (!Push(block, KFilterData, true))
                return before;
            continue;
        }
        uint64 room = cap - uint64(m_staging.Tell());
        uint64 k = n - taken < room ? n - taken : room;
        m_staging.Write(p + taken, k);
        taken += k;
        if (taken == n)
            return n; // waits in the staging buffer
        if (!Push(m_staging, KFilterData, true))
            return before;
        m_staging.SetSize(0);
        m_staging.SeekStart();
    }
    return taken;
}

bool FilterStream::Unwrite(uint64 n)
{
    if (!m_inner || m_bRead)
        return false;
    const uint64 pending = uint64(m_staging.GetSize());
    if (pending > n) {
        m_staging.SetSize(int64(pending - n));
        m_staging.SeekEnd();
    }
    return true;
}

uint64 FilterStream::GetWriteBuffer(void** window, uint64 n)
{
    if (!m_inner || m_bRead || m_failed)
        return 0;
    const uint64 cap = m_staging.GetCapacity();
    if (uint64(m_staging.GetSize()) >= cap) {
        if (!Push(m_staging, KFilterData, true))
            return 0;
        m_staging.SetSize(0);
        m_staging.SeekStart();
    }
    const uint64 room = cap - uint64(m_staging.Tell());
    return m_staging.GetWriteBuffer(window, n == 0 || n > room ? room : n);
}

bool FilterStream::Flush()
{
    if (!m_inner || m_bRead || m_failed)
        return false;
    if (m_staging.GetSize() == 0)
        return true;
    BinMem* out = Pass(m_staging, KFilterFlush);
    if (!out || out->GetSize() == 0)
        return false;
    const uint64 size = uint64(out->GetSize());
    if (m_inner->Write(out->GetData(), size) != size) {
        m_failed = true;
        return false;
    }
    m_staging.SetSize(0);
    m_staging.SeekStart();
    return true;
}

void FilterStream::Close()
{
    if (!m_inner)
        return;
    if (!m_bRead)
        m_closeOk = !m_failed && Push(m_staging, KFilterFinish, false);
    m_inner = nullptr;
    m_output = nullptr;
}

int64 FilterStream::GetSize()
{
    return m_inner ? m_inner->GetSize() : 0;
}

int64 FilterStream::Tell()
{
    return m_inner ? m_inner->Tell() : 0;
}

bool FilterStream::IsEOF()
{
    return m_inner && m_bRead && m_output && m_inner->IsEOF() && !Remaining();
}

bool FilterStream::CopyTo(Stream& target, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    if (!m_inner)
        return true;
    uint8* block = static_cast<uint8*>(CoreAlloc(KCopyBlock));
    bool ok = block && sourceOffset == 0 && length == 0 && Tell() <= 0 &&
              target.Seek(targetOffset, SeekFromStart);
    while (ok) {
        const uint64 got = Read(block, KCopyBlock);
        if (m_failed)
            ok = false;
        else if (got == 0)
            break;
        else
            ok = target.Write(block, got) == got;
    }
    if (block)
        CoreFree(block);
    return ok;
}

bool FilterStream::CopyFrom(Stream& source, int64 sourceOffset, int64 targetOffset, uint64 length)
{
    uint8* block = static_cast<uint8*>(CoreAlloc(KCopyBlock));
    bool ok = block && targetOffset == 0 && length == 0 && Tell() <= 0 &&
              source.Seek(sourceOffset, SeekFromStart);
    while (ok) {
        const uint64 got = source.Read(block, KCopyBlock);
        if (got == 0)
            break;
        ok = Write(block, got) == got;
    }
    if (block)
        CoreFree(block);
    return ok;
}

bool FilterStream::CompareInnerStreams(FilterStream& other)
{
    if (!m_inner || !other.m_inner)
        return false;
    const int64 a = m_inner->Tell(), b = other.m_inner->Tell();
    const bool same = CompareStreams(*m_inner, *other.m_inner);
    m_inner->Seek(a, SeekFromStart);
    other.m_inner->Seek(b, SeekFromStart);
    return same;
}

// --- Filters ---

namespace {

struct CompressState
{
    Deflater deflater;
    BinMem output;
};

struct UncompressState
{
    Inflater inflater;
    BinMem output;
};

} // namespace

FilterStream::TFilter FilterStream::ZCompressFilter(int32 levelCode, bool gzip)
{
    shared_ptr<CompressState> state = make_shared<CompressState>();
    if (!state || !state->deflater.Init(levelCode, gzip))
        return TFilter();
    return TFilter([state](BinMem& in, TFilterOp op) -> BinMem* {
        BinMem& out = state->output;
        const uint32 size = uint32(in.GetSize());
        if (op == KFilterData || op == KFilterFinish) {
            if (!out.Create(size ? size : 1, true) ||
                !state->deflater.DeflateTo(in.GetData(), size, out, op == KFilterFinish))
                return nullptr;
            return &out;
        }
        if (op != KFilterFlush)
            return nullptr;
        if (!out.Create(size ? size : 1, true))
            return nullptr;
        if (size && !state->deflater.DeflateTo(in.GetData(), size, out, false))
            return nullptr;
        return state->deflater.Flush(out) ? &out : nullptr;
    });
}

FilterStream::TFilter FilterStream::ZUncompressFilter(bool gzip)
{
    shared_ptr<UncompressState> state = make_shared<UncompressState>();
    if (!state || !state->inflater.Init(gzip))
        return TFilter();
    return TFilter([state](BinMem& in, TFilterOp op) -> BinMem* {
        if (op != KFilterData)
            return nullptr;
        BinMem& out = state->output;
        const uint32 size = uint32(in.GetSize());
        if (!out.Create(size ? size : 1, true) || !state->inflater.Inflate(in.GetData(), size, out))
            return nullptr;
        out.SeekStart();
        return &out;
    });
}

FilterStream::TFilter FilterStream::PassFilter()
{
    return TFilter([](BinMem& in, TFilterOp) -> BinMem* {
        in.SeekStart();
        return &in;
    });
}

} // namespace zp
