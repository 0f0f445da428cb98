// Vector image files and containers: header reading, locating and loading images into the
// renderer's stream, and the render entry points.

#include "Graphics/CVG/CVGMgr.h"

#include "Graphics/CVG/CVGRenderer.h"
#include "Platform/Compression/ZLib.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

constexpr uint32 KTagRoom = 16;

// A counted tag: its first (up to) 16 characters, the rest skipped. False when the count runs
// past the stream's end or a read fails.
bool ReadTag(Stream& stream, char (&tag)[KTagRoom + 1], uint32& length)
{
    if (!stream.Read(length))
        return false;
    const int64 size = stream.GetSize(), at = stream.Tell();
    if (size < 0 || at < 0 || static_cast<uint64>(length) > static_cast<uint64>(size - at))
        return false;
    const uint32 keep = length < KTagRoom ? length : KTagRoom;
    if (stream.Read(tag, keep) != keep)
        return false;
    tag[keep] = 0;
    return length == keep || stream.Skip(length - keep);
}

bool TagIs(const char* tag, uint32 length, const char* expected, uint32 count)
{
    return length >= count && StrNICmp(tag, expected, count) == 0;
}

// Reads version 2 and the reserved value after a 10-character tag.
bool ReadVersion2(Stream& stream)
{
    uint32 version = 0, reserved = 0;
    return stream.Read(version) && stream.Read(reserved) && version == 2;
}

CCVGRenderer* Renderer()
{
    return CCVGRenderer::GetProcessInstance();
}

// Load and render under the renderer's lock. setMode: mode and flag from the caller (else the
// current ones stay); toSize: v is the size (else the scale, with the angle).
template <typename TLoad>
bool LoadAndRender(bool setMode, int32 mode, uint32 from, uint32 to, bool flag, TLoad load,
                   Offscreen& target, bool toSize, const float v[2], const double* angle)
{
    CCVGRenderer* renderer = Renderer();
    if (!renderer || !v)
        return false;
    ScopedLock lock(renderer->GetLock());
    if (setMode) {
        renderer->SetColorMode(mode, from, to);
        renderer->SetSystemTarget(flag);
    }
    if (!load(*renderer))
        return false;
    return toSize ? renderer->RenderToSize(target, v, 0) : renderer->RenderRotated(target, v, angle);
}

} // namespace

bool CCVGMgr::ReadCVGHeader(Stream& stream, uint8& compressionType)
{
    char tag[KTagRoom + 1];
    uint32 length = 0;
    if (!ReadTag(stream, tag, length))
        return false;
    if (TagIs(tag, length, "Quirth.cvg ver.1", 16)) {
        compressionType = 1;
        return true;
    }
    return TagIs(tag, length, "Quirth.cvg", 10) && ReadVersion2(stream) &&
           stream.Read(compressionType);
}

bool CCVGMgr::ReadMVGHeader(Stream& stream)
{
    char tag[KTagRoom + 1];
    uint32 length = 0;
    if (!ReadTag(stream, tag, length))
        return false;
    if (TagIs(tag, length, "Quirth.mvg ver.1", 16))
        return true;
    return TagIs(tag, length, "Quirth.mvg", 10) && ReadVersion2(stream);
}

bool CCVGMgr::LoadImage2Memory(CCVGRenderer& renderer, Stream& source, uint32 offset,
                               uint32 size, uint8 type)
{
    if (!renderer.SetImgStream(type))
        return false;
    ICVGImageStream& image = *renderer.GetImgStream();
    if (static_cast<Stream*>(&image) == &source) {
        System::Assert(false, "static_cast<Stream*>( &rImgStream ) != &rStream",
                       "zp::CCVGMgr::LoadImage2Memory", __FILE__, __LINE__);
        return false;
    }
    // The image must lie inside its source.
    const int64 sourceSize = source.GetSize();
    if (sourceSize < 0 || static_cast<uint64>(offset) + size > static_cast<uint64>(sourceSize))
        return false;
    if (!image.SetSize(size))
        return false;
    image.SeekStart();
    image.SetUrlBase(0);
    if (!image.CopyFrom(source, offset, 0, size))
        return false;
    return image.SeekStart();
}

