// The protobuf-wire struct decoder: its state machine, field table and the non-template field
// decoders.

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/TextConv.h"

#include <cstring>

namespace zp {

// --- CBInput ---

uint64 CBInput::Skip(uint64 n)
{
    uint64 avail = Available();
    if (n > avail)
        n = avail;
    if (n == 0)
        return 0;
    if (m_mem) {
        m_mem->AdvanceCursor(n);
        return n;
    }
    // Only over bytes that exist: a memory stream's Skip would grow it instead.
    return m_stream->Seek(static_cast<int64>(n), SeekFromCurrent) ? n : 0;
}

uint64 CBInput::CopyTo(BinMem& target, uint64 n)
{
    uint64 avail = Available();
    if (n > avail)
        n = avail;
    if (n == 0)
        return 0;
    if (m_mem) {
        uint64 put = target.Write(m_mem->GetCursor(), n);
        m_mem->AdvanceCursor(put);
        return put;
    }
    uint8 block[4096];
    uint64 copied = 0;
    while (copied < n) {
        uint64 want = n - copied < sizeof(block) ? n - copied : sizeof(block);
        uint64 got = m_stream->Read(block, want);
        if (got == 0)
            break;
        uint64 put = target.Write(block, got);
        copied += put;
        if (put < got) {
            // Give back what the target refused, so that nothing is lost from the input.
            m_stream->Seek(-static_cast<int64>(got - put), SeekFromCurrent);
            break;
        }
    }
    return copied;
}

// --- Field decoders ---

int32 _CBStringADecoder::decode(CBInput& in, uint32 wireType)
{
    if (wireType != CBWireLength)
        return CBFail;
    if (!m_started) {
        int32 r = ReadLength(in, 5);
        if (r != CBDone)
            return r;
        const uint32 length = static_cast<uint32>(m_length);
        if (length != 0 && length < m_target->GetMaxSize()) {
            // The text fits the buffer it has (a string refilled in place): what SetLength
            // would do is to write the terminator. (A capacity above 1 is never the shared
            // empty buffer.)
            m_target->GetPtr()[length] = 0;
        } else if (!m_target->SetLength(length)) {
            ResetLength();
            return CBFail;
        }
        m_started = true;
    }
    m_done += in.Read(m_target->GetPtr() + m_done, m_length - m_done);
    if (m_done < m_length)
        return CBNeedData;
    ResetLength();
    return CBDone;
}

int32 _CBStringWDecoder::decode(CBInput& in, uint32 wireType)
{
    if (wireType != CBWireLength)
        return CBFail;
    if (!m_started) {
        int32 r = ReadLength(in, 5);
        if (r != CBDone)
            return r;
        // count + 2 units: the UTF-8 bytes wait in the upper half of this same buffer, below
        // the terminator of the count + 1 units the string holds meanwhile, so a record cut
        // short leaves a terminated (if meaningless) string rather than one ending in UTF-8.
        if (m_length > 0x7FFFFFFDu || !m_target->SetLength(static_cast<uint32>(m_length + 1))) {
            ResetLength();
            return CBFail;
        }
        m_started = true;
    }
    char* bytes = reinterpret_cast<char*>(m_target->GetPtr()) + m_length + 2;
    m_done += in.Read(bytes + m_done, m_length - m_done);
    if (m_done < m_length)
        return CBNeedData;
    // Each unit takes at least one byte, so unit i is written below byte i of the source:
    // converting from the upper half into the start of the buffer never overtakes the reader.
    int32 units = Utf8ToUtf16(bytes, static_cast<int32>(m_length), m_target->GetPtr(),
                              static_cast<int32>(m_length), false);
    m_target->SetLength(static_cast<uint32>(units));
    ResetLength();
    return CBDone;
}

int32 _CBBlobDecoder::decode(CBInput& in, uint32 wireType)
{
    if (wireType != CBWireLength)
        return CBFail;
    if (!m_started) {
        int32 r = ReadLength(in, 10);
        if (r != CBDone)
            return r;
        // Room for what is at hand now; the block grows as the rest arrives.
        uint64 first = in.Available();
        if (first > m_length)
            first = m_length;
        if (!m_target->Create(first, true)) {
            ResetLength();
            return CBFail;
        }
        m_started = true;
    }
    uint64 want = m_length - m_done;
    uint64 avail = in.Available();
    uint64 copied = in.CopyTo(*m_target, want);
    m_done += copied;
    if (m_done < m_length) {
        if (copied < want && copied < avail) {
            ResetLength(); // the target refused bytes (an attached or exhausted block)
            return CBFail;
        }
        return CBNeedData;
    }
    m_target->SeekStart();
    ResetLength();
    return CBDone;
}

int32 _CBStructInfoFieldDecoder::decode(CBInput& in, uint32 wireType)
{
    if (wireType != CBWireLength)
        return CBFail;
    if (!m_started) {
        int32 r = ReadLength(in, 5);
        if (r != CBDone)
            return r;
        m_target->m_position = in.Tell();
        m_target->m_size = static_cast<uint32>(m_length);
        m_target->OnStructInfo();
        m_started = true;
    }
    m_done += in.Skip(m_length - m_done);
    if (m_done < m_length)
        return CBNeedData;
    ResetLength();
    return CBDone;
}

int32 _CBSkipDecoder::decode(CBInput& in, uint32 wireType)
{
    if (m_waiting) {
        m_varint.Reset();
        switch (wireType) {
        case CBWireFixed64:
            m_left = 8;
            m_known = true;
            break;
        case CBWireFixed32:
            m_left = 4;
            m_known = true;
            break;
        case CBWireVarint:
        case CBWireLength:
            m_left = 0;
            m_known = false;
            break;
        default:
            return CBFail;
        }
        m_wireType = wireType;
        m_waiting = false;
    }
    if (!m_known) {
        int32 r = m_varint.Read(in, 10);
        if (r != CBDone)
            return r;
        if (m_wireType == CBWireVarint) {
            m_waiting = true;
            return CBDone;
        }
        m_left = m_varint.m_value;
        if (!in.Fits(m_left))
            return CBFail;
        m_known = true;
    }
    m_left -= in.Skip(m_left);
    if (m_left)
        return CBNeedData;
    m_waiting = true;
    m_known = false;
    return CBDone;
}

int32 _CBUnsupportedDecoder::decode(CBInput& in, uint32 wireType)
{
    System::Assert(false, "false", "zp::_CBFieldDecoder::decode", __FILE__, __LINE__);
    return CBFail;
}

// --- StructDecoder ---

StructDecoder::StructDecoder(bool groupMode) : m_groupMode(groupMode) {}

StructDecoder::~StructDecoder()
{
    DestroyFields();
}

void StructDecoder::DestroyFields()
{
    for (uint32 i = 0; i < m_count; ++i)
        m_entries[i].m_decoder->~_CBFieldDecoderBase();
    m_entries = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_current = nullptr;
    m_recordHooks = 0;
    m_prepared = false;
    std::memset(m_direct, 0, sizeof(m_direct));
    std::memset(m_directDecoders, 0, sizeof(m_directDecoders));
    std::memset(m_fixedTags, 0, sizeof(m_fixedTags));
}

void StructDecoder::Restart()
{
    m_state = StateStart;
    m_remaining = 0;
    m_current = nullptr;
    m_tagReader.Reset();
    m_skip.Reset();
}

bool StructDecoder::Reset()
{
    if (!m_groupMode)
        return false;
    DestroyFields();
    if (m_allocator)
        m_allocator->Reset();
    Restart();
    return true;
}

StructDecoder::Entry* StructDecoder::FindSorted(uint32 number)
{
    if (m_count <= 8) {
        for (uint32 i = 0; i < m_count; ++i)
            if (m_entries[i].m_number == number)
                return &m_entries[i];
        return nullptr;
    }
    uint32 lo = 0, hi = m_count;
    while (lo < hi) {
        uint32 mid = (lo + hi) / 2;
        if (m_entries[mid].m_number < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_count && m_entries[lo].m_number == number ? &m_entries[lo] : nullptr;
}

void* StructDecoder::AllocDecoder(uint32 size)
{
    if (!m_allocator)
        return nullptr;
    void* p = m_allocator->Alloc(size);
    if (!p)
        m_allocator->ClearAllocFailed();
    return p;
}

bool StructDecoder::Insert(uint32 number, uint32 size, uint32 hooks, const void* kind,
                           _CBFieldDecoderBase* decoder)
{
    if (m_count == m_capacity) {
        uint32 capacity = m_capacity ? m_capacity * 2 : 8;
        Entry* grown = static_cast<Entry*>(AllocDecoder(capacity * sizeof(Entry)));
        if (!grown)
            return false;
        if (m_count)
            std::memcpy(grown, m_entries, m_count * sizeof(Entry));
        // The old array stays in the arena until its reset.
        m_entries = grown;
        m_capacity = capacity;
    }
    uint32 at = m_count;
    while (at > 0 && m_entries[at - 1].m_number > number)
        --at;
    std::memmove(m_entries + at + 1, m_entries + at, (m_count - at) * sizeof(Entry));
    m_entries[at] = Entry{number, size, hooks, kind, decoder};
    NoteDecoder(number, decoder);
    ++m_count;
    // Entries from at on moved up by one: refresh their direct indexes.
    for (uint32 i = at; i < m_count && i < 255; ++i)
        if (m_entries[i].m_number < kDirect)
            m_direct[m_entries[i].m_number] = static_cast<uint8>(i + 1);
    return true;
}

int32 StructDecoder::decode(CBInput& in, uint32 wireType)
{
    if (wireType != CBWireLength)
        return Fail();
    return Step(in);
}

int32 StructDecoder::Step(CBInput& in)
{
    switch (m_state) {
    case StateDone:
        m_state = StateStart;
        m_current = nullptr;
        return Begin(in);
    case StateStart:
        return Begin(in);
    case StateFields:
        return ReadFields(in);
    case StateSkipping:
        return SkipRecord(in);
    default:
        return CBFail;
    }
}

int32 StructDecoder::Begin(CBInput& in)
{
    int32 r = m_tagReader.decode(in, CBWireVarint);
    if (r == CBNeedData)
        return CBNeedData;
    if (r == CBFail)
        return Fail();
    uint64 header = m_tagReader.GetValue();
    m_tagReader.Reset();
    if (m_groupMode) {
        if (header != CBWireStartGroup)
            return Fail();
        m_remaining = 0;
    } else {
        // The record may not claim more than its parent has left.
        if (!in.Fits(header))
            return Fail();
        m_remaining = header;
    }
    bool skip = false;
    if (!OnBegin(skip))
        return Fail();
    if (skip) {
        m_state = StateSkipping;
        if (!m_groupMode)
            m_skip.PrimeLength(m_remaining);
        return SkipRecord(in);
    }
    if (!m_prepared) {
        if (!OnPrepare())
            return Fail();
        m_prepared = m_fixedFields;
    }
    BeginRecord();
    m_state = StateFields;
    return ReadFields(in);
}

int32 StructDecoder::ReadFields(CBInput& in)
{
    const int64 start = in.Tell();
    const int64 parentLimit = in.GetLimit();
    if (!m_groupMode)
        in.NarrowLimit(m_remaining);
    int32 result;
    for (;;) {
        if (!m_current) {
            if (!m_groupMode) {
                uint64 used = static_cast<uint64>(in.Tell() - start);
                if (used >= m_remaining) {
                    // Also the empty record: its end is reached before any tag. A tag begun in
                    // an earlier step runs past the end.
                    in.SetLimit(parentLimit);
                    if (used > m_remaining || m_tagReader.IsPartial())
                        return Fail();
                    m_remaining = 0;
                    if (!EndRecord())
                        return CBFail;
                    m_state = StateDone;
                    return CBDone;
                }
            }
            int32 r = m_tagReader.decode(in, CBWireVarint);
            if (r != CBDone) {
                result = r == CBNeedData && !EndsShort(in) ? CBNeedData : Fail();
                break;
            }
            uint64 tag = m_tagReader.GetValue();
            m_tagReader.Reset();
            m_wireType = static_cast<uint32>(tag & 7);
            if (m_wireType == CBWireEndGroup) {
                in.SetLimit(parentLimit);
                if (!m_groupMode || !EndRecord())
                    return Fail();
                m_state = StateDone;
                return CBDone;
            }
            // A float or double member: its value (and those of the like fields after it) in
            // place when at hand. (Tag 0 is never one; every other number holds 0.)
            if (tag - 1 < 0x7F && m_fixedTags[tag >> 3] == tag &&
                ReadFixedRun(in, static_cast<uint32>(tag)))
                continue;
            const uint32 number = static_cast<uint32>(tag >> 3);
            _CBFieldDecoderBase* d = nullptr;
            if (number < kDirect) {
                d = m_directDecoders[number];
            } else if (Entry* e = FindSorted(number)) {
                d = e->m_decoder;
            }
            m_current = d ? d : &m_skip;
        }
        int32 r = m_current->decode(in, m_wireType);
        if (r != CBDone) {
            result = r == CBNeedData && !EndsShort(in) ? CBNeedData : Fail();
            break;
        }
        m_current->OnComplete();
        m_current = nullptr;
    }
    if (!m_groupMode) {
        uint64 used = static_cast<uint64>(in.Tell() - start);
        m_remaining = used <= m_remaining ? m_remaining - used : 0;
    }
    in.SetLimit(parentLimit);
    return result;
}

bool StructDecoder::ReadFixedRun(CBInput& in, uint32 tag)
{
    uint64 avail = 0;
    const uint8* const begin = in.Window(avail); // within the record's limit
    const uint32 bytes = (tag & 7) == CBWireFixed64 ? 8 : 4;
    if (!begin || avail < bytes)
        return false;
    if (bytes == 8)
        std::memcpy(m_fixedTargets[tag >> 3], begin, 8);
    else
        std::memcpy(m_fixedTargets[tag >> 3], begin, 4);
    const uint8* p = begin + bytes;
    const uint8* const end = begin + avail;
    while (p < end) {
        // A one-byte tag of such a field. Anything else (another field, another wire type, a
        // value cut by the window) goes to the general loop, which answers it as the field's
        // decoder would. Constant sizes: the copies become single moves.
        const uint8 next = *p;
        if (static_cast<uint8>(next - 1) >= 0x7F || m_fixedTags[next >> 3] != next)
            break;
        const uint64 left = static_cast<uint64>(end - p);
        if ((next & 7) == CBWireFixed64) {
            if (left <= 8)
                break;
            std::memcpy(m_fixedTargets[next >> 3], p + 1, 8);
            p += 9;
        } else {
            if (left <= 4)
                break;
            std::memcpy(m_fixedTargets[next >> 3], p + 1, 4);
            p += 5;
        }
    }
    in.Advance(static_cast<uint64>(p - begin));
    return true;
}

bool StructDecoder::EndRecord()
{
    if (m_reuse && (m_recordHooks & kHookEnd))
        for (uint32 i = 0; i < m_count; ++i)
            if (m_entries[i].m_hooks & kHookEnd)
                m_entries[i].m_decoder->OnRecordEnd();
    return OnEnd();
}

void StructDecoder::BeginRecord()
{
    if (m_reuse && !m_emptiedByOwner && (m_recordHooks & kHookBegin))
        for (uint32 i = 0; i < m_count; ++i)
            if (m_entries[i].m_hooks & kHookBegin)
                m_entries[i].m_decoder->OnRecordBegin();
}

bool StructDecoder::EndsShort(CBInput& in) const
{
    // A nested record reads no further than its end: running short there is a tag or value cut
    // by the end, never a matter of waiting for more bytes.
    return !m_groupMode && in.AtLimit();
}

int32 StructDecoder::SkipRecord(CBInput& in)
{
    if (!m_groupMode) {
        int32 r = m_skip.decode(in, CBWireLength);
        if (r == CBNeedData)
            return CBNeedData;
        if (r == CBFail)
            return Fail();
        // Done, so that the next occurrence begins afresh instead of being skipped as well.
        m_state = StateDone;
        return CBDone;
    }
    for (;;) {
        if (!m_current) {
            int32 r = m_tagReader.decode(in, CBWireVarint);
            if (r != CBDone)
                return r == CBNeedData ? CBNeedData : Fail();
            uint64 tag = m_tagReader.GetValue();
            m_tagReader.Reset();
            m_wireType = static_cast<uint32>(tag & 7);
            if (m_wireType == CBWireEndGroup) {
                m_state = StateDone;
                return CBDone;
            }
            m_current = &m_skip;
        }
        int32 r = m_skip.decode(in, m_wireType);
        if (r != CBDone)
            return r == CBNeedData ? CBNeedData : Fail();
        m_current = nullptr;
    }
}

int32 StructDecoder::DecodeAll(StructDecoder& decoder, BinMem& memory)
{
    CBInput in(memory);
    for (;;) {
        int32 r = decoder.Step(in);
        if (r != CBDone)
            return r;
        if (memory.Tell() >= memory.GetSize())
            return CBDone;
    }
}

int32 StructDecoder::DecodeSize(StructDecoder& decoder, Stream& stream, uint64 n)
{
    int64 start = stream.Tell();
    int64 end = n < static_cast<uint64>(CBInput::kNoLimit - start) ? start + static_cast<int64>(n)
                                                                   : CBInput::kNoLimit;
    CBInput in(stream, end);
    for (;;) {
        int32 r = decoder.Step(in);
        if (r != CBDone)
            return r;
        if (in.Tell() >= end)
            return CBDone;
    }
}

// --- Dump ---

namespace {

bool ReadDumpVarint(CBInput& in, uint64& out, uint32 maxBytes)
{
    CBVarint v;
    if (v.Read(in, maxBytes) != CBDone)
        return false;
    out = v.m_value;
    return true;
}

bool WriteText(Stream& output, const StringA& text)
{
    uint64 n = text.GetLength();
    return output.Write(text.GetPtr(), n) == n;
}

bool IsListed(const vector<StringA>& paths, const StringA& path)
{
    for (uint64 i = 0; i < paths.size(); ++i)
        if (const_cast<vector<StringA>&>(paths)[i].Compare(path.GetPtr()) == 0)
            return true;
    return false;
}

} // namespace

bool StructDecoder::dump(Stream& input, const vector<StringA>& structPaths, Stream& output)
{
    CBInput in(input);
    uint64 header = 0;
    if (!ReadDumpVarint(in, header, 10) || header != CBWireStartGroup)
        return false;
    StringA path, indent, line;
    vector<int64> ends; // end positions of the open structs, innermost last
    for (;;) {
        uint64 tag = 0;
        if (!ReadDumpVarint(in, tag, 10))
            return false;
        uint32 wire = static_cast<uint32>(tag & 7);
        uint32 number = static_cast<uint32>(tag >> 3);
        line.SetLength(0);
        switch (wire) {
        case CBWireVarint: {
            uint64 value = 0;
            if (!ReadDumpVarint(in, value, 5))
                return false;
            line.Format("%s<uint %u>%u</uint>\r\n", indent.GetPtr(), number,
                        static_cast<uint32>(value));
            break;
        }
        case CBWireFixed64: {
            double value;
            if (in.Read(&value, 8) != 8)
                return false;
            line.Format("%s<double %u>%.5f</double>\r\n", indent.GetPtr(), number, value);
            break;
        }
        case CBWireFixed32: {
            float value;
            if (in.Read(&value, 4) != 4)
                return false;
            line.Format("%s<float %u>%.5f</float>\r\n", indent.GetPtr(), number,
                        static_cast<double>(value));
            break;
        }
        case CBWireStartGroup:
            break;
        case CBWireEndGroup:
            return true;
        case CBWireLength: {
            uint64 count = 0;
            if (!ReadDumpVarint(in, count, 5))
                return false;
            StringA sub(path);
            sub.AppendFormat("/%u", number);
            if (IsListed(structPaths, sub)) {
                line.Format("%s<struct %s>\r\n", indent.GetPtr(), sub.GetPtr());
                if (!ends.push_back(in.Tell() + static_cast<int64>(count)))
                    return false;
                path = sub;
                indent += "\t";
                break;
            }
            line.Format("%s<blob %u>", indent.GetPtr(), number);
            if (!WriteText(output, line))
                return false;
            uint8 block[1024];
            while (count) {
                uint64 n = count < sizeof(block) ? count : sizeof(block);
                if (in.Read(block, n) != n || output.Write(block, n) != n)
                    return false;
                count -= n;
            }
            line.Set("</blob>\r\n");
            break;
        }
        default:
            return false;
        }
        if (!WriteText(output, line))
            return false;
        while (!ends.empty() && in.Tell() >= ends.back()) {
            indent.SetLength(indent.GetLength() ? indent.GetLength() - 1 : 0);
            line.Format("%s</struct>\r\n", indent.GetPtr());
            if (!WriteText(output, line))
                return false;
            ends.pop_back();
            int32 slash = path.ReverseFindChar('/');
            if (slash < 0)
                return false;
            path.SetLength(static_cast<uint32>(slash));
        }
    }
}

// --- Main decoders ---

_CBMainStructDecoder::_CBMainStructDecoder(BlockAllocMgr* mgr) : StructDecoder(true)
{
    if (!mgr)
        mgr = BlockAllocMgr::GetPlatformMgr();
    if (mgr)
        ShareAllocator(new BlockAllocMgr::PAllocator(mgr, 0));
}

_CBMainStructDecoder::~_CBMainStructDecoder()
{
    // The field decoders live in the arena: destroy them before it goes.
    DestroyFields();
    BlockAllocMgr::PAllocator* allocator = GetAllocator();
    ShareAllocator(nullptr);
    delete allocator;
}

bool _CBMainStructDecoder::IsReady() const
{
    return GetAllocator() != nullptr;
}

} // namespace zp
