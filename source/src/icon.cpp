#include "icon.h"

#include "tvmanager.h"

namespace Tarvune {

const char kIconProviderId[] = "TV_ICON";

QUrl iconUrl(int id)
{
    if (id == -1)
        return QUrl();
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(kIconProviderId)).arg(id));
}

BitmapImage::BitmapImage(const QSize &size) : QImage(size, QImage::Format_RGBA8888)
{
    fill(Qt::transparent);
}

BitmapImage::BitmapImage(const QSize &size, const tev::Image &icon) : BitmapImage(size)
{
    if (isNull() || !icon.GetImpl())
        return;
    ManagerLock lock;
    m_renderCode = icon->Render(*this);
}

QImage transparentImage(const QSize &size)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

int Icon::id() const
{
    return GetImpl() ? GetImpl()->GetUid() : -1;
}

bool Icon::isValid() const
{
    return GetImpl() && GetImpl()->IsValid();
}

QUrl Icon::url() const
{
    return isValid() ? iconUrl(id()) : QUrl();
}

bool Icon::operator==(const Icon &other) const
{
    if (!GetImpl() || !other.GetImpl())
        return GetImpl() == other.GetImpl();
    return GetImpl()->IsEqual(*other.GetImpl());
}

QImage Icon::image(const QSize &size) const
{
    if (!isValid())
        return transparentImage(size);
    return BitmapImage(size, *this);
}

} // namespace Tarvune
