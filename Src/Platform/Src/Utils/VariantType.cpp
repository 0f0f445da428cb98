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

void Variant::Release()
{
    switch (m_kind) {
    case KText:
        m_payload.text.~StringA();
        break;
    case KArray:
        m_payload.array.~Array();
        break;
    case KMap:
        m_payload.tree.~Map();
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
