#pragma once

// The schema-driven decoder of the style tree (StyleContainer.h) over the core's struct decoder.
// A schema maps each record id to its fields in wire order: the wire field number of an entry is
// its 1-based position in the list, the entry names the key where the value lands and its kind.
// A nested entry's key is also the record id of the nested record.
//
// Where nested records land in their parent: a record whose node has integer key 1 is stored
// under that key's value (so repeated records of one field form a list ordered by key 1, an
// unset key 1 counting as 0); any other record under its own record id. A record that takes the
// place of another one decoded before it is lost: the decode logs that once.
//
// The top message (group-framed: the byte 3 ... an end-group tag) is stored in the target root
// under its record id, when it ends. A record in progress when the decode fails is not in the
// tree; the records completed before stay.
//
// Threads: one decode on one thread; the schema must outlive the decoder and not change.

#include "Ambrel/StyleContainer.h"
#include "Platform/Internet/CommBuffersIn.h"

namespace zp {

enum TStyleFieldType : int32 {
    KStyleInt = 0,         // varint read as unsigned 32-bit, kept as int32; unset -2
    KStyleString = 1,      // length-delimited UTF-8, kept as wide text
    KStyleDouble = 2,      // 64-bit float
    KStyleBool = 3,        // varint
    KStyleNested = 4,      // length-delimited record whose record id is the entry's key
    KStyleStringArray = 5, // packed run of texts, every run appended
    KStyleBytes = 6,       // length-delimited bytes
    KStyleUInt64 = 7,      // varint, unsigned 64-bit
};

// Record id -> (key, kind) in wire order. Any kind outside the list registers nothing, so its
// wire field is skipped.
using TStyleFieldList = vector<pair<int32, int32>>;
using TStyleSchema = map<int32, TStyleFieldList>;

// The decoding state of one field (or of the top message): the node whose children receive the
// decoded records, the record id, and the node being decoded. A state keeps the states of its
// record's nested fields, made and registered at the field's first occurrence; a nested state
// takes its parent state's current node as its target whenever one of its records begins. So
// registering a record's fields allocates nothing but its node and its value slots.
class TStyleGenericDecoder : public zpAlloc
{
public:
    // lostLog: the flag that says whether this decode already logged a lost record (shared by
    // every state of one decode; it lives in the top state).
    TStyleGenericDecoder(int32 recordId, const TStyleSchema* schema,
                         const shared_ptr<CStyleContainer>& target, bool* lostLog);

    // Begin of a record: makes its node and registers its fields on the struct decoder.
    bool OnBegin(StructDecoder& decoder);
    // End of a record: stores its node in the target.
    bool OnEnd();
    // Registers one field of the node being begun.
    bool AddField(StructDecoder& decoder, uint32 wireNumber, int32 key, int32 kind);

    // The main struct decoder's hooks.
    bool OnDecodeBegin(bool& skip)
    {
        skip = false;
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder& decoder) { return OnBegin(decoder); }
    bool OnDecodeEnd() { return OnEnd(); }

    // The arena that the nodes decoded by this state (and its nested fields') put their map
    // entries in.
    void SetArena(const TStyleArena& arena) { m_arena = arena; }

private:
    // The state of a nested field and the struct decoder's hooks bound to it.
    struct TNestedField
    {
        shared_ptr<TStyleGenericDecoder> m_state;
        CBPrepareHook<TStyleGenericDecoder> m_prepare;
        CBEndHook<TStyleGenericDecoder> m_end;
        StructDecoder* m_registeredIn = nullptr; // the decoder that has it registered
    };

    // The nested field at position index of the record's list (record id key), made when first
    // asked for; null when memory ran out.
    TNestedField* NestedField(uint32 index, int32 key);

    int32 m_recordId;
    const TStyleSchema* m_schema;
    shared_ptr<CStyleContainer> m_target;
    shared_ptr<CStyleContainer> m_current; // the record being decoded (last begun)
    bool m_ownLostLog = false;             // the top state's flag
    bool* m_lostLog;
    TStyleArena m_arena;           // of the decode: every node's map entries
    TStyleGenericDecoder* m_parent = nullptr; // nested fields: the state that owns this one
    vector<TNestedField> m_nested; // by position in the record's field list
    // The hooks every nested field registers, shared down from the top state.
    CBPrepareHook<TStyleGenericDecoder> m_hookPrepare;
    CBEndHook<TStyleGenericDecoder> m_hookEnd;
};

using TStyleMainDecoder = _CBMainStructDecoderPtr<TStyleGenericDecoder>;

// A main struct decoder for record recordId of schema writing into target, with its own block
// allocator for field decoders; null when it cannot be built. Run StructDecoder::Step (or
// DecodeAll) over the stream: 2 means the message was decoded to its end group. The caller
// deletes the decoder.
TStyleMainDecoder* CreateStyleDecoder(int32 recordId, const TStyleSchema& schema,
                                      const shared_ptr<CStyleContainer>& target);

} // namespace zp
