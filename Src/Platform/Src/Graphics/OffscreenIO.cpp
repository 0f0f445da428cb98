// Image input and output of Offscreen: the encoding detected from the first bytes, loading by
// format code and by file name, and the JPEG, PNG, GIF, TGA and WebP entry points over the codecs
// of ImageCodec.h. Bitmap files are read and written in OffscreenBmp.cpp.

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

struct Signature
{
    const char* bytes;
    uint32 length;
    int32 type;
};

// Tried in order; each compared over its whole length, zero bytes included. The longest
// (12 bytes) sets how much is read.
constexpr uint32 KSignatureBytes = 12;
const Signature KSignatures[] = {
    {"\xFF\xD8", 2, Offscreen::KImageJPEG},
    {"\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12, Offscreen::KImageJPEG},
    {"\x89\x50\x4E\x47\x0D\x0A\x1A\x0A", 8, Offscreen::KImagePNG},
    {"BM", 2, Offscreen::KImageBMP},
    {"GIF87a", 6, Offscreen::KImageGIF},
    {"GIF89a", 6, Offscreen::KImageGIF},
    {"RIFF", 4, Offscreen::KImageWebP},
};

int32 MatchSignature(const uint8* head)
{
    for (const Signature& s : KSignatures)
        if (std::memcmp(head, s.bytes, s.length) == 0)
            return s.type;
    return Offscreen::KImageNone;
}

// The bytes from the stream's position to its end: in place for a memory stream, else read
// into block (which the caller frees). False when they cannot all be had.
bool TakeBytes(Stream& stream, const uint8*& data, uint32& size, uint8*& block)
{
    block = nullptr;
    const int64 position = stream.Tell();
    const int64 length = stream.GetSize();
    if (position < 0 || length < position || length - position > 0x7FFFFFFF)
        return false;
    size = static_cast<uint32>(length - position);
    if (stream.GetType() == StreamMemory) {
        data = static_cast<BinMem&>(stream).GetData() + position;
        return true;
    }
    block = static_cast<uint8*>(CoreAlloc(size ? size : 1));
    if (!block || stream.Read(block, size) != size)
        return false;
    data = block;
    return true;
}

const char* const KLoadWebP = "zp::Offscreen::LoadWebP";
const char* const KSaveWebP = "zp::Offscreen::SaveWebP";

} // namespace

int32 Offscreen::DetectImageType(Stream& stream)
{
    uint8* head = static_cast<uint8*>(CoreAlloc(KSignatureBytes));
    if (!head)
        return KImageNone;
    std::memset(head, 0, KSignatureBytes);
    const int64 position = stream.Tell();
    stream.Read(head, KSignatureBytes);
    const int32 type = MatchSignature(head);
    stream.Seek(position, SeekFromStart);
    CoreFree(head);
    return type;
}

int32 Offscreen::LoadFromFile(const wchar16* path, bool memory, int32 depth, uint16 colorType,
                              uint16 align)
{
    if (!path)
        return KImageNone;
    size_t length = 0;
    while (path[length])
        ++length;
    // The last "." among the last six characters, not the first character of the path.
    size_t dot = length;
    for (size_t i = length; i > 0 && length - i < 6; --i)
        if (path[i - 1] == u'.') {
            dot = i - 1;
            break;
        }
    if (dot == length || dot == 0)
        return KImageNone;
    char extension[6] = {};
    for (size_t i = dot + 1, k = 0; i < length; ++i, ++k) {
        const wchar16 ch = path[i];
        if (ch > 0x7F)
            return KImageNone; // no listed extension has other letters
        extension[k] = static_cast<char>(ch >= u'A' && ch <= u'Z' ? ch + 32 : ch);
    }
    if (std::strcmp(extension, "bmp") == 0) {
        BinFile file;
        return file.Open(path, FileRead) && LoadBMP(file, memory, depth, colorType, align)
                   ? KImageBMP
                   : KImageNone;
    }
    struct Dispatch
    {
        const char* extension;
        int32 type;
    };
    static const Dispatch KByExtension[] = {
        {"jpg", KImageJPEG}, {"jpeg", KImageJPEG}, {"png", KImagePNG},
        {"gif", KImageGIF},  {"tga", KImageTGA},
    };
    for (const Dispatch& d : KByExtension) {
        if (std::strcmp(extension, d.extension) != 0)
            continue;
        // TGA goes to our own reader: Qt has none without an optional plugin.
        const bool ok = d.type == KImageTGA
                            ? LoadTGA(path, memory, depth, colorType, align)
                            : ImageCodec::LoadFile(path, *this, memory, depth, colorType, align);
        return ok ? d.type : KImageNone;
    }
    return KImageNone;
}

bool Offscreen::LoadImage(Stream& stream, bool memory, int32 depth, uint16 colorType, uint16 align)
{
    uint8* head = static_cast<uint8*>(CoreAlloc(KSignatureBytes));
    if (!head)
        return false;
    std::memset(head, 0, KSignatureBytes);
    stream.Read(head, KSignatureBytes);
    const int32 type = MatchSignature(head);
    CoreFree(head);
    return type != KImageNone && LoadImageAs(stream, type, memory, depth, colorType, align);
}

