// The codecs over Qt: decoding JPEG, PNG and GIF through QImageReader (the declared size
// checked against the bounds before anything is decoded), the copy between a QImage and an
// offscreen, and encoding through QImage::save.
//
// Colour orders: Qt's Format_RGB888 and Format_RGBA8888 hold bytes R, G, B(, A), an offscreen's
// clrTypeRGB; Format_RGB16 holds red in bits 11-15, an offscreen's 16-bit clrTypeBGR. Red and
// blue are exchanged wherever the two disagree, both ways.

#include "Platform/Graphics/ImageCodec.h"

#include "OffscreenPrivate.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Log.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>

namespace zp {

using namespace offscreen;

bool ImageSizeAllowed(int64 width, int64 height)
{
    return width >= 1 && height >= 1 && width <= KMaxImageSide && height <= KMaxImageSide &&
           static_cast<uint64>(width) * static_cast<uint64>(height) * 4u <= KMaxImageBytes;
}

namespace {

const char KWebPLine[] = "<%s><%s> The Platform was compiled without WebP support.";

// The Qt format of the data at the device's position, decided by its signature (JPEG, PNG or
// GIF: no other reader plugin is ever asked, so outside data reaches only these three decoders),
// else by the hint; "webp" for a WebP file; empty when none applies.
QByteArray ChooseFormat(QIODevice& device, const char* formatHint)
{
    const QByteArray head = device.peek(8);
    const auto starts = [&head](const char* bytes, int n) {
        return head.size() >= n &&
               std::memcmp(head.constData(), bytes, static_cast<size_t>(n)) == 0;
    };
    if (starts("\xFF\xD8", 2))
        return "jpeg";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "gif";
    if (starts("RIFF", 4))
        return "webp";
    if (formatHint && std::strcmp(formatHint, "JPG") == 0)
        return "jpeg";
    if (formatHint && std::strcmp(formatHint, "PNG") == 0)
        return "png";
    return QByteArray();
}

QImage::Format FormatOfDepth(int32 depth)
{
    switch (depth) {
    case clrDepth2:
        return QImage::Format_Mono;
    case clrDepth256:
        return QImage::Format_Grayscale8;
    case clrDepth64k:
        return QImage::Format_RGB16;
    case clrDepthRGB:
        return QImage::Format_RGB888;
    case clrDepthRGBA:
        return QImage::Format_RGBA8888;
    default:
        return QImage::Format_Invalid;
    }
}

// Whether red and blue are exchanged between a Qt image of the depth and an offscreen of the
// colour order (see the file comment).
bool NeedsSwap(int32 depth, uint16 colourOrder)
{
    if (depth == clrDepth64k)
        return colourOrder != clrTypeBGR;
    return (depth == clrDepthRGB || depth == clrDepthRGBA) && colourOrder == clrTypeBGR;
}

// Copies rows between a Qt image and an offscreen of the same size: one block when the layouts
// agree, else row by row over the shorter row.
void CopyRows(uint8* dst, uint32 dstStride, const uint8* src, uint32 srcStride, int32 rows)
{
    if (dstStride == srcStride) {
        std::memcpy(dst, src, static_cast<size_t>(dstStride) * static_cast<uint32>(rows));
        return;
    }
    const uint32 n = dstStride < srcStride ? dstStride : srcStride;
    for (int32 y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<uint64>(y) * dstStride,
                    src + static_cast<uint64>(y) * srcStride, n);
}

QString PathOf(const wchar16* path)
{
    return path ? QString::fromUtf16(path) : QString();
}

QByteArray Encode(const Offscreen& source, const char* format, int32 quality, bool& ok)
{
    QByteArray bytes;
    ok = false;
    if (!source.GetInfo().nWidth || !source.GetImageSize())
        return bytes;
    const QImage image = ImageCodec::ToImage(source);
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return bytes;
    ok = image.save(&buffer, format, quality);
    return bytes;
}

// Decodes one image from the device into target: WebP is refused, and so is a declared size
// beyond the bounds (or none), before the decoder allocates anything. A 32-bit B, G, R target
// of an image that Qt decodes to its own 32-bit layouts (bytes B, G, R, A) is handed to the
// decoder as the image to fill, so the pixels are written once, in place.
bool Decode(QIODevice& device, const char* formatHint, Offscreen& target, bool inMemory,
            int32 bitsPerPixel, uint16 colourOrder, uint16 rowAlignment)
{
    const QByteArray format = ChooseFormat(device, formatHint);
    if (format == "webp")
        return ImageCodec::LoadWebP("zp::Offscreen::LoadWebP");
    if (format.isEmpty())
        return false;
    if (format == "gif") {
        // Qt reports a GIF's first frame as its size but decodes onto the logical screen
        // (bytes 6-9), which must keep to the bounds as well.
        const QByteArray head = device.peek(10);
        const int64 w = head.size() == 10 ? uint8(head[6]) | (uint8(head[7]) << 8) : 0;
        const int64 h = head.size() == 10 ? uint8(head[8]) | (uint8(head[9]) << 8) : 0;
        if (!ImageSizeAllowed(w ? w : 1, h ? h : 1)) {
            SetError(KErrUnsupported, __LINE__);
            return false;
        }
    }
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || !ImageSizeAllowed(size.width(), size.height())) {
        SetError(KErrUnsupported, __LINE__);
        return false;
    }
    const QImage::Format decoded = reader.imageFormat();
    if (bitsPerPixel == clrDepthRGBA && (!inMemory || colourOrder == clrTypeBGR) &&
        (decoded == QImage::Format_ARGB32 || decoded == QImage::Format_RGB32)) {
        const bool made = inMemory
                              ? target.AllocImage(size.width(), size.height(), clrDepthRGBA,
                                                  clrTypeBGR, rowAlignment)
                              : target.AllocSysImage(size.width(), size.height(), clrDepthRGBA);
        if (!made)
            return false;
        QImage image;
        {
            LockGuard lock(target);
            image = QImage(target.GetImage(), size.width(), size.height(),
                           static_cast<int>(target.GetRowBytes()), decoded);
            if (!reader.read(&image))
                return false;
            if (image.constBits() == target.GetImage())
                return true;
        }
        // The decoder made an image of its own (another size or format): copy it.
        return ImageCodec::FromImage(image, target, inMemory, bitsPerPixel, colourOrder,
                                     rowAlignment);
    }
    return ImageCodec::FromImage(reader.read(), target, inMemory, bitsPerPixel, colourOrder,
                                 rowAlignment);
}

} // namespace

