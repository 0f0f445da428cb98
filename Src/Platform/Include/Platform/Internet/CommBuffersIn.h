#pragma once

// StructDecoder: reads protobuf-wire data straight into the engine's records, without generated
// code. Each record registers, field number by field number, where each field goes; unregistered
// fields are skipped by their wire type. Decoding is resumable: a step consumes what the stream
// holds, answers 0 when it ran short (call again with more bytes), 1 on failure, 2 when complete.
//
// Framing:
//   main message    0x03 (field 0, start group), fields ..., a tag of wire type 4 (end group);
//                   several may follow each other in one stream
//   nested message  a field of wire type 2: varint byte count, then the fields (no markers)
//
// States: 0 start -> 1 reading fields (2 skipping a record its begin hook refused) -> 3 done;
// any failure -> 4, final until Reset. State 3 becomes 0 at the next step.
//
// Registration runs in OnPrepare, at the start of every occurrence of a struct, so nested and
// array decoders rebind their fields to the element being filled. A main decoder may be told
// that its record registers the same members at the same addresses every time
// (SetFixedFields): OnPrepare then runs for the first message only, until Reset or a new
// target, and later messages are read with the table as it stands. Field tables, field decoders
// and nested decoders live in the main decoder's block allocator (one arena per main decoder);
// Reset returns all per-message memory at once.
//
// Every string, blob, packed-array and nested length is bounded by the bytes left in the
// enclosing length-delimited record (and by the block given to DecodeSize).
//
// Reuse (SetReuse on a main decoder): for decoding message after message into one record without
// giving its memory back each time. Arrays of structs then fill the elements their container
// already holds, in order, before appending, and at the end of the enclosing record drop the
// elements the message did not fill. A reused element is emptied first by its type's
// `void Clear()` when it has one (which must empty every member, packed arrays included, and
// should keep the memory of strings and arrays, which are refilled in place), else by assigning
// a default element. In the main record and single nested structs, packed arrays are emptied
// (memory kept) as the record begins and other members are filled over: one that the message
// lacks keeps its value. Without reuse every occurrence appends, so messages decoded into one
// record accumulate in its arrays.
//
// A decoder and its arena belong to one thread for the length of a decode.

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Internet/CBFieldDecoders.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"

#include <type_traits>
#include <utility>

namespace zp {

class StructDecoder;

// Keeps hook parameters out of template argument deduction, so lambdas convert to them.
template <class X> struct _CBNoDeduce
{
    using type = X;
};
template <class T>
using CBPrepareHook = typename _CBNoDeduce<function<bool, StructDecoder&, T&>>::type;
template <class T> using CBEndHook = typename _CBNoDeduce<function<bool, T&>>::type;
template <class T> using CBBeginHook = typename _CBNoDeduce<function<bool, T&, bool&>>::type;

// Bytes of a float or double member's value (its decoder _CBFixedDecoder), 0 for other decoders:
// such members are read in place from memory input (StructDecoder::ReadFixedRun).
template <class D> struct _CBFixedBytes : std::integral_constant<uint32, 0>
{
};
template <class T>
struct _CBFixedBytes<_CBFixedDecoder<T>> : std::integral_constant<uint32, sizeof(T)>
{
};

class StructDecoder : public _CBFieldDecoderBase
{
public:
    enum State : int32 {
        StateStart = 0,
        StateFields = 1,
        StateSkipping = 2,
        StateDone = 3,
        StateFailed = 4,
    };

    explicit StructDecoder(bool groupMode);
    ~StructDecoder() override;
    StructDecoder(const StructDecoder&) = delete;
    StructDecoder& operator=(const StructDecoder&) = delete;

    // Nested use: wire type 2 runs one step, any other fails.
    int32 decode(CBInput& in, uint32 wireType) override;
    virtual bool OnBegin(bool& skip) = 0;
    virtual bool OnEnd() = 0;
    virtual bool OnPrepare() = 0;
    // The decoded object's address (null by default).
    virtual void* GetTarget() { return nullptr; }

    // One step of the state machine.
    int32 Step(CBInput& in);
    int32 Step(Stream& stream)
    {
        CBInput in(stream);
        return Step(in);
    }
    // Whole memory stream from its position: after a complete message the next one starts while
    // bytes remain. 2 when the end was reached after a complete message, else the step's result.
    static int32 DecodeAll(StructDecoder& decoder, BinMem& memory);
    // The same over the next n bytes of stream, which nothing decoded may claim to run past.
    static int32 DecodeSize(StructDecoder& decoder, Stream& stream, uint64 n);