bool CCVGMgr::LoadImage2Memory(Stream& source, uint32 offset, uint32 size, uint8 type)
{
    CCVGRenderer* renderer = Renderer();
    return renderer && LoadImage2Memory(*renderer, source, offset, size, type);
}

bool CCVGMgr::LocateMVGImage(Stream& container, uint16 index, uint32& offset, uint32& size,
                             uint8& compressionType)
{
    uint16 count = 0;
    if (!container.SeekStart() || !ReadMVGHeader(container) || !container.Read(count) ||
        index >= count)
        return false;
    if (!container.Skip(static_cast<int64>(index) * 8) || !container.Read(offset) ||
        !container.Read(size))
        return false;
    const int64 total = container.GetSize();
    if (total < 0 || static_cast<uint64>(offset) + size > static_cast<uint64>(total))
        return false;
    return container.Seek(offset, 0) && ReadCVGHeader(container, compressionType);
}

bool CCVGMgr::GetMVGImageCount(Stream& container, uint16& count)
{
    return container.SeekStart() && ReadMVGHeader(container) && container.Read(count);
}

bool CCVGMgr::OpenMVGImage(CCVGRenderer& renderer, uint16 index, Stream& container)
{
    uint32 offset = 0, size = 0;
    uint8 type = 0;
    return container.IsOpen() && LocateMVGImage(container, index, offset, size, type) &&
           LoadImage2Memory(renderer, container, offset, size, type);
}

bool CCVGMgr::OpenMVGImage(uint16 index, Stream& container)
{
    CCVGRenderer* renderer = Renderer();
    return renderer && OpenMVGImage(*renderer, index, container);
}

bool CCVGMgr::LoadCVGStream(CCVGRenderer& renderer, Stream& stream)
{
    if (!stream.IsOpen())
        return false;
    const int64 size = stream.GetSize();
    uint8 type = 0;
    if (size <= 0 || size > 0xFFFFFFFF || !ReadCVGHeader(stream, type))
        return false;
    return LoadImage2Memory(renderer, stream, 0, static_cast<uint32>(size), type);
}

bool CCVGMgr::LoadCVGStream(Stream& stream)
{
    CCVGRenderer* renderer = Renderer();
    return renderer && LoadCVGStream(*renderer, stream);
}

bool CCVGMgr::LoadCVGFile(const wchar16* path)
{
    BinFile file;
    return path && file.Open(path, FileRead) && file.SeekStart() && LoadCVGStream(file);
}

bool CCVGMgr::OpenFile(BinFile*& holder, const wchar16* path)
{
    if (!holder)
        holder = new BinFile();
    return holder && path && holder->Open(path, FileRead);
}

bool CCVGMgr::ExtractMVGImage(BinFile*& holder, uint16 index, const wchar16* path)
{
    CCVGRenderer* renderer = Renderer();
    if (!renderer || !holder || !path || !OpenMVGImage(*renderer, index, *holder))
        return false;
    ICVGImageStream& image = *renderer->GetImgStream();
    BinFile out;
    if (!out.Open(path, FileWrite))
        return false;
    const uint64 size = static_cast<uint64>(image.GetSize());
    const bool written = out.Write(image.GetData(), size) == size;
    out.Close();
    return written;
}

bool CCVGMgr::GetImageSize(BinMem& source, float& width, float& height)
{
    const uint8* data = source.GetData();
    const uint64 size = static_cast<uint64>(source.GetSize());
    if (!data || size == 0)
        return false;
    // The header is the same for every kind; the numbers after it follow the kind.
    CLiteCompressedCVGImageStream lite(data, size);
    uint8 type = 0;
    if (!ReadCVGHeader(lite, type))
        return false;
    if (type == 1)
        return lite.Read(width) && lite.Read(height);
    if (type == 0) {
        ICVGImageStream plain(data, size);
        return plain.Seek(lite.Tell(), 0) && plain.Read(width) && plain.Read(height);
    }
    if (type == 2 && size <= 0xFFFFFFFFu) {
        CZlibCompressedCVGImageStream inflated;
        return inflated.CopyFrom(lite, 0, 0, size) &&
               inflated.Seek(CZlibCompressedCVGImageStream::KHeaderSize, 0) &&
               inflated.Read(width) && inflated.Read(height);
    }
    return false;
}

