#include "Ambrel/StyleDecoder.h"

#include "Platform/Utils/Log.h"

namespace zp {

namespace {

// The slot of key in m, created with value when absent; null when memory ran out.
template <class V> V* Slot(TStyleMap<V>& m, int64 key, const V& value)
{
    auto r = m.insert(key, value); // the present element when the key is there
    return r.first.is_null() ? nullptr : &r.first->second;
}

} // namespace

TStyleGenericDecoder::TStyleGenericDecoder(int32 recordId, const TStyleSchema* schema,
                                           const shared_ptr<CStyleContainer>& target,
                                           bool* lostLog)
    : m_recordId(recordId), m_schema(schema), m_target(target),
      m_lostLog(lostLog ? lostLog : &m_ownLostLog)
{
}

bool TStyleGenericDecoder::OnBegin(StructDecoder& decoder)
{
    if (m_parent)
        m_target = m_parent->m_current;
    m_current = CStyleContainer::Create(m_arena);
    if (!m_current)
        return false;
    auto it = m_schema->find(m_recordId);
    if (it == m_schema->end())
        return true; // a record id without fields: an empty node
    uint32 wire = 1;
    for (const auto& entry : it->second) {
        // Nested fields stay registered from their first occurrence on (AddField).
        const bool registered = entry.second == KStyleNested && wire <= m_nested.size() &&
                                m_nested[wire - 1].m_registeredIn == &decoder;
        if (!registered && !AddField(decoder, wire, entry.first, entry.second))
            return false;
        ++wire;
    }
    return true;
}

bool TStyleGenericDecoder::AddField(StructDecoder& decoder, uint32 wireNumber, int32 key,
                                    int32 kind)
{
    CStyleContainer& node = *m_current;
    const int64 k = key;
    switch (kind) {
    case KStyleInt: {
        int32* slot = Slot(node.m_ints, k, IStyleContainer::KUnsetInt);
        if (!slot)
            return false;
        *slot = IStyleContainer::KUnsetInt;
        return decoder.AddFieldCast<uint32>(wireNumber, slot);
    }
    case KStyleString: {
        StringW* slot = Slot(node.m_strings, k, StringW());
        return slot && decoder.AddField(wireNumber, static_cast<StringWBase*>(slot));
    }
    case KStyleDouble: {
        double* slot = Slot(node.m_doubles, k, 0.0);
        return slot && decoder.AddField(wireNumber, slot);
    }
    case KStyleBool: {
        bool* slot = Slot(node.m_bools, k, false);
        return slot && decoder.AddField(wireNumber, slot);
    }
    case KStyleStringArray: {
        vector<StringW>* slot =
            node.Rare() ? Slot(node.m_rare->m_stringArrays, k, vector<StringW>()) : nullptr;
        return slot && decoder.AddField(wireNumber, slot);
    }
    case KStyleBytes: {
        BinMem* slot = node.Rare() ? Slot(node.m_rare->m_bytes, k, BinMem()) : nullptr;
        return slot && decoder.AddField(wireNumber, slot);
    }
    case KStyleUInt64: {
        uint64* slot = node.Rare() ? Slot(node.m_rare->m_uint64s, k, uint64(0)) : nullptr;
        return slot && decoder.AddField(wireNumber, slot);
    }
    case KStyleNested: {
        // The field's state takes the node its parent state is decoding as the parent of the
        // records it decodes, when each of them begins.
        TNestedField* field = NestedField(wireNumber - 1, key);
        if (!field)
            return false;
        // A state's records are always read by the same struct decoder, whose field table keeps
        // its registrations: the nested decoder, bound to the field's state, is registered once.
        if (field->m_registeredIn == &decoder)
            return true;
        field->m_registeredIn = &decoder;
        return decoder.AddStruct(wireNumber, field->m_state.get(), field->m_prepare,
                                 field->m_end);
    }
    default:
        return true; // an unknown kind registers nothing: the wire field is skipped
    }
}

TStyleGenericDecoder::TNestedField* TStyleGenericDecoder::NestedField(uint32 index, int32 key)
{
    if (index >= m_nested.size() && !m_nested.resize(index + 1))
        return nullptr;
    TNestedField& field = m_nested[index];
    if (field.m_state && field.m_state->m_recordId == key)
        return &field;
    // The hooks reach the state through the struct decoder's target: they hold nothing, so
    // one pair made by the top state serves every nested field of the decode (copies share it).
    if (m_hookPrepare.empty() || m_hookEnd.empty()) {
        m_hookPrepare = [](StructDecoder& d, TStyleGenericDecoder& s) { return s.OnBegin(d); };
        m_hookEnd = [](TStyleGenericDecoder& s) { return s.OnEnd(); };
    }
    field.m_state = make_shared<TStyleGenericDecoder>(key, m_schema, nullptr, m_lostLog);
    if (field.m_state) {
        field.m_state->m_arena = m_arena;
        field.m_state->m_parent = this;
        field.m_state->m_hookPrepare = m_hookPrepare;
        field.m_state->m_hookEnd = m_hookEnd;
    }
    field.m_prepare = m_hookPrepare;
    field.m_end = m_hookEnd;
    // An empty hook would count as success and leave the record unread.
    if (!field.m_state || field.m_prepare.empty() || field.m_end.empty()) {
        field = TNestedField();
        return nullptr;
    }
    return &field;
}

bool TStyleGenericDecoder::OnEnd()
{
    if (!m_current || !m_target)
        return true;
    int64 key = m_recordId;
    auto one = m_current->m_ints.find(1);
    if (one != m_current->m_ints.end())
        key = one->second == IStyleContainer::KUnsetInt
                  ? 0
                  : static_cast<int64>(static_cast<uint32>(one->second));
    auto r = m_target->m_children.insert(key, shared_ptr<IStyleContainer>(m_current));
    if (r.first.is_null())
        return false;
    if (!r.second && r.first->second.get() != m_current.get()) {
        // A record decoded before sits under the same key: it is lost.
        if (!*m_lostLog) {
            *m_lostLog = true;
            ZP_LOG(Log::Warning, "<%s><%s> Record %d replaces an earlier one under key %u",
                   "Ambrel", "TStyleGenericDecoder::OnEnd", m_recordId,
                   static_cast<uint32>(key));
        }
        r.first->second = m_current;
    }
    return true;
}

TStyleMainDecoder* CreateStyleDecoder(int32 recordId, const TStyleSchema& schema,
                                      const shared_ptr<CStyleContainer>& target)
{
    shared_ptr<TStyleGenericDecoder> state =
        make_shared<TStyleGenericDecoder>(recordId, &schema, target, nullptr);
    if (!state)
        return nullptr;
    // One arena for the map entries of every node of the decoded tree.
    TStyleArena arena(new BlockAllocMgr::PAllocator(0));
    if (!arena)
        return nullptr;
    state->SetArena(arena);
    // Field decoders come from the core heap: new answers null when it runs out.
    TStyleMainDecoder* decoder = new TStyleMainDecoder(state);
    if (decoder && !decoder->IsReady()) {
        delete decoder;
        decoder = nullptr;
    }
    return decoder;
}

} // namespace zp
