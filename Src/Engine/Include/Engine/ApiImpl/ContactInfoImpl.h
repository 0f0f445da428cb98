#pragma once

// tevImpl::CContactInfo, the engine's IContactInfo, and the length-prefixed UTF-8 texts of the
// stored forms of address and contact values (a compact 32-bit length, then the bytes).
//
// Stored form: the field count (compact 32-bit), then per field the name and the value as
// length-prefixed texts and the type (compact 32-bit). Reading refuses a length that the
// stream's remaining bytes cannot hold.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/ApiImpl/StreamSerializable.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/IContactInfo.h"

#include "Platform/Alloc/MemMgr.h"

#include <memory>
#include <vector>

namespace tevImpl {

bool WriteText(zp::Stream& stream, const tev::IString& text);
bool ReadText(zp::Stream& stream, tev::IString& text);
// Bytes held by a text's buffer (its capacity in UTF-16 units, terminator included).
size_t BufferSize(const CString& text);

class CContactInfo : public tev::IContactInfo, public zp::IStreamSerializable, public zp::zpAlloc
{
public:
    CContactInfo() = default;
    CContactInfo(const CContactInfo&) = delete;
    CContactInfo& operator=(const CContactInfo&) = delete;

    int32_t Assign(const tev::IContactInfo& other) override;
    bool IsEqual(const tev::IContactInfo& other) const override;
    int32_t GetFieldsCount() const override { return int32_t(m_fields.size()); }
    int32_t GetFieldType(int32_t index) const override;
    const tev::IString& GetFieldName(int32_t index) const override;
    const tev::IString& GetFieldValue(int32_t index) const override;
    int32_t SetField(int32_t index, int32_t type, const tev::IString& value,
                     const tev::IString& name) override;
    int32_t AddField(int32_t type, const tev::IString& value, const tev::IString& name) override;
    int32_t RemoveField(int32_t index) override;
    virtual void Clear() { m_fields.clear(); }

    // For core code: the same operations with the value and the name as wide C texts (null
    // reads as empty).
    int32_t AddField(int32_t type, const char16_t* value, const char16_t* name);
    int32_t SetField(int32_t index, int32_t type, const char16_t* value, const char16_t* name);
    // Bytes held by the fields: per field its record and its two texts' buffers.
    size_t GetMemorySize() const;

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

private:
    struct TField
    {
        CString name;
        CString value;
        int32_t type = 0;
    };

    // The assertion of an index outside the list (logged with the operation's name); true
    // when the index is inside.
    bool CheckIndex(int32_t index, const char* condition, const char* function) const;

    std::vector<std::unique_ptr<TField>> m_fields;
    // What getters answer for an index outside the list.
    CString m_empty;
};

} // namespace tevImpl