// --- Render entry points ---

bool CCVGMgr::RenderMVGImage(Stream** holder, Offscreen& target, uint16 index,
                             const float scale[2], bool flag)
{
    if (!holder || !*holder)
        return false;
    Stream& container = **holder;
    return LoadAndRender(
        true, 0, 0, 0, flag, [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); },
        target, false, scale, nullptr);
}

bool CCVGMgr::RenderMVGImageRecolored(Stream** holder, Offscreen& target, uint16 index,
                                      uint32 from, uint32 to, const float scale[2], bool flag)
{
    if (!holder || !*holder)
        return false;
    Stream& container = **holder;
    return LoadAndRender(
        true, 1, from, to, flag,
        [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); }, target, false, scale,
        nullptr);
}

bool CCVGMgr::RenderMVGImageToSize(Stream** holder, Offscreen& target, uint16 index,
                                   const float size[2], bool flag)
{
    if (!holder || !*holder)
        return false;
    Stream& container = **holder;
    return LoadAndRender(
        true, 0, 0, 0, flag, [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); },
        target, true, size, nullptr);
}

bool CCVGMgr::RenderMVGImageToSizeRecolored(Stream** holder, Offscreen& target, uint16 index,
                                            uint32 from, uint32 to, const float size[2],
                                            bool flag)
{
    if (!holder || !*holder)
        return false;
    Stream& container = **holder;
    return LoadAndRender(
        true, 1, from, to, flag,
        [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); }, target, true, size,
        nullptr);
}

bool CCVGMgr::RenderCVGFile(void*, Offscreen& target, const wchar16* path, const float scale[2],
                            bool flag)
{
    BinFile file;
    return path && file.Open(path, FileRead) && RenderCVGStream(nullptr, target, file, scale,
                                                                nullptr, flag);
}

bool CCVGMgr::RenderCVGFileToSize(void*, Offscreen& target, const wchar16* path,
                                  const float size[2], bool flag)
{
    BinFile file;
    return path && file.Open(path, FileRead) &&
           RenderCVGStreamToSize(nullptr, target, file, size, flag);
}

bool CCVGMgr::RenderCVGStream(void*, Offscreen& target, Stream& stream, const float scale[2],
                              const double* angle, bool flag)
{
    return LoadAndRender(
        true, 0, 0, 0, flag, [&](CCVGRenderer& r) { return LoadCVGStream(r, stream); }, target,
        false, scale, angle);
}

bool CCVGMgr::RenderCVGStreamToSize(void*, Offscreen& target, Stream& stream,
                                    const float size[2], bool flag)
{
    return LoadAndRender(
        true, 0, 0, 0, flag, [&](CCVGRenderer& r) { return LoadCVGStream(r, stream); }, target,
        true, size, nullptr);
}

namespace {
// One zlib uncompress call into a new memory stream of the unzipped size.
bool Inflate(BinMem& zipped, uint32 unzippedSize, BinMem& out)
{
    const uint64 packed = static_cast<uint64>(zipped.GetSize());
    if (!zipped.GetData() || packed > 0xFFFFFFFFu ||
        unzippedSize > CZlibCompressedCVGImageStream::KMaxBodySize ||
        !out.Create(unzippedSize, false))
        return false;
    uint32 room = unzippedSize;
    return Zip::Uncompress(zipped.GetData(), static_cast<uint32>(packed), out.GetData(), room,
                           false, nullptr) &&
           out.SetSize(room);
}

bool CopyPrefix(BinMem& memory, uint32 byteCount, BinMem& out)
{
    return static_cast<uint64>(byteCount) <= static_cast<uint64>(memory.GetSize()) &&
           out.CopyFrom(memory, 0, 0, byteCount) && out.SeekStart();
}
} // namespace

