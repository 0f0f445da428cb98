#pragma once

// The core's tagged value: nothing, a number, a boolean, a text, a time, a tuple of 2 to 4
// doubles, an untyped pointer, an array of Variants, a map from texts to Variants, a block of
// bytes or a shared object. A Variant owns its payload: copies are deep, except the shared
// object, which is shared. All memory comes from the memory manager.
//
// The kind tags are part of the interface between subsystems. One thread at a time may change a
// Variant; copies of a shared object may live on different threads.

#include "Platform/DateTime/Time.h"
#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Types.h"

#include <cstring>

namespace zp {

// Base of the objects a Variant can share.
class VariantObject
{
public:
    virtual ~VariantObject() = default;
};

// Map keys in byte order.
struct VariantKeyLess
{
    bool operator()(const StringA& a, const StringA& b) const
    {
        return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
    }
};

class Variant
{
public:
    enum Kind : int32 {
        KNull = -1,
        KInteger = 0,
        KDouble = 1,
        KBoolean = 2,
        KText = 3,
        KPointer = 4,
        KPair = 5,
        KTriple = 6,
        KQuadruple = 7,
        KSecondPair = 8, // stored and compared as KPair, with its own tag
        KTime = 9,
        KArray = 10,
        KMap = 11,
        KBytes = 12,
        KShared = 13,
    };

    using Array = vector<Variant>;
    using Map = map<StringA, Variant, VariantKeyLess>;
    using Shared = shared_ptr<VariantObject>;

    // An empty value of the kind; an invalid tag is reported and kept, without payload.
    explicit Variant(int32 kind = KNull) : m_kind(kind)
    {
        // Scalars start all bits zero; the others (and invalid tags) go out of line.
        if (kind >= KNull && kind <= KPointer && kind != KText)
            m_payload.tuple[0] = m_payload.tuple[1] = m_payload.tuple[2] = m_payload.tuple[3] = 0;
        else
            ConstructSlow();
    }
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant()
    {
        if (OwnsPayload())
            Release();
    }

    // Replaces this value by a deep copy of other (kind included).
    void copy(const Variant& other);
    // Replaces this value by other's, taking over text, array, map and bytes (other keeps its
    // kind, emptied); scalars are copied and a shared object is shared.
    void move(Variant& other);

    // Same kind and equal payloads (a NaN is never equal; maps compare in key order).
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    int32 GetKind() const { return m_kind; }

    // The payload, or null when the value is of another kind.
    int64* GetInteger() { return m_kind == KInteger ? &m_payload.integer : nullptr; }
    double* GetDouble() { return m_kind == KDouble ? &m_payload.real : nullptr; }
    uint8* GetBoolean() { return m_kind == KBoolean ? &m_payload.boolean : nullptr; }
    StringA* GetText() { return m_kind == KText ? &m_payload.text : nullptr; }
    void** GetPointer() { return m_kind == KPointer ? &m_payload.pointer : nullptr; }
    // 2, 3 or 4 doubles by kind.
    double* GetTuple() { return GetTupleSize() ? m_payload.tuple : nullptr; }
    uint32 GetTupleSize() const;
    Time* GetTime() { return m_kind == KTime ? &m_payload.time : nullptr; }
    Array* GetArray() { return m_kind == KArray ? &m_payload.array : nullptr; }
    Map* GetMap() { return m_kind == KMap ? &m_payload.tree : nullptr; }
    BinMem* GetBytes() { return m_kind == KBytes ? &m_payload.bytes : nullptr; }
    Shared* GetShared() { return m_kind == KShared ? &m_payload.shared : nullptr; }

    static bool IsValidKind(int32 kind) { return kind >= KNull && kind <= KShared; }

private:
    union Payload {
        Payload() : integer(0) {}
        ~Payload() {}

        int64 integer;
        double real;
        uint8 boolean;
        void* pointer;
        double tuple[4];
        Time time;
        StringA text;
        Array array;
        Map tree;
        BinMem bytes;
        Shared shared;
    };

    // Text, array, map, bytes and shared object hold resources; the other kinds own nothing.
    bool OwnsPayload() const { return m_kind == KText || m_kind >= KArray; }
    // The constructor's part for kinds with a payload object, and for invalid tags.
    void ConstructSlow();
    // Destroys the payload of the current kind; the tag stays. Trees of any depth: past a
    // fixed nesting the containers below are taken apart level by level instead of recursively.
    void Release();
    // Moves the non-empty arrays and maps held directly by this container to the end of pending.
    void TakeNestedContainers(Array& pending);
    // Constructs an empty payload of the current kind.
    void Construct();

    Payload m_payload;
    int32 m_kind;
};

} // namespace zp
