// The SDK's icon creation from an image file or from image bytes: a stream icon of the bytes.

#include "Engine/ApiImpl/SdkFactories.h"
#include "Engine/Icon/StreamIconImpl.h"

#include "tev/IDataBuffer.h"

#include "Platform/IO/File/Path.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"

namespace tevImpl {

// -11 when the file cannot be read, -4 for an extension other than bmp, png, jpg, jpeg or cvg,
// -14 when its bytes cannot be held, -15 when the image does not decode.
int32_t CSdkFactories::CreateIconFromFile(IIcon*& out, const IString& path)
{
    out = nullptr;
    const zp::wchar16* p = path.c_str();
    zp::BinFile file;
    if (!p || !file.Open(p, zp::FileRead))
        return icon::KIconNotFound;
    zp::StringW extension = zp::Path::GetExtension(p);
    extension.MakeLower();
    int32_t type = -1;
    if (extension.Compare(u"bmp") == 0)
        type = 0;
    else if (extension.Compare(u"png") == 0)
        type = 2;
    else if (extension.Compare(u"jpg") == 0 || extension.Compare(u"jpeg") == 0)
        type = 1;
    else if (extension.Compare(u"cvg") == 0)
        type = 5;
    if (type < 0)
        return icon::KIconUnsupported;
    const zp::int64 size = file.GetSize();
    if (size <= 0 || size > 0x7FFFFFFF)
        return size <= 0 ? icon::KIconBadTarget : icon::KIconNoMemory;
    zp::BinMem bytes;
    if (!bytes.SetSize(size))
        return icon::KIconNoMemory;
    if (file.Read(bytes.GetData(), zp::uint64(size)) != zp::uint64(size))
        return icon::KIconNotFound;
    auto* created = new icon::StreamIconImpl(type, bytes.GetData(), zp::uint32(size));
    if (!created)
        return icon::KIconNoMemory;
    if (!created->GetBytes()) {
        delete created;
        return icon::KIconBadTarget;
    }
    out = created;
    return 0;
}

// Public format codes 0 BMP, 1 JPEG, 3 PNG, 4 TGA; any other -4. -15 for an empty buffer or
// bytes that do not decode, -14 when they cannot be held.
int32_t CSdkFactories::CreateIconFromData(IIcon*& out, const IDataBuffer& data, int32_t format)
{
    out = nullptr;
    // The public codes in the icon files' image numbering (0 BMP, 1 JPEG, 2 PNG, 4 TGA).
    int32_t type = -1;
    switch (format) {
    case 0: type = 0; break;
    case 1: type = 1; break;
    case 3: type = 2; break;
    case 4: type = 4; break;
    default: return icon::KIconUnsupported;
    }
    const zp::uint32 size = data.GetSize();
    if (size == 0 || !data.GetConstData())
        return icon::KIconBadTarget;
    auto* created = new icon::StreamIconImpl(type, data.GetConstData(), size);
    if (!created)
        return icon::KIconNoMemory;
    if (!created->GetBytes()) {
        delete created;
        return icon::KIconBadTarget;
    }
    out = created;
    return 0;
}

} // namespace tevImpl