    // Debugging dump of one main message as indented XML-like text ("\r\n" line ends): varints as
    // <uint N>, 8-byte values as <double N>, 4-byte values as <float N> ("%.5f"), length-delimited
    // fields as <struct PATH> when their path ("/N" per level from the message down) is listed in
    // structPaths, else as <blob N> with the raw bytes. True when the end-group tag was reached.
    static bool dump(Stream& input, const vector<StringA>& structPaths, Stream& output);

    // Main decoders only: drops the field decoders and all per-message memory; state 0.
    bool Reset();
    int32 GetState() const { return m_state; }
    bool IsGroupMode() const { return m_groupMode; }
    // Main decoders, between messages: reuse of the record's array elements (see above).
    void SetReuse(bool reuse) { m_reuse = reuse; }
    bool IsReuse() const { return m_reuse; }
    // Main decoders, between messages: the record's registrations are the same for every
    // message (plain members of one object, no nested or array decoders, whose state the
    // prepare pass would restart), so OnPrepare runs once until Reset or the next call.
    void SetFixedFields(bool fixed)
    {
        m_fixedFields = fixed;
        m_prepared = false;
    }

    // --- Registration (inside OnPrepare). False when the arena gives no memory. ---
    bool AddField(uint32 number, bool* target)
    {
        return Add<_CBVarintDecoder<bool>>(number, target);
    }
    bool AddField(uint32 number, uint8* target)
    {
        return Add<_CBVarintDecoder<uint8>>(number, target);
    }
    bool AddField(uint32 number, int8* target)
    {
        return Add<_CBVarintDecoder<int8>>(number, target);
    }
    bool AddField(uint32 number, uint16* target)
    {
        return Add<_CBVarintDecoder<uint16>>(number, target);
    }
    bool AddField(uint32 number, int16* target)
    {
        return Add<_CBVarintDecoder<int16>>(number, target);
    }
    bool AddField(uint32 number, uint32* target)
    {
        return Add<_CBVarintDecoder<uint32>>(number, target);
    }
    bool AddField(uint32 number, int32* target)
    {
        return Add<_CBVarintDecoder<int32>>(number, target);
    }
    bool AddField(uint32 number, uint64* target)
    {
        return Add<_CBVarintDecoder<uint64>>(number, target);
    }
    bool AddField(uint32 number, int64* target)
    {
        return Add<_CBVarintDecoder<int64>>(number, target);
    }
    bool AddField(uint32 number, float* target)
    {
        return Add<_CBFixedDecoder<float>>(number, target);
    }
    bool AddField(uint32 number, double* target)
    {
        return Add<_CBFixedDecoder<double>>(number, target);
    }
    bool AddField(uint32 number, StringABase* target)
    {
        return Add<_CBStringADecoder>(number, target);
    }
    bool AddField(uint32 number, StringWBase* target)
    {
        return Add<_CBStringWDecoder>(number, target);
    }
    bool AddField(uint32 number, BinMem* target) { return Add<_CBBlobDecoder>(number, target); }
    bool AddField(uint32 number, StructInfoDecoder* target)
    {
        return Add<_CBStructInfoFieldDecoder>(number, target);
    }
    // Packed arrays.
    template <class T> bool AddField(uint32 number, vector<T>* target)
    {
        return Add<_CBFieldDecoderArray<vector<T>, typename _CBElementDecoder<T>::type>>(number,
                                                                                         target);
    }
    template <class T> bool AddField(uint32 number, deque<T>* target)
    {
        return Add<_CBFieldDecoderArray<deque<T>, typename _CBElementDecoder<T>::type>>(number,
                                                                                        target);
    }
    template <class T> bool AddField(uint32 number, _CBvector<T>* target)
    {
        return Add<_CBFieldDecoderArray<_CBvector<T>, typename _CBElementDecoder<T>::type>>(number,
                                                                                            target);
    }
    // A value read as W (its encoding) and stored into a member of type T.
    template <class W, class T> bool AddFieldCast(uint32 number, T* target)
    {
        return Add<_CBFieldDecoderCast<W, T>>(number, target);
    }

