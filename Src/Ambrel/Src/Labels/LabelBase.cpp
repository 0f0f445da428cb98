#include "Ambrel/Labels/LabelBase.h"

#include "Platform/IO/Stream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

namespace zp {

CustomIconData::CustomIconData(shared_ptr<Stream> stream, uint32 id)
    : m_blob(make_shared<BlobData>()), m_id(id)
{
    if (!stream || !m_blob)
        return;
    uint8 type = 255;
    if (!stream->SeekStart() || !stream->Read(type))
        type = 255;
    switch (type) {
    case 1: m_blob->SetTag(BlobData::KKindJpeg); break;
    case 2: m_blob->SetTag(BlobData::KKindPng); break;
    case 5: m_blob->SetTag(BlobData::KKindVector); break;
    default:
        ZP_LOG(Log::Error, "<%s><%s> Invalid icon type.", "Ambrel",
               "zp::CustomIconData::CustomIconData");
        System::Assert(false, "false", "zp::CustomIconData::CustomIconData", __FILE__, __LINE__);
        break;
    }
    const int64 size = stream->GetSize(), position = stream->Tell();
    if (size > position)
        m_blob->SetData(*stream, uint64(size - position));
    stream.reset();
}

CustomIconData::~CustomIconData()
{
    m_blob.reset();
}

} // namespace zp
