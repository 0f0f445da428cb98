#include "Engine/ApiImpl/ContactInfoImpl.h"

#include "Platform/IO/BitStream.h"
#include "Platform/Utils/System.h"

#include <string>

namespace tevImpl {

using zp::int32;

namespace {

constexpr char KGetCondition[] = "(unsigned)index<m_fields.size()";
constexpr char KSetCondition[] = "(unsigned)index < m_fields.size()";

int64_t Remaining(zp::Stream& stream)
{
    const int64_t size = stream.GetSize();
    const int64_t at = stream.Tell();
    return size < 0 || at < 0 ? -1 : size - at;
}

} // namespace

bool WriteText(zp::Stream& stream, const tev::IString& text)
{
    const std::string utf8 = text.ToUtf8(0, -1);
    return zp::WriteCompactInt32(stream, int32(utf8.size()), false) &&
           (utf8.empty() || stream.Write(utf8.data(), utf8.size()) == utf8.size());
}

bool ReadText(zp::Stream& stream, tev::IString& text)
{
    int32 length = 0;
    if (!zp::ReadCompactInt32(stream, &length, false) || length < 0)
        return false;
    const int64_t remaining = Remaining(stream);
    if (remaining >= 0 && length > remaining)
        return false;
    std::string bytes(size_t(length), '\0');
    if (length > 0 && stream.Read(&bytes[0], uint64_t(length)) != uint64_t(length))
        return false;
    text.SetUtf8(bytes.data(), length);
    return true;
}

size_t BufferSize(const CString& text)
{
    return size_t(text.Text().GetMaxSize()) * sizeof(wchar16);
}

bool CContactInfo::CheckIndex(int32_t index, const char* condition, const char* function) const
{
    const bool inside = uint32_t(index) < m_fields.size();
    zp::System::Assert(inside, condition, function, __FILE__, __LINE__);
    return inside;
}

int32_t CContactInfo::Assign(const tev::IContactInfo& other)
{
    if (&other == this)
        return tev::KNoError;
    m_fields.clear();
    for (int32_t i = 0; i < other.GetFieldsCount(); ++i)
        AddField(other.GetFieldType(i), other.GetFieldValue(i), other.GetFieldName(i));
    return tev::KNoError;
}

bool CContactInfo::IsEqual(const tev::IContactInfo& other) const
{
    if (other.GetFieldsCount() != GetFieldsCount())
        return false;
    for (int32_t i = 0; i < other.GetFieldsCount(); ++i) {
        bool found = false;
        for (const auto& field : m_fields) {
            if (field->type == other.GetFieldType(i) &&
                field->name.Compare(other.GetFieldName(i)) == 0 &&
                field->value.Compare(other.GetFieldValue(i)) == 0) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

int32_t CContactInfo::GetFieldType(int32_t index) const
{
    if (!CheckIndex(index, KGetCondition, "tevImpl::CContactInfo::GetFieldType"))
        return 0;
    return m_fields[size_t(index)]->type;
}

const tev::IString& CContactInfo::GetFieldName(int32_t index) const
{
    if (!CheckIndex(index, KGetCondition, "tevImpl::CContactInfo::GetFieldName"))
        return m_empty;
    return m_fields[size_t(index)]->name;
}

const tev::IString& CContactInfo::GetFieldValue(int32_t index) const
{
    if (!CheckIndex(index, KGetCondition, "tevImpl::CContactInfo::GetFieldValue"))
        return m_empty;
    return m_fields[size_t(index)]->value;
}

int32_t CContactInfo::SetField(int32_t index, int32_t type, const tev::IString& value,
                               const tev::IString& name)
{
    if (!CheckIndex(index, KSetCondition, "tevImpl::CContactInfo::SetField"))
        return tev::KNoError;
    TField& field = *m_fields[size_t(index)];
    field.type = type;
    field.value.Set(value);
    field.name.Set(name);
    return tev::KNoError;
}

int32_t CContactInfo::AddField(int32_t type, const tev::IString& value, const tev::IString& name)
{
    auto field = std::make_unique<TField>();
    field->type = type;
    field->value.Set(value);
    field->name.Set(name);
    m_fields.push_back(std::move(field));
    return tev::KNoError;
}

int32_t CContactInfo::AddField(int32_t type, const char16_t* value, const char16_t* name)
{
    auto field = std::make_unique<TField>();
    field->type = type;
    field->value.Set(value ? value : u"", -1);
    field->name.Set(name ? name : u"", -1);
    m_fields.push_back(std::move(field));
    return tev::KNoError;
}

int32_t CContactInfo::SetField(int32_t index, int32_t type, const char16_t* value,
                               const char16_t* name)
{
    if (!CheckIndex(index, KSetCondition, "tevImpl::CContactInfo::SetField"))
        return tev::KNoError;
    TField& field = *m_fields[size_t(index)];
    field.type = type;
    field.value.Set(value ? value : u"", -1);
    field.name.Set(name ? name : u"", -1);
    return tev::KNoError;
}

size_t CContactInfo::GetMemorySize() const
{
    size_t size = 0;
    for (const auto& field : m_fields)
        size += sizeof(TField) + BufferSize(field->name) + BufferSize(field->value);
    return size;
}

int32_t CContactInfo::RemoveField(int32_t index)
{
    if (index < 0)
        return tev::KNoError;
    if (size_t(index) >= m_fields.size())
        return tev::KOutOfRange;
    m_fields.erase(m_fields.begin() + index);
    return tev::KNoError;
}

bool CContactInfo::Deserialize(zp::Stream& stream)
{
    m_fields.clear();
    int32 count = 0;
    if (!zp::ReadCompactInt32(stream, &count, false) || count < 0)
        return false;
    for (int32 i = 0; i < count; ++i) {
        auto field = std::make_unique<TField>();
        int32 type = 0;
        if (!ReadText(stream, field->name) || !ReadText(stream, field->value) ||
            !zp::ReadCompactInt32(stream, &type, false))
            return false;
        field->type = type;
        m_fields.push_back(std::move(field));
    }
    return true;
}

bool CContactInfo::Serialize(zp::Stream& stream)
{
    if (!zp::WriteCompactInt32(stream, int32(m_fields.size()), false))
        return false;
    for (const auto& field : m_fields)
        if (!WriteText(stream, field->name) || !WriteText(stream, field->value) ||
            !zp::WriteCompactInt32(stream, field->type, false))
            return false;
    return true;
}

} // namespace tevImpl