bool ImageCodec::LoadFile(const wchar16* path, Offscreen& target, bool inMemory, int32 bitsPerPixel,
                          uint16 colourOrder, uint16 rowAlignment)
{
    QFile file(PathOf(path));
    if (!path || !file.open(QIODevice::ReadOnly))
        return false;
    return Decode(file, nullptr, target, inMemory, bitsPerPixel, colourOrder, rowAlignment);
}

bool ImageCodec::LoadData(const uint8* data, uint32 size, const char* formatHint, Offscreen& target,
                          bool inMemory, int32 bitsPerPixel, uint16 colourOrder,
                          uint16 rowAlignment)
{
    if (!data || size == 0 || size > 0x7FFFFFFFu)
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    return Decode(buffer, formatHint, target, inMemory, bitsPerPixel, colourOrder, rowAlignment);
}

bool ImageCodec::FromImage(const QImage& image, Offscreen& target, bool inMemory,
                           int32 bitsPerPixel, uint16 colourOrder, uint16 rowAlignment)
{
    if (image.isNull())
        return false;
    if (!inMemory) { // system images are B, G, R with rows aligned to 4
        colourOrder = clrTypeBGR;
        rowAlignment = 4;
    }
    int32 depth = bitsPerPixel;
    QImage::Format format;
    if (depth == 0) {
        format = image.format();
        if (format != QImage::Format_Mono && format != QImage::Format_RGB16 &&
            format != QImage::Format_RGB888 && format != QImage::Format_RGBA8888)
            format = QImage::Format_RGBA8888;
        depth = format == QImage::Format_Mono     ? clrDepth2
                : format == QImage::Format_RGB16  ? clrDepth64k
                : format == QImage::Format_RGB888 ? clrDepthRGB
                                                  : clrDepthRGBA;
        if (inMemory)
            colourOrder = clrTypeRGB;
    } else {
        format = FormatOfDepth(depth);
        if (format == QImage::Format_Invalid) {
            SetError(KErrUnsupported, __LINE__);
            return false;
        }
    }
    QImage converted;
    if (depth == clrDepthRGBA && colourOrder == clrTypeBGR &&
        (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)) {
        // Qt's own 32-bit layouts are bytes B, G, R, A (0xFF for RGB32) already: no pass.
        converted = image;
    } else {
        converted = image.convertToFormat(format);
        if (NeedsSwap(depth, colourOrder))
            converted = converted.rgbSwapped();
    }
    if (converted.isNull())
        return false;
    const bool made = inMemory ? target.AllocImage(converted.width(), converted.height(), depth,
                                                   colourOrder, rowAlignment)
                               : target.AllocSysImage(converted.width(), converted.height(), depth);
    if (!made)
        return false;
    if (depth == clrDepth2 && target.m_Info.pColorTable) {
        // The two entries of Qt's table, in the offscreen's byte order.
        const QVector<QRgb> table = converted.colorTable();
        for (int32 i = 0; i < 2 && i < table.size(); ++i) {
            const uint32 bgr = table[i] & 0x00FFFFFFu;
            target.m_Info.pColorTable[i] =
                target.GetColorType() == clrTypeBGR ? bgr : SwapBytes02(bgr);
        }
    }
    LockGuard lock(target);
    CopyRows(target.GetImage(), target.GetRowBytes(), converted.constBits(),
             static_cast<uint32>(converted.bytesPerLine()), converted.height());
    return true;
}

