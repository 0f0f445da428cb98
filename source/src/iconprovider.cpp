#include "iconprovider.h"

#include "icon.h"
#include "tvmanager.h"

#include "tev/IIconDatabase.h"

namespace Tarvune {

IconProvider::IconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image), m_manager(TvManager::instance())
{
}

IconProvider::~IconProvider() = default;

QImage IconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QSize target(m_defaultSize, m_defaultSize);
    if (requestedSize.isValid())
        target = requestedSize;
    // Text that is not a number reads as id 0.
    const int uid = static_cast<int>(id.toUInt());

    ManagerLock lock;
    if (!m_iconDB)
        if (tev::ISdk *sdk = tev::GetSdk())
            m_iconDB = sdk->GetIconDatabase();
    if (!m_iconDB)
        return QImage();
    tev::IIcon *raw = nullptr;
    if (m_iconDB->GetIcon(raw, uid) != 0 || !raw)
        return QImage();
    const tev::Image icon(raw, tev::Image::AdoptTag());
    BitmapImage bitmap(target, icon);
    if (bitmap.isNull() || bitmap.renderCode() < 0)
        return QImage();
    if (size)
        *size = target;
    return std::move(bitmap);
}

} // namespace Tarvune