    // A nested struct into *target with optional hooks (an empty function counts as success).
    template <class T>
    bool AddStruct(uint32 number, T* target, CBPrepareHook<T> prepare, CBEndHook<T> end = nullptr,
                   CBBeginHook<T> begin = nullptr);
    // Repeated nested structs, one element appended per occurrence.
    template <class C, class T = std::remove_reference_t<decltype(std::declval<C&>().back())>>
    bool AddStructArray(uint32 number, C* container, CBPrepareHook<T> prepare,
                        CBEndHook<T> end = nullptr, CBBeginHook<T> begin = nullptr);

protected:
    static constexpr uint32 kDirect = 32; // field numbers below it are found by index

    struct Entry
    {
        uint32 m_number;
        uint32 m_size : 30; // bytes of the decoder's memory
        uint32 m_hooks : 2; // the decoder's record hooks (kHookBegin, kHookEnd)
        const void* m_kind; // one address per decoder class
        _CBFieldDecoderBase* m_decoder;
    };
    // Float and double members under field numbers below kFixed (one-byte tags), for
    // ReadFixedRun.
    static constexpr uint32 kFixed = 16;

    template <class X> static void* FixedTargetOf(X* target) { return target; }

    template <class D> static const void* KindOf()
    {
        static const char kind = 0;
        return &kind;
    }
    // Decoders with record hooks declare kRecordHooks: kHookBegin when they have
    // OnRecordBegin, kHookEnd when they have OnRecordEnd.
    template <class D, class = void> struct RecordHooksOf : std::integral_constant<uint32, 0>
    {
    };
    template <class D>
    struct RecordHooksOf<D, std::void_t<decltype(D::kRecordHooks)>>
        : std::integral_constant<uint32, D::kRecordHooks>
    {
    };

    // A nested decoder shares its parent's arena and follows its reuse mode.
    void ShareAllocator(BlockAllocMgr::PAllocator* allocator) { m_allocator = allocator; }
    void ShareReuse(bool reuse) { m_reuse = reuse; }
    // Array elements are emptied by their array before each occurrence: their own packed
    // arrays need no emptying at the record's start.
    void EmptiedByOwner() { m_emptiedByOwner = true; }
    BlockAllocMgr::PAllocator* GetAllocator() const { return m_allocator; }
    // Back to state 0 for a new target (nested decoders when their parent rebinds them).
    void Restart();

    Entry* Find(uint32 number)
    {
        if (number < kDirect) {
            uint32 i = m_direct[number];
            return i ? &m_entries[i - 1] : nullptr;
        }
        return FindSorted(number);
    }
    Entry* FindSorted(uint32 number);
    // The decoder of a field number below kDirect, kept beside its entry for the field loop.
    void NoteDecoder(uint32 number, _CBFieldDecoderBase* decoder)
    {
        if (number < kDirect)
            m_directDecoders[number] = decoder;
    }
    void* AllocDecoder(uint32 size);
    bool Insert(uint32 number, uint32 size, uint32 hooks, const void* kind,
                _CBFieldDecoderBase* decoder);
    void DestroyFields();

    // Registers decoder D for number, reusing the memory of a registered one when it fits.
    template <class D, class... A> bool Add(uint32 number, A&&... args);
    // Add's other cases (a new number, or another member kind under it): out of line, so that
    // the usual case inlines into the registration functions.
    template <class D, class... A>
    __attribute__((noinline)) bool AddOther(Entry* e, uint32 number, A&&... args);

private:
    int32 Begin(CBInput& in);
    int32 ReadFields(CBInput& in);
    // Memory input, the tag of a float or double member just read (m_fixedTags): reads its
    // value in place, then the run of such fields after it that lies whole in the window. False,
    // with nothing read, when the value is not all at hand (its decoder reads it).
    bool ReadFixedRun(CBInput& in, uint32 tag);
    int32 SkipRecord(CBInput& in);
    bool EndsShort(CBInput& in) const;
    int32 Fail()
    {
        m_state = StateFailed;
        return CBFail;
    }
    // Reuse mode, the record prepared: packed arrays are emptied (not in array elements, which
    // their array empties).
    void BeginRecord();
    // The record's fields are all read: in reuse mode the field decoders finish their targets
    // (arrays of structs drop the elements left over), then the end hook runs.
    bool EndRecord();

