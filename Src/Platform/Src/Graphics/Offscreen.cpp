// The icon-facing part of Offscreen: the pixel buffer, copies and decoding through Qt's image
// reader ("JPG" and "PNG").

#include "Platform/Graphics/Offscreen.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace zp {

namespace {

QImage::Format FormatOf(int32 depth)
{
    switch (depth) {
    case 8:
        return QImage::Format_Grayscale8;
    case Offscreen::clrDepth64k:
        return QImage::Format_RGB16;
    case Offscreen::clrDepthRGB:
        return QImage::Format_RGB888;
    case Offscreen::clrDepthRGBA:
        return QImage::Format_ARGB32_Premultiplied;
    default:
        return QImage::Format_Invalid;
    }
}

// A QImage over the bitmap's pixels (no copy); null for an empty bitmap.
QImage View(const Offscreen& bitmap)
{
    const QImage::Format format = FormatOf(bitmap.GetColorDepth());
    if (!bitmap.GetBits() || format == QImage::Format_Invalid)
        return QImage();
    return QImage(bitmap.GetBits(), bitmap.GetWidth(), bitmap.GetHeight(),
                  static_cast<int>(bitmap.GetStride()), format);
}

} // namespace

Offscreen::~Offscreen()
{
    Release();
}

void Offscreen::Release()
{
    CoreFree(m_bits);
    m_bits = nullptr;
    m_width = m_height = 0;
    m_stride = 0;
    m_systemBitmap = false;
}

bool Offscreen::Create(int32 width, int32 height, int32 colorDepth, uint16 rowAlign,
                       uint16 layoutFlag)
{
    Release();
    if (width < 1 || height < 1 || FormatOf(colorDepth) == QImage::Format_Invalid)
        return false;
    const uint32 align = rowAlign ? rowAlign : 4;
    const uint64 row = static_cast<uint64>(width) * (colorDepth / 8);
    const uint64 stride = (row + align - 1) / align * align;
    if (stride > 0x7fffffff)
        return false;
    void* bits = CoreCalloc(stride, static_cast<uint64>(height));
    if (!bits)
        return false;
    m_bits = static_cast<uint8*>(bits);
    m_width = width;
    m_height = height;
    m_colorDepth = colorDepth;
    m_rowAlign = static_cast<uint16>(align);
    m_layoutFlag = layoutFlag;
    m_stride = static_cast<uint32>(stride);
    return true;
}

// Copies a Qt image (converted to this bitmap's format) into the pixels, clipped.
static bool Blit(Offscreen& target, const QImage& image)
{
    const QImage::Format format = FormatOf(target.GetColorDepth());
    if (image.isNull() || !target.GetBits() || format == QImage::Format_Invalid)
        return false;
    const QImage converted = image.convertToFormat(format);
    if (converted.isNull())
        return false;
    const int32 rows =
        converted.height() < target.GetHeight() ? converted.height() : target.GetHeight();
    const int32 cols =
        converted.width() < target.GetWidth() ? converted.width() : target.GetWidth();
    const uint64 bytes = static_cast<uint64>(cols) * (target.GetColorDepth() / 8);
    for (int32 y = 0; y < rows; ++y)
        std::memcpy(target.GetBits() + static_cast<uint64>(y) * target.GetStride(),
                    converted.constScanLine(y), bytes);
    return true;
}

bool Offscreen::Copy(const Offscreen& source)
{
    return Blit(*this, View(source));
}

bool Offscreen::CopyScaled(const Offscreen& source, int32 filter)
{
    const QImage view = View(source);
    if (view.isNull() || !m_bits)
        return false;
    return Blit(*this,
                view.scaled(m_width, m_height, Qt::IgnoreAspectRatio,
                            filter >= 5 ? Qt::SmoothTransformation : Qt::FastTransformation));
}

bool Offscreen::Decode(const char* format, const uint8* data, uint32 size, int32 colorDepth,
                       uint16 rowAlign, uint16 layoutFlag)
{
    Release();
    if (!data || size == 0 || size > 0x7fffffff)
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, format);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    if (!Create(image.width(), image.height(), colorDepth ? colorDepth : clrDepthRGB, rowAlign,
                layoutFlag))
        return false;
    return Blit(*this, image);
}

bool Offscreen::DecodeJpeg(const uint8* data, uint32 size, bool, int32 colorDepth, uint16 rowAlign,
                           uint16 layoutFlag)
{
    return Decode("JPG", data, size, colorDepth, rowAlign, layoutFlag);
}

bool Offscreen::DecodePng(const uint8* data, uint32 size, bool, int32 colorDepth, uint16 rowAlign,
                          uint16 layoutFlag)
{
    return Decode("PNG", data, size, colorDepth, rowAlign, layoutFlag);
}

bool Offscreen::GetPngSize(const uint8* data, uint32 size, int32& width, int32& height)
{
    width = height = 0;
    if (!data || size == 0 || size > 0x7fffffff)
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, "PNG");
    const QSize s = reader.size();
    if (!s.isValid())
        return false;
    width = s.width();
    height = s.height();
    return true;
}

bool Offscreen::GetJpegSize(const uint8*, uint32, int32& width, int32& height)
{
    width = height = 0;
    return false;
}

} // namespace zp