bool Offscreen::LoadImageAs(Stream& stream, int32 format, bool memory, int32 depth,
                            uint16 colorType, uint16 align)
{
    if (!stream.SeekStart())
        return false;
    switch (format) {
    case KImageBMP:
        return LoadBMP(stream, memory, depth, colorType, align);
    case KImageJPEG:
    case KImagePNG:
    case KImageGIF: {
        const uint8* data = nullptr;
        uint32 size = 0;
        uint8* block = nullptr;
        const bool ok =
            TakeBytes(stream, data, size, block) &&
            ImageCodec::LoadData(data, size, nullptr, *this, memory, depth, colorType, align);
        CoreFree(block);
        return ok;
    }
    case KImageTGA:
        // Our own reader, as for files (Qt has none without an optional plugin).
        return zp::LoadTGA(stream, *this, memory, depth ? depth : clrDepthRGB, colorType, align);
    case KImageWebP:
        return ImageCodec::LoadWebP(KLoadWebP);
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// JPEG, PNG, GIF and TGA

bool Offscreen::LoadJPEG(const wchar16* path, bool memory, int32 depth, uint16 colorType,
                         uint16 align)
{
    return ImageCodec::LoadFile(path, *this, memory, depth ? depth : clrDepthRGB, colorType, align);
}

bool Offscreen::LoadJPEG(Stream& stream, bool memory, int32 depth, uint16 colorType, uint16 align)
{
    const uint8* data = nullptr;
    uint32 size = 0;
    uint8* block = nullptr;
    const bool ok = TakeBytes(stream, data, size, block) &&
                    LoadJPEG(data, size, memory, depth, colorType, align);
    CoreFree(block);
    return ok;
}

bool Offscreen::LoadJPEG(const uint8* data, uint32 size, bool memory, int32 depth, uint16 colorType,
                         uint16 align)
{
    return ImageCodec::LoadData(data, size, "JPG", *this, memory, depth ? depth : clrDepthRGB,
                                colorType, align);
}

bool Offscreen::SaveJPEG(const wchar16* path, int32 quality) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    return ImageCodec::SaveFile(path, *this, quality);
}

bool Offscreen::SaveJPEG(uint8* data, uint32& size, int32 quality) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    return ImageCodec::SaveToBuffer(*this, "JPG", quality, data, size);
}

bool Offscreen::SaveJPEG(BinMem& stream, int32 quality) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    return ImageCodec::SaveToStream(*this, "JPG", quality, stream);
}

bool Offscreen::LoadPNG(const wchar16* path, bool memory, int32 depth, uint16 colorType,
                        uint16 align)
{
    return ImageCodec::LoadFile(path, *this, memory, depth, colorType, align);
}

bool Offscreen::LoadPNG(const uint8* data, uint32 size, bool memory, int32 depth, uint16 colorType,
                        uint16 align)
{
    return ImageCodec::LoadData(data, size, "PNG", *this, memory, depth, colorType, align);
}

bool Offscreen::LoadGIF(const wchar16* path, bool memory, int32 depth, uint16 colorType,
                        uint16 align)
{
    return ImageCodec::LoadFile(path, *this, memory, depth, colorType, align);
}

bool Offscreen::SavePNG(const wchar16* path) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    return ImageCodec::SaveFile(path, *this, -1);
}

bool Offscreen::SavePNG(uint8* data, uint32& size) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    return ImageCodec::SaveToBuffer(*this, "PNG", -1, data, size);
}

bool Offscreen::SavePNG(BinMem& stream) const
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    return ImageCodec::SaveToStream(*this, "PNG", 100, stream);
}

bool Offscreen::LoadTGA(const wchar16* path, bool memory, int32 depth, uint16 colorType,
                        uint16 align)
{
    return zp::LoadTGA(path, *this, memory, depth ? depth : clrDepthRGB, colorType, align);
}

bool Offscreen::GetPNGInfo(const uint8* data, uint32 size, ImageInfo& info)
{
    return ImageCodec::ReadPngInfo(data, size, info);
}

bool Offscreen::GetJPEGInfo(const uint8*, uint32, ImageInfo&)
{
    return false;
}

bool Offscreen::GetJPEGInfo(Stream&, ImageInfo&)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// WebP: not in this system

bool Offscreen::LoadWebP(const wchar16*, bool, int32, uint16, uint16)
{
    return ImageCodec::LoadWebP(KLoadWebP);
}

bool Offscreen::LoadWebP(Stream&, bool, int32, uint16, uint16)
{
    return ImageCodec::LoadWebP(KLoadWebP);
}

bool Offscreen::LoadWebP(const uint8*, uint32, bool, int32, uint16, uint16)
{
    return ImageCodec::LoadWebP(KLoadWebP);
}

bool Offscreen::SaveWebP(const wchar16*, int32) const
{
    return ImageCodec::SaveWebP(KSaveWebP);
}

bool Offscreen::SaveWebP(uint8*, uint32&, int32) const
{
    return ImageCodec::SaveWebP(KSaveWebP);
}

bool Offscreen::SaveWebP(BinMem&, int32) const
{
    return ImageCodec::SaveWebP(KSaveWebP);
}

} // namespace zp