bool CCVGMgr::RenderZippedMVGImage(void*, Offscreen& target, BinMem& zipped, uint32 unzippedSize,
                                   uint16 index, const float scale[2], bool flag)
{
    BinMem container;
    return Inflate(zipped, unzippedSize, container) &&
           LoadAndRender(
               true, 0, 0, 0, flag,
               [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); }, target, false,
               scale, nullptr);
}

bool CCVGMgr::RenderZippedMVGImageToSize(void*, Offscreen& target, BinMem& zipped,
                                         uint32 unzippedSize, uint16 index, const float size[2],
                                         bool flag)
{
    BinMem container;
    return Inflate(zipped, unzippedSize, container) &&
           LoadAndRender(
               true, 0, 0, 0, flag,
               [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); }, target, true,
               size, nullptr);
}

bool CCVGMgr::RenderMemMVGImage(void*, Offscreen& target, BinMem& memory, uint32 byteCount,
                                uint16 index, const float scale[2], bool flag)
{
    BinMem container;
    return CopyPrefix(memory, byteCount, container) &&
           LoadAndRender(
               true, 0, 0, 0, flag,
               [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); }, target, false,
               scale, nullptr);
}

bool CCVGMgr::RenderMemMVGImageToSize(void*, Offscreen& target, BinMem& memory, uint32 byteCount,
                                      uint16 index, const float size[2], bool flag)
{
    BinMem container;
    return CopyPrefix(memory, byteCount, container) &&
           LoadAndRender(
               true, 0, 0, 0, flag,
               [&](CCVGRenderer& r) { return OpenMVGImage(r, index, container); }, target, true,
               size, nullptr);
}

bool CCVGMgr::DrawMVGImage(void*, Stream& container, Offscreen& target, const uint16* index,
                           const float scale[2], const double* angle)
{
    return index && LoadAndRender(
                        false, 0, 0, 0, false,
                        [&](CCVGRenderer& r) { return OpenMVGImage(r, *index, container); },
                        target, false, scale, angle);
}

bool CCVGMgr::DrawMVGImageToSize(void*, Stream& container, Offscreen& target, const uint16* index,
                                 const float size[2], void*)
{
    return index && LoadAndRender(
                        false, 0, 0, 0, false,
                        [&](CCVGRenderer& r) { return OpenMVGImage(r, *index, container); },
                        target, true, size, nullptr);
}

bool CCVGMgr::DrawCVGStream(void*, Stream& stream, Offscreen& target, void*, const float scale[2],
                            const double* angle)
{
    return LoadAndRender(
        false, 0, 0, 0, false, [&](CCVGRenderer& r) { return LoadCVGStream(r, stream); }, target,
        false, scale, angle);
}

bool CCVGMgr::DrawCVGStreamToSize(void*, Stream& stream, Offscreen& target, void*,
                                  const float size[2], void*)
{
    return LoadAndRender(
        false, 0, 0, 0, false, [&](CCVGRenderer& r) { return LoadCVGStream(r, stream); }, target,
        true, size, nullptr);
}

bool CCVGMgr::DrawCVGFile(void*, void*, Offscreen& target, const wchar16* path,
                          const float scale[2], const double* angle)
{
    BinFile file;
    return path && file.Open(path, FileRead) &&
           DrawCVGStream(nullptr, file, target, nullptr, scale, angle);
}

bool CCVGMgr::DrawCVGFileToSize(void*, void*, Offscreen& target, const wchar16* path,
                                const float size[2], void*)
{
    BinFile file;
    return path && file.Open(path, FileRead) &&
           DrawCVGStreamToSize(nullptr, file, target, nullptr, size, nullptr);
}

} // namespace zp
