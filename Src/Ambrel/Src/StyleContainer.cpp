#include "Ambrel/StyleContainer.h"

#include <cstring>

namespace zp {

namespace {

// Find-or-create of a map slot, then assignment; false when the node could not be allocated.
template <class V, class X> bool Assign(TStyleMap<V>& m, int64 key, const X& value)
{
    auto it = m.find(key);
    if (it == m.end()) {
        auto r = m.insert(key, V());
        if (r.first.is_null())
            return false;
        it = r.first;
    }
    it->second = value;
    return true;
}

bool CopyBytes(const BinMem& from, BinMem& to)
{
    const uint64 size = static_cast<uint64>(from.GetEnd() - from.GetData());
    if (!to.SetSize(0) || !to.SeekStart())
        return false;
    if (size && to.Write(from.GetData(), size) != size)
        return false;
    return to.SeekStart();
}

} // namespace

namespace {

// Entry-by-entry copy into a map on the core heap (a copy never shares its source's arena).
template <class V> void CopyEntries(const TStyleMap<V>& from, TStyleMap<V>& to)
{
    for (const auto& entry : from)
        to.insert(entry.first, entry.second);
}

TStyleAllocator ArenaOf(const TStyleArena& arena)
{
    return TStyleAllocator(TStyleMemory(arena.get()));
}

} // namespace

IStyleContainer::IStyleContainer(const TStyleArena& arena)
    : m_arena(arena), m_ints(less<int64>(), ArenaOf(arena)),
      m_strings(less<int64>(), ArenaOf(arena)), m_doubles(less<int64>(), ArenaOf(arena)),
      m_bools(less<int64>(), ArenaOf(arena)), m_children(less<int64>(), ArenaOf(arena))
{
}

IStyleContainer::IStyleContainer(const IStyleContainer& other) : zpAlloc(other)
{
    CopyEntries(other.m_ints, m_ints);
    CopyEntries(other.m_strings, m_strings);
    CopyEntries(other.m_doubles, m_doubles);
    CopyEntries(other.m_bools, m_bools);
    if (other.m_rare && Rare()) {
        CopyEntries(other.m_rare->m_stringArrays, m_rare->m_stringArrays);
        CopyEntries(other.m_rare->m_bytes, m_rare->m_bytes);
        CopyEntries(other.m_rare->m_uint64s, m_rare->m_uint64s);
        m_rare->m_list = other.m_rare->m_list;
    }
    for (const auto& child : other.m_children) {
        if (!child.second)
            continue;
        shared_ptr<IStyleContainer> copy(new IStyleContainer(*child.second));
        if (copy)
            m_children.insert(child.first, copy);
    }
}

IStyleContainer::~IStyleContainer()
{
    delete m_rare;
}

IStyleContainer::TRare* IStyleContainer::Rare()
{
    if (!m_rare)
        m_rare = new TRare(ArenaOf(m_arena));
    return m_rare;
}

bool IStyleContainer::AppendListValue(uint32 value)
{
    return Rare() && m_rare->m_list.push_back(value);
}

vector<uint32> IStyleContainer::GetListValues() const
{
    return m_rare ? m_rare->m_list : vector<uint32>();
}

namespace {

// What a node without rare maps answers for them.
template <class V> const TStyleMap<V>& EmptyMap()
{
    static const TStyleMap<V> empty;
    return empty;
}

} // namespace

const TStyleMap<vector<StringW>>& IStyleContainer::GetStringArrays() const
{
    return m_rare ? m_rare->m_stringArrays : EmptyMap<vector<StringW>>();
}

const TStyleMap<BinMem>& IStyleContainer::GetBytes() const
{
    return m_rare ? m_rare->m_bytes : EmptyMap<BinMem>();
}

const TStyleMap<uint64>& IStyleContainer::GetUInt64s() const
{
    return m_rare ? m_rare->m_uint64s : EmptyMap<uint64>();
}

const IStyleContainer* IStyleContainer::FindChild(int64 key) const
{
    auto it = m_children.find(key);
    return it == m_children.end() ? nullptr : it->second.get();
}

IStyleContainer* IStyleContainer::FindChild(int64 key)
{
    auto it = m_children.find(key);
    return it == m_children.end() ? nullptr : it->second.get();
}

bool IStyleContainer::GetIntValue(uint32 key, int32& out) const
{
    auto it = m_ints.find(static_cast<int64>(key));
    if (it == m_ints.end())
        return false;
    if (it->second == KUnsetInt) {
        out = 0;
        return false;
    }
    out = it->second;
    return true;
}

bool IStyleContainer::GetStringValue(int64 key, StringW& out) const
{
    auto it = m_strings.find(key);
    if (it == m_strings.end())
        return false;
    out = it->second;
    return true;
}

bool IStyleContainer::GetDoubleValue(int64 key, double& out) const
{
    auto it = m_doubles.find(key);
    if (it == m_doubles.end())
        return false;
    out = it->second;
    return true;
}

bool IStyleContainer::GetBoolValue(int64 key, bool& out) const
{
    auto it = m_bools.find(key);
    if (it == m_bools.end())
        return false;
    out = it->second;
    return true;
}

bool IStyleContainer::GetStringArrayValue(int64 key, vector<StringW>& out) const
{
    if (!m_rare)
        return false;
    auto it = m_rare->m_stringArrays.find(key);
    if (it == m_rare->m_stringArrays.end())
        return false;
    out = it->second;
    return true;
}

bool IStyleContainer::GetBytesValue(int64 key, BinMem& out) const
{
    if (!m_rare)
        return false;
    auto it = m_rare->m_bytes.find(key);
    if (it == m_rare->m_bytes.end())
        return false;
    return CopyBytes(it->second, out);
}

bool IStyleContainer::GetUInt64Value(int64 key, uint64& out) const
{
    if (!m_rare)
        return false;
    auto it = m_rare->m_uint64s.find(key);
    if (it == m_rare->m_uint64s.end())
        return false;
    out = it->second;
    return true;
}

bool IStyleContainer::SetIntValue(uint32 key, int32 value)
{
    return Assign(m_ints, static_cast<int64>(key), value);
}

bool IStyleContainer::SetStringValue(int64 key, const StringW& value)
{
    return Assign(m_strings, key, value);
}

bool IStyleContainer::SetDoubleValue(int64 key, double value)
{
    return Assign(m_doubles, key, value);
}

bool IStyleContainer::SetBoolValue(int64 key, bool value)
{
    return Assign(m_bools, key, value);
}

bool IStyleContainer::SetBytesValue(int64 key, const BinMem& value)
{
    if (!Rare())
        return false;
    auto it = m_rare->m_bytes.find(key);
    if (it == m_rare->m_bytes.end()) {
        auto r = m_rare->m_bytes.insert(key, BinMem());
        if (r.first.is_null())
            return false;
        it = r.first;
    }
    return CopyBytes(value, it->second);
}

bool IStyleContainer::SetUInt64Value(int64 key, uint64 value)
{
    return Rare() && Assign(m_rare->m_uint64s, key, value);
}

bool IStyleContainer::SetChild(int64 key, const shared_ptr<IStyleContainer>& child)
{
    return Assign(m_children, key, child);
}

shared_ptr<CStyleContainer> CStyleContainer::Create(const TStyleArena& arena)
{
    // Count and node in one allocation; the node's map entries go to the arena, which the node
    // holds (first member) for as long as the maps need it.
    shared_ptr<CStyleContainer> node =
        arena ? make_shared<CStyleContainer>(arena) : make_shared<CStyleContainer>();
    if (node)
        node->m_self = node;
    return node;
}

bool GetIconBytes(const IStyleContainer* icons, int64 iconId, BinMem& out)
{
    if (!icons)
        return false;
    const IStyleContainer* icon = icons->FindChild(iconId);
    return icon && icon->GetBytesValue(59, out);
}

} // namespace zp