QImage ImageCodec::ToImage(const Offscreen& source)
{
    const QImage::Format format = source.GetColorDepth() == clrDepth256
                                      ? QImage::Format_Invalid
                                      : FormatOfDepth(source.GetColorDepth());
    if (format == QImage::Format_Invalid || !source.GetInfo().nWidth || !source.GetImageSize())
        return QImage();
    QImage image(source.GetWidth(), source.GetHeight(), format);
    if (image.isNull())
        return image;
    {
        LockGuard lock(source);
        CopyRows(image.bits(), static_cast<uint32>(image.bytesPerLine()), source.GetImage(),
                 source.GetRowBytes(), source.GetHeight());
    }
    if (format == QImage::Format_Mono) {
        QVector<QRgb> table(2);
        for (int32 i = 0; i < 2; ++i) {
            uint32 e =
                source.m_Info.pColorTable ? source.m_Info.pColorTable[i] : (i ? 0xFFFFFF : 0);
            if (source.GetColorType() != clrTypeBGR)
                e = SwapBytes02(e);
            table[i] = 0xFF000000u | (e & 0x00FFFFFFu);
        }
        image.setColorTable(table);
    }
    if (NeedsSwap(source.GetColorDepth(), source.GetColorType()))
        image = image.rgbSwapped();
    return image;
}

bool ImageCodec::SaveFile(const wchar16* path, const Offscreen& source, int32 quality)
{
    const QImage image = ToImage(source);
    return path && !image.isNull() && image.save(PathOf(path), nullptr, quality);
}

bool ImageCodec::SaveToBuffer(const Offscreen& source, const char* format, int32 quality,
                              uint8* buffer, uint32& size)
{
    const bool png = format && std::strcmp(format, "PNG") == 0;
    bool ok = false;
    const QByteArray bytes = Encode(source, png ? "PNG" : "JPG", png ? -1 : quality, ok);
    if (!ok)
        return false;
    if (buffer && size) {
        // A stream over the caller's block never writes past its capacity.
        BinMem out(buffer, size, true);
        out.Write(bytes.constData(), static_cast<uint64>(bytes.size()));
    }
    size = static_cast<uint32>(bytes.size());
    return true;
}

bool ImageCodec::SaveToStream(const Offscreen& source, const char* format, int32 quality,
                              Stream& stream)
{
    const bool png = format && std::strcmp(format, "PNG") == 0;
    bool ok = false;
    const QByteArray bytes = Encode(source, png ? "PNG" : "JPG", png ? 100 : quality, ok);
    return ok && stream.Write(bytes.constData(), static_cast<uint64>(bytes.size())) ==
                     static_cast<uint64>(bytes.size());
}

bool ImageCodec::ReadPngInfo(const uint8* data, uint32 size, ImageInfo& info)
{
    Offscreen decoded;
    if (!LoadData(data, size, "PNG", decoded, true, clrDepthRGBA, clrTypeBGR, 4))
        return false;
    info.FreeTables();
    return info.Set(decoded.GetWidth(), decoded.GetHeight(), clrDepthRGBA, clrTypeBGR, 4, false);
}

bool ImageCodec::LoadWebP(const char* function)
{
    ZP_LOG(Log::Error, KWebPLine, "Platform", function);
    System::Assert(false, "false", function, __FILE__, __LINE__);
    return false;
}

bool ImageCodec::SaveWebP(const char* function)
{
    return LoadWebP(function);
}

} // namespace zp
