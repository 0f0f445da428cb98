// Encoded image blobs.

#include "Platform/Graphics/BlobData.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {
const char* const KSetData = "zp::BlobData::SetData";
}

BlobData::BlobData(const uint8* data, uint64 size, uint32 tag, bool adopt) : m_tag(tag)
{
    if (adopt) {
        m_Data.Adopt(const_cast<uint8*>(data), size);
        return;
    }
    ZP_ASSERT(data && size != 0, KSetData);
    if (data && size != 0)
        SetData(data, size);
}

bool BlobData::SetData(Stream& stream, uint64 size)
{
    ZP_ASSERT(size != 0, KSetData);
    System::Assert(m_Data.GetSize() == 0, "m_Data.empty()", KSetData, __FILE__, __LINE__);
    if (!m_Data.Resize(size))
        return false;
    return size == 0 || stream.Read(m_Data.GetData(), size) == size;
}

bool BlobData::SetData(const uint8* data, uint64 size)
{
    ZP_ASSERT(data && size != 0, KSetData);
    if (!data)
        return false;
    BinMem stream(data, size, false);
    return SetData(stream, size);
}

void BlobData::Attach(uint8* data, uint64 size)
{
    m_Data.Adopt(data, size);
}

} // namespace zp
