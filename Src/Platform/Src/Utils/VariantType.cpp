#include "Platform/Utils/Variant.h"

#include "Platform/Utils/System.h"

#include <new>

namespace zp {
namespace {

void ReportInvalid(const char* function)
{
    System::Assert(false, "false", function, __FILE__, __LINE__);
}

uint32 TupleSize(int32 kind)
{
    switch (kind) {
    case Variant::KPair:
    case Variant::KSecondPair:
        return 2;
    case Variant::KTriple:
        return 3;
    case Variant::KQuadruple:
        return 4;
    default:
        return 0;
    }
}

// Nesting of containers released recursively by one thread; deeper ones are released from a
// list, so that a tree of any depth (a document of a million '[') fits in any thread's stack.
// 64 levels cost a few KiB of stack and cover every tree the engine builds on purpose.
constexpr uint32 kRecursiveReleaseDepth = 64;
thread_local uint32 t_releaseDepth = 0;

bool IsNonEmptyContainer(Variant& v)
{
    Variant::Array* a = v.GetArray();
    Variant::Map* m = a ? nullptr : v.GetMap();
    return (a && !a->empty()) || (m && !m->empty());
}

} // namespace

void Variant::ConstructSlow()
{
    if (!IsValidKind(m_kind)) {
        ReportInvalid("zp::Variant::Variant");
        return;
    }
    Construct();
}

Variant::Variant(const Variant& other) : m_kind(KInteger)
{
    copy(other);
}

Variant::Variant(Variant&& other) noexcept : m_kind(KInteger)
{
    move(other);
}

Variant& Variant::operator=(const Variant& other)
{
    copy(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    move(other);
    return *this;
}

void Variant::Construct()
{
    switch (m_kind) {
    case KText:
        new (&m_payload.text) StringA();
        break;
    case KArray:
        new (&m_payload.array) Array();
        break;
    case KMap:
        new (&m_payload.tree) Map();
        break;
    case KBytes:
        new (&m_payload.bytes) BinMem(static_cast<int32>(BinMem::kDefaultStep));
        break;
    case KShared:
        new (&m_payload.shared) Shared();
        break;
    case KTime:
        new (&m_payload.time) Time();
        break;
    default:
        // Null, integer, double, boolean, pointer and the tuples: all bits zero.
        std::memset(m_payload.tuple, 0, sizeof(m_payload.tuple));
        break;
    }
}

void Variant::TakeNestedContainers(Array& pending)
{
    auto take = [&pending](Variant& child) {
        if (!IsNonEmptyContainer(child))
            return;
        // Grows by doubling (the core vector's own step is linear). Without room the child
        // stays and is released recursively: only a failing allocator gets there.
        uint64 capacity = pending.capacity();
        if (pending.size() == capacity && !pending.reserve(capacity ? capacity * 2 : 16)) {
            pending.clear_alloc_failed();
            return;
        }
        if (pending.emplace_back(KInteger))
            pending.back().move(child);
    };
    if (m_kind == KArray) {
        for (uint64 i = 0; i < m_payload.array.size(); ++i)
            take(m_payload.array[i]);
    } else if (m_kind == KMap) {
        for (auto& member : m_payload.tree)
            take(member.second);
    }
}

void Variant::Release()
{
    switch (m_kind) {
    case KText:
        m_payload.text.~StringA();
        break;
    case KArray:
    case KMap:
        if (t_releaseDepth >= kRecursiveReleaseDepth) {
            // Each container taken from the list gives up its own nested containers before it
            // is destroyed, so the destructors below never nest more than one level.
            Array pending;
            TakeNestedContainers(pending);
            while (!pending.empty()) {
                Variant node(KInteger);
                node.move(pending.back());
                pending.pop_back();
                node.TakeNestedContainers(pending);
            }
        }
        ++t_releaseDepth;
        if (m_kind == KArray)
            m_payload.array.~Array();
        else
            m_payload.tree.~Map();
        --t_releaseDepth;
        break;
    case KBytes:
        m_payload.bytes.~BinMem();
        break;
    case KShared:
        m_payload.shared.~Shared();
        break;
    default:
        break; // the others own nothing
    }
}

void Variant::copy(const Variant& other)
{
    if (&other == this)
        return; // releasing first would destroy what is to be copied
    Release();
    m_kind = other.m_kind;
    switch (m_kind) {
    case KNull:
        break;
    case KInteger:
    case KDouble:
    case KBoolean:
    case KPointer:
    case KPair:
    case KTriple:
    case KQuadruple:
    case KSecondPair:
        std::memcpy(m_payload.tuple, other.m_payload.tuple, sizeof(m_payload.tuple));
        break;
    case KTime:
        new (&m_payload.time) Time(other.m_payload.time);
        break;
    case KText:
        new (&m_payload.text) StringA(other.m_payload.text);
        break;
    case KArray:
        // Capacity equal to the size; a failed allocation leaves an empty array with its flag.
        new (&m_payload.array) Array(other.m_payload.array);
        break;
    case KMap:
        new (&m_payload.tree) Map(other.m_payload.tree);
        break;
    case KBytes:
        new (&m_payload.bytes) BinMem(other.m_payload.bytes);
        break;
    case KShared:
        new (&m_payload.shared) Shared(other.m_payload.shared);
        break;
    default:
        ReportInvalid("zp::Variant::copy");
        break;
    }
}

void Variant::move(Variant& other)
{
    if (&other == this)
        return;
    Release();
    m_kind = other.m_kind;
    switch (m_kind) {
    case KText:
        new (&m_payload.text) StringA(static_cast<StringA&&>(other.m_payload.text));
        break;
    case KArray:
        new (&m_payload.array) Array(static_cast<Array&&>(other.m_payload.array));
        break;
    case KMap:
        // The source keeps an empty map (rather than no tree at all): it stays usable.
        new (&m_payload.tree) Map(static_cast<Map&&>(other.m_payload.tree));
        break;
    case KBytes:
        new (&m_payload.bytes) BinMem(static_cast<BinMem&&>(other.m_payload.bytes));
        break;
    case KShared:
        new (&m_payload.shared) Shared(other.m_payload.shared); // both hold a reference
        break;
    default:
        if (IsValidKind(m_kind)) {
            copy(other);
            return;
        }
        ReportInvalid("zp::Variant::move");
        break;
    }
}

bool Variant::operator==(const Variant& other) const
{
    if (m_kind != other.m_kind)
        return false;
    const Payload& a = m_payload;
    const Payload& b = other.m_payload;
    switch (m_kind) {
    case KNull:
        return true;
    case KInteger:
        return a.integer == b.integer;
    case KPointer:
        return a.pointer == b.pointer;
    case KTime:
        return a.time.GetTicks() == b.time.GetTicks();
    case KDouble:
        return a.real == b.real;
    case KBoolean:
        return a.boolean == b.boolean;
    case KPair:
    case KSecondPair:
    case KTriple:
    case KQuadruple:
        for (uint32 i = 0; i < TupleSize(m_kind); ++i) {
            if (!(a.tuple[i] == b.tuple[i]))
                return false;
        }
        return true;
    case KText:
        return std::strcmp(a.text.GetPtr(), b.text.GetPtr()) == 0;
    case KArray: {
        if (a.array.size() != b.array.size())
            return false;
        for (uint64 i = 0; i < a.array.size(); ++i) {
            if (!(a.array[i] == b.array[i]))
                return false;
        }
        return true;
    }
    case KMap: {
        if (a.tree.size() != b.tree.size())
            return false;
        Map::const_iterator x = a.tree.begin();
        Map::const_iterator y = b.tree.begin();
        for (; x != a.tree.end() && y != b.tree.end(); ++x, ++y) {
            if (std::strcmp(x->first.GetPtr(), y->first.GetPtr()) != 0 || !(x->second == y->second))
                return false;
        }
        return true;
    }
    case KBytes: {
        BinMem& x = const_cast<BinMem&>(a.bytes);
        BinMem& y = const_cast<BinMem&>(b.bytes);
        const int64 size = x.GetSize();
        if (size != y.GetSize())
            return false;
        return x.GetData() == y.GetData() || size == 0 ||
               std::memcmp(x.GetData(), y.GetData(), static_cast<size_t>(size)) == 0;
    }
    case KShared:
        return a.shared.get() == b.shared.get();
    default:
        ReportInvalid("zp::Variant::operator ==");
        return false;
    }
}

uint32 Variant::GetTupleSize() const
{
    return TupleSize(m_kind);
}

} // namespace zp
