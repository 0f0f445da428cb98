// Icon: asks its source for the encoded bytes on every call and sizes or draws them by kind.

#include "Platform/Utils/Icon.h"

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

void ReportFalse(const char* function, uint32 line)
{
    System::Assert(false, "false", function, __FILE__, line);
}

} // namespace

shared_ptr<BlobData> Icon::Produce() const
{
    if (!m_source)
        return shared_ptr<BlobData>();
    return m_source->ProduceBlob();
}

bool Icon::IsValid() const
{
    const shared_ptr<BlobData> blob = Produce();
    return blob && blob->GetSize() != 0;
}

uint64 Icon::GetUid() const
{
    if (!m_source)
        return 0;
    return m_source->GetSourceKey();
}

void Icon::GetSize(int32& width, int32& height) const
{
    static const char* const kFunction = "zp::Icon::GetSize";
    width = height = 0;
    const shared_ptr<BlobData> blob = Produce();
    if (!blob) {
        ReportFalse(kFunction, __LINE__);
        return;
    }
    switch (blob->GetTag()) {
    case BlobData::KKindVector: {
        // A stream over the blob's bytes, without copying them.
        BinMem image(blob->GetData(), blob->GetSize(), false);
        VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
        float w = 0.0f, h = 0.0f;
        if (!renderer || !renderer->GetNaturalSize(image, w, h)) {
            ReportFalse(kFunction, __LINE__);
            return;
        }
        width = DoubleToInt<int32>(w);
        height = DoubleToInt<int32>(h);
        return;
    }
    case BlobData::KKindPng: {
        ImageInfo info;
        if (!Offscreen::GetPNGInfo(blob->GetData(), blob->GetSize(), info)) {
            ReportFalse(kFunction, __LINE__);
            return;
        }
        width = info.nWidth;
        height = info.nHeight;
        return;
    }
    case BlobData::KKindJpeg: {
        // No JPEG header reader on this platform: GetJPEGInfo always fails.
        ImageInfo info;
        if (Offscreen::GetJPEGInfo(blob->GetData(), blob->GetSize(), info)) {
            width = info.nWidth;
            height = info.nHeight;
            return;
        }
        ReportFalse(kFunction, __LINE__);
        return;
    }
    case KKindRefused:
        ReportFalse(kFunction, __LINE__);
        return;
    default:
        ReportFalse(kFunction, __LINE__);
        return;
    }
}

bool Icon::Render(Offscreen& dest, bool byScale) const
{
    static const char* const kFunction = "zp::Icon::Render";
    System::Assert(dest.GetColorDepth() == clrDepth64k || dest.GetColorDepth() == clrDepthRGB ||
                       dest.GetColorDepth() == clrDepthRGBA,
                   "dest.GetColorDepth() == Offscreen::clrDepth64k || dest.GetColorDepth() == "
                   "Offscreen::clrDepthRGB || dest.GetColorDepth() == Offscreen::clrDepthRGBA",
                   kFunction, __FILE__, __LINE__);
    if (dest.GetWidth() < 1 || dest.GetHeight() < 1) {
        ReportFalse(kFunction, __LINE__);
        return false;
    }
    const shared_ptr<BlobData> blob = Produce();
    if (!blob)
        return false;
    const bool systemBitmap = dest.IsSysOffscreen();
    switch (blob->GetTag()) {
    case BlobData::KKindVector: {
        BinMem image(blob->GetData(), blob->GetSize(), false);
        VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
        bool drawn = false;
        if (renderer && byScale) {
            float w = 0.0f, h = 0.0f;
            drawn = renderer->GetNaturalSize(image, w, h) && w > 0.0f && h > 0.0f;
            image.SeekStart();
            drawn = drawn && renderer->Draw(image, dest, static_cast<float>(dest.GetWidth()) / w,
                                            static_cast<float>(dest.GetHeight()) / h, 0.0f, 0.0f,
                                            systemBitmap);
        } else if (renderer) {
            drawn =
                renderer->DrawFitted(image, dest, dest.GetWidth(), dest.GetHeight(), systemBitmap);
        }
        if (!drawn)
            ReportFalse(kFunction, __LINE__);
        return drawn;
    }
    case BlobData::KKindJpeg:
    case BlobData::KKindPng: {
        Offscreen decoded;
        const bool png = blob->GetTag() == BlobData::KKindPng;
        // Decoded at the target's depth, colour type and alignment (a memory image), then
        // copied or scaled into it.
        bool ok =
            png ? decoded.LoadPNG(blob->GetData(), blob->GetSize(), true, dest.GetColorDepth(),
                                  dest.GetColorType(), dest.GetAlign())
                : decoded.LoadJPEG(blob->GetData(), blob->GetSize(), true, dest.GetColorDepth(),
                                   dest.GetColorType(), dest.GetAlign());
        if (ok) {
            if (decoded.GetWidth() == dest.GetWidth() && decoded.GetHeight() == dest.GetHeight())
                ok = dest.Blit(0, 0, dest.GetWidth(), dest.GetHeight(), decoded, 0, 0, 0);
            else
                ok = dest.StretchBlit(0, 0, dest.GetWidth(), dest.GetHeight(), decoded, 0, 0,
                                      decoded.GetWidth(), decoded.GetHeight(), 5);
        }
        if (!ok)
            ReportFalse(kFunction, __LINE__);
        return ok;
    }
    case KKindRefused:
        ReportFalse(kFunction, __LINE__);
        return false;
    default:
        ReportFalse(kFunction, __LINE__);
        return false;
    }
}

} // namespace zp
