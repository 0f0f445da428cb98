#include "Engine/Icon/StreamIconImpl.h"

#include "Engine/Icon/IconUidUtils.h"

#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/IO/Encodings.h"

#include <cstring>

using namespace zp;

namespace icon {

namespace {
constexpr int32 kTypeTGA = 4;
constexpr int32 kTypeVector = 5;
} // namespace

StreamIconImpl::StreamIconImpl(int32 type, const void* data, uint32 size)
{
    if ((type < 0 || type > 2) && type != kTypeTGA && type != kTypeVector)
        return;
    m_type = type;
    if (!data || size == 0 || size > 0x7FFFFFFFu)
        return;
    m_bytes = make_shared<BinMem>(uint64(size), int32(BinMem::kDefaultStep));
    if (!m_bytes || m_bytes->Write(data, size) != size) {
        m_bytes = shared_ptr<BinMem>();
        return;
    }
    m_uid = IconUidUtils::Make(9, Crc32(data, int32(size), 0));
    m_bytes->SeekStart();
    if (type == kTypeVector)
        return;
    m_bitmap = make_shared<Offscreen>();
    if (!m_bitmap || !m_bitmap->LoadImageAs(*m_bytes, type + 1, true, 32, clrTypeBGR, 4)) {
        m_bitmap = shared_ptr<Offscreen>();
        m_bytes = shared_ptr<BinMem>(); // renders -15
    }
    if (m_bytes)
        m_bytes->SeekStart();
}

StreamIconImpl::StreamIconImpl(const Offscreen& bitmap)
{
    m_bitmap = make_shared<Offscreen>(bitmap);
    if (!m_bitmap || !m_bitmap->GetImage()) {
        m_bitmap = shared_ptr<Offscreen>();
        return;
    }
    const uint64 bytes = uint64(m_bitmap->GetRowBytes()) * uint64(m_bitmap->GetHeight());
    m_uid = IconUidUtils::Make(9, Crc32(m_bitmap->GetImage(), int32(bytes), 0));
}

StreamIconImpl::StreamIconImpl(int32 type, uint64 key1, uint32 value1, uint64 key2, uint32 value2,
                               int32 width, int32 height, const TFetch& fetch)
    : m_type(type), m_uid(int32_t(uint32(key1 & 0xFFFFFFFFu)))
{
    m_info = make_shared<TStreamInfo>();
    if (!m_info)
        return;
    m_info->key1 = key1;
    m_info->value1 = value1;
    m_info->key2 = key2;
    m_info->value2 = value2;
    m_info->width = width;
    m_info->height = height;
    m_info->fetch = fetch;
}

void StreamIconImpl::Assign(const tev::IIcon& other)
{
    if (&other == this)
        return;
    CopyAspectRatio(other);
    if (const auto* stream = dynamic_cast<const StreamIconImpl*>(&other)) {
        m_bytes = stream->m_bytes;
        m_bitmap = stream->m_bitmap;
        m_info = stream->m_info;
        m_type = stream->m_type;
        m_uid = stream->m_uid;
    }
}

tev::TIconSize StreamIconImpl::GetSize() const
{
    if (m_info)
        return tev::TIconSize{m_info->width, m_info->height};
    if (m_bitmap)
        return tev::TIconSize{m_bitmap->GetWidth(), m_bitmap->GetHeight()};
    return tev::TIconSize{};
}

int32_t StreamIconImpl::Render(tev::IBitmap& target)
{
    if (!CheckTargetSize(target, "icon::StreamIconImpl::Render"))
        return KIconBadTarget;
    if (m_info) {
        BinMem fetched;
        if (!m_info->fetch(fetched, m_info->key1, m_info->value1, m_info->key2, m_info->value2))
            return KIconDrawFailed;
        if (fetched.GetSize() > 0x7FFFFFFF)
            return KIconDrawFailed;
        StreamIconImpl temporary(m_type, fetched.GetData(), uint32(fetched.GetSize()));
        return temporary.Render(target);
    }
    if (!m_bytes && !m_bitmap)
        return KIconBadTarget;
    TRenderTarget wrapped(target);
    if (!wrapped.IsValid())
        return KIconBadTarget;
    Offscreen& out = wrapped.Get();
    const int32 w = out.GetWidth(), h = out.GetHeight();
    if (m_bitmap) {
        if (m_bitmap->GetColorType() != out.GetColorType()) {
            Offscreen converted;
            if (!converted.ConvertFrom(*m_bitmap, true, 32, false, nullptr, out.GetColorType(), 4))
                return KIconDrawFailed;
            m_bitmap->Swap(converted);
        }
        const int32 filter = out.GetColorDepth() >= 24 ? 5 : 1;
        return out.StretchBlit(0, 0, w, h, *m_bitmap, 0, 0, m_bitmap->GetWidth(),
                               m_bitmap->GetHeight(), filter)
                   ? 0
                   : KIconDrawFailed;
    }
    VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
    Offscreen temporary;
    if (!renderer || !temporary.AllocImage(w, h, out.GetColorDepth(), out.GetColorType(), 4))
        return KIconDrawFailed;
    std::memset(temporary.GetImage(), 0, size_t(temporary.GetRowBytes()) * size_t(h));
    m_bytes->SeekStart();
    if (!renderer->DrawFitted(*m_bytes, temporary, w, h, false))
        return KIconDrawFailed;
    const uint32 rowBytes = uint32(w) * uint32(out.GetColorDepth()) / 8;
    for (int32 y = 0; y < h; ++y)
        std::memcpy(out.GetImage() + size_t(y) * out.GetRowBytes(),
                    temporary.GetImage() + size_t(y) * temporary.GetRowBytes(), rowBytes);
    return 0;
}

} // namespace icon