    int32 m_state = StateStart;
    Entry* m_entries = nullptr;   // sorted by field number, in the arena
    uint8 m_direct[kDirect] = {}; // entry index + 1 of field numbers below kDirect, 0 for none
    // Their decoders (null for none).
    _CBFieldDecoderBase* m_directDecoders[kDirect] = {};
    uint32 m_count = 0;
    uint32 m_capacity = 0;
    BlockAllocMgr::PAllocator* m_allocator = nullptr;
    bool m_groupMode;
    bool m_reuse = false;
    bool m_fixedFields = false; // SetFixedFields
    bool m_prepared = false;    // the fixed fields are registered
    uint8 m_fixedTags[kFixed] = {}; // by field number: the tag of a float or double member, or 0
    void* m_fixedTargets[kFixed];   // by field number: that member (where m_fixedTags is set)
    uint32 m_recordHooks = 0;      // record hooks of the entries, ORed (only reuse mode calls them)
    bool m_emptiedByOwner = false; // array elements: emptied before each occurrence
    uint64 m_remaining = 0;        // bytes left in the current length-delimited record
    uint32 m_wireType = 0;         // of the current field
    _CBSizeDecoder m_tagReader;
    _CBFieldDecoderBase* m_current = nullptr;
    _CBSkipDecoder m_skip;
};

template <class D, class... A>
__attribute__((always_inline)) inline bool StructDecoder::Add(uint32 number, A&&... args)
{
    static_assert(alignof(D) <= BlockAllocMgr::PAllocator::kGranule, "arena pieces align to 8");
    m_recordHooks |= RecordHooksOf<D>::value;
    Entry* e = Find(number);
    if (e && e->m_kind == KindOf<D>()) {
        // The usual case: the same member kind rebound for the next occurrence.
        D* same = static_cast<D*>(e->m_decoder);
        same->D::~D();
        new (static_cast<void*>(same)) D(std::forward<A>(args)...);
        // (A fixed-width decoder's only argument is its member's address: still usable.)
        if constexpr (_CBFixedBytes<D>::value != 0)
            if (number < kFixed)
                m_fixedTargets[number] = FixedTargetOf(args...);
        return true;
    }
    if (!AddOther<D>(e, number, std::forward<A>(args)...))
        return false;
    if constexpr (_CBFixedBytes<D>::value != 0) {
        // Field numbers from 16 on have longer tags: they take the general path.
        if (number < kFixed) {
            m_fixedTags[number] = static_cast<uint8>(
                number << 3 | (_CBFixedBytes<D>::value == 8 ? CBWireFixed64 : CBWireFixed32));
            m_fixedTargets[number] = FixedTargetOf(args...);
        }
    }
    return true;
}

template <class D, class... A> bool StructDecoder::AddOther(Entry* e, uint32 number, A&&... args)
{
    constexpr uint32 hooks = RecordHooksOf<D>::value;
    if (e && e->m_size >= sizeof(D)) {
        e->m_decoder->~_CBFieldDecoderBase();
        e->m_decoder = new (static_cast<void*>(e->m_decoder)) D(std::forward<A>(args)...);
        NoteDecoder(number, e->m_decoder);
        e->m_kind = KindOf<D>();
        e->m_hooks = hooks;
        if (number < kFixed)
            m_fixedTags[number] = 0;
        return true;
    }
    // A larger decoder never goes into a smaller one's memory: it gets its own piece.
    void* memory = AllocDecoder(sizeof(D));
    if (!memory)
        return false;
    D* decoder = new (memory) D(std::forward<A>(args)...);
    if (e) {
        e->m_decoder->~_CBFieldDecoderBase();
        e->m_decoder = decoder;
        NoteDecoder(number, decoder);
        e->m_size = sizeof(D);
        e->m_hooks = hooks;
        if (number < kFixed)
            m_fixedTags[number] = 0;
        e->m_kind = KindOf<D>();
        return true;
    }
    if (!Insert(number, sizeof(D), hooks, KindOf<D>(), decoder)) {
        decoder->~D();
        return false;
    }
    return true;
}

// A nested struct member of the parent record.
template <class T> class _CBStructDecoder : public StructDecoder
{
public:
    using Prepare = function<bool, StructDecoder&, T&>;
    using End = function<bool, T&>;
    using Begin = function<bool, T&, bool&>;

    _CBStructDecoder(BlockAllocMgr::PAllocator* allocator, bool reuse, T* target, Prepare prepare,
                     End end, Begin begin)
        : StructDecoder(false), m_target(target), m_prepare(std::move(prepare)),
          m_end(std::move(end)), m_begin(std::move(begin))
    {
        ShareAllocator(allocator);
        ShareReuse(reuse);
    }
    // New target and hooks; the field table stays for the next prepare pass.
    void Rebind(bool reuse, T* target, Prepare prepare, End end, Begin begin)
    {
        ShareReuse(reuse);
        m_target = target;
        m_prepare = std::move(prepare);
        m_end = std::move(end);
        m_begin = std::move(begin);
        Restart();
    }
    bool OnBegin(bool& skip) override { return m_begin.empty() || m_begin(*m_target, skip); }
    bool OnEnd() override { return m_end.empty() || m_end(*m_target); }
    bool OnPrepare() override { return m_prepare.empty() || m_prepare(*this, *m_target); }
    void* GetTarget() override { return m_target; }

private:
    T* m_target;
    Prepare m_prepare;
    End m_end;
    Begin m_begin;
};

template <class T, class = void> struct _CBHasClear : std::false_type
{
};
template <class T>
struct _CBHasClear<T, std::void_t<decltype(std::declval<T&>().Clear())>> : std::true_type
{
};

// Repeated nested structs: every occurrence appends one default element to the container
// (vector or deque), removed again when the begin hook asks to skip it. In reuse mode an
// occurrence fills the next element the container already holds, emptied first, and the end of
// the enclosing record drops the elements not filled.
template <class C, class T> class _CBStructArrayDecoder : public StructDecoder
{
public:
    static constexpr uint32 kRecordHooks = kHookEnd;
    using Prepare = function<bool, StructDecoder&, T&>;
    using End = function<bool, T&>;
    using Begin = function<bool, T&, bool&>;

    _CBStructArrayDecoder(BlockAllocMgr::PAllocator* allocator, bool reuse, C* container,
                          Prepare prepare, End end, Begin begin)
        : StructDecoder(false), m_container(container), m_prepare(std::move(prepare)),
          m_end(std::move(end)), m_begin(std::move(begin))
    {
        ShareAllocator(allocator);
        ShareReuse(reuse);
        EmptiedByOwner();
    }
    void Rebind(bool reuse, C* container, Prepare prepare, End end, Begin begin)
    {
        ShareReuse(reuse);
        m_container = container;
        m_prepare = std::move(prepare);
        m_end = std::move(end);
        m_begin = std::move(begin);
        m_filled = 0;
        Restart();
    }
    bool OnBegin(bool& skip) override
    {
        const bool reused = IsReuse() && m_filled < m_container->size();
        if (reused) {
            T& element = (*m_container)[m_filled];
            if constexpr (_CBHasClear<T>::value)
                element.Clear();
            else
                element = T();
            m_at = m_filled;
        } else {
            if (!m_container->emplace_back()) {
                m_container->clear_alloc_failed();
                return false;
            }
            m_at = m_container->size() - 1;
        }
        if (!m_begin.empty() && !m_begin((*m_container)[m_at], skip))
            return false;
        if (!skip)
            ++m_filled;
        else if (!reused)
            m_container->pop_back(); // a reused slot is filled again or dropped at the end
        return true;
    }
    bool OnEnd() override { return m_end.empty() || m_end((*m_container)[m_at]); }
    bool OnPrepare() override
    {
        return m_prepare.empty() || m_prepare(*this, (*m_container)[m_at]);
    }
    void* GetTarget() override
    {
        return m_at < m_container->size() ? &(*m_container)[m_at] : nullptr;
    }
    void OnRecordEnd() override
    {
        while (m_container->size() > m_filled)
            m_container->pop_back();
    }

private:
    C* m_container;
    Prepare m_prepare;
    End m_end;
    Begin m_begin;
    uint64 m_at = 0;     // index of the element being filled
    uint64 m_filled = 0; // elements filled since the enclosing record began (reuse mode)
};

template <class T>
bool StructDecoder::AddStruct(uint32 number, T* target, CBPrepareHook<T> prepare, CBEndHook<T> end,
                              CBBeginHook<T> begin)
{
    using D = _CBStructDecoder<T>;
    Entry* e = Find(number);
    if (e && e->m_kind == KindOf<D>()) {
        static_cast<D*>(e->m_decoder)
            ->Rebind(m_reuse, target, std::move(prepare), std::move(end), std::move(begin));
        return true;
    }
    return Add<D>(number, m_allocator, m_reuse, target, std::move(prepare), std::move(end),
                  std::move(begin));
}

template <class C, class T>
bool StructDecoder::AddStructArray(uint32 number, C* container, CBPrepareHook<T> prepare,
                                   CBEndHook<T> end, CBBeginHook<T> begin)
{
    using D = _CBStructArrayDecoder<C, T>;
    Entry* e = Find(number);
    if (e && e->m_kind == KindOf<D>()) {
        static_cast<D*>(e->m_decoder)
            ->Rebind(m_reuse, container, std::move(prepare), std::move(end), std::move(begin));
        return true;
    }
    return Add<D>(number, m_allocator, m_reuse, container, std::move(prepare), std::move(end),
                  std::move(begin));
}

// --- Main decoders: group-framed messages, each owning its arena ---

// Hooks of a record type T bound to a main decoder: T must have
//   bool RegisterFieldDecoders(StructDecoder& decoder)
// and may have bool OnDecodeBegin(bool& skip) and bool OnDecodeEnd() (true when absent).
template <class T, class = void> struct _CBHasBegin : std::false_type
{
};
template <class T>
struct _CBHasBegin<T,
                   std::void_t<decltype(std::declval<T&>().OnDecodeBegin(std::declval<bool&>()))>>
    : std::true_type
{
};
// A record type may declare `static constexpr bool kFixedFieldDecoders = true` when its
// RegisterFieldDecoders binds the same plain members of the object every time (see
// SetFixedFields): a _CBMainStructDecoderRef over it registers them once per target.
template <class T, class = void> struct _CBHasFixedFields : std::false_type
{
};
template <class T>
struct _CBHasFixedFields<T, std::void_t<decltype(T::kFixedFieldDecoders)>>
    : std::integral_constant<bool, T::kFixedFieldDecoders>
{
};
template <class T, class = void> struct _CBHasEnd : std::false_type
{
};
template <class T>
struct _CBHasEnd<T, std::void_t<decltype(std::declval<T&>().OnDecodeEnd())>> : std::true_type
{
};

class _CBMainStructDecoder : public StructDecoder
{
public:
    // The arena takes its blocks from mgr (null: the platform's manager). False from IsReady when
    // no arena could be had (every decode then fails).
    explicit _CBMainStructDecoder(BlockAllocMgr* mgr = nullptr);
    ~_CBMainStructDecoder() override;
    bool IsReady() const;
};

template <class T> class _CBMainStructDecoderRef : public _CBMainStructDecoder
{
public:
    explicit _CBMainStructDecoderRef(T& target, BlockAllocMgr* mgr = nullptr)
        : _CBMainStructDecoder(mgr), m_target(&target)
    {
        SetFixedFields(_CBHasFixedFields<T>::value);
    }
    // Between messages; fixed fields are registered again for the new object.
    void SetTarget(T& target)
    {
        m_target = &target;
        SetFixedFields(_CBHasFixedFields<T>::value);
    }
    bool OnBegin(bool& skip) override
    {
        if constexpr (_CBHasBegin<T>::value)
            return m_target->OnDecodeBegin(skip);
        return true;
    }
    bool OnEnd() override
    {
        if constexpr (_CBHasEnd<T>::value)
            return m_target->OnDecodeEnd();
        return true;
    }
    bool OnPrepare() override { return m_target->RegisterFieldDecoders(*this); }
    void* GetTarget() override { return m_target; }

private:
    T* m_target;
};

template <class T> class _CBMainStructDecoderPtr : public _CBMainStructDecoder
{
public:
    explicit _CBMainStructDecoderPtr(const shared_ptr<T>& target, BlockAllocMgr* mgr = nullptr)
        : _CBMainStructDecoder(mgr), m_target(target)
    {
    }
    void SetTarget(const shared_ptr<T>& target) { m_target = target; }
    const shared_ptr<T>& GetSharedTarget() const { return m_target; }
    bool OnBegin(bool& skip) override
    {
        if (!m_target)
            return false;
        if constexpr (_CBHasBegin<T>::value)
            return m_target->OnDecodeBegin(skip);
        return true;
    }
    bool OnEnd() override
    {
        if constexpr (_CBHasEnd<T>::value)
            return m_target->OnDecodeEnd();
        return true;
    }
    bool OnPrepare() override { return m_target->RegisterFieldDecoders(*this); }
    void* GetTarget() override { return m_target.get(); }

private:
    shared_ptr<T> m_target;
};

} // namespace zp
