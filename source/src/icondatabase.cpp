#include "icondatabase.h"

#include "sdktext.h"
#include "tvmanager.h"

#include "tev/IIconDatabase.h"

#include <QFile>
#include <QFileInfo>

namespace Tarvune {

namespace {

tev::IIconDatabase *engineIcons()
{
    tev::ISdk *sdk = tev::GetSdk();
    return sdk ? sdk->GetIconDatabase() : nullptr;
}

Icon adopt(tev::IIcon *raw, int32_t code)
{
    if (code != 0 || !raw) {
        if (raw)
            raw->Release();
        return Icon();
    }
    return Icon(tev::Image(raw, tev::Image::AdoptTag()));
}

} // namespace

IconDatabase::IconDatabase(QObject *parent)
    : QAbstractListModel(parent), m_manager(TvManager::instance())
{
}

IconDatabase::~IconDatabase() = default;

int IconDatabase::rowCount(const QModelIndex &) const
{
    return count();
}

QVariant IconDatabase::data(const QModelIndex &index, int role) const
{
    if (role != IconRole || index.row() < 0 || index.row() >= count())
        return QVariant();
    return QVariant::fromValue(get(index.row()));
}

QHash<int, QByteArray> IconDatabase::roleNames() const
{
    return {{IconRole, QByteArrayLiteral("icon")}};
}

int IconDatabase::count() const
{
    ManagerLock lock;
    tev::IIconDatabase *icons = engineIcons();
    return icons ? icons->GetIconCount() : 0;
}

Icon IconDatabase::get(const QUrl &url) const
{
    if (url.scheme() != QLatin1String("image")
        || url.host().compare(QLatin1String(kIconProviderId), Qt::CaseInsensitive) != 0)
        return Icon();
    bool ok = false;
    const int id = url.path(QUrl::FullyDecoded).mid(1).toInt(&ok);
    if (!ok)
        return Icon();
    ManagerLock lock;
    tev::IIconDatabase *icons = engineIcons();
    if (!icons)
        return Icon();
    tev::IIcon *raw = nullptr;
    const int32_t code = icons->GetIcon(raw, id);
    return adopt(raw, code);
}

Icon IconDatabase::get(int index) const
{
    ManagerLock lock;
    tev::IIconDatabase *icons = engineIcons();
    if (!icons || index >= icons->GetIconCount())
        return Icon();
    tev::IIcon *raw = nullptr;
    const int32_t code = icons->GetIconByIndex(raw, index);
    return adopt(raw, code);
}

// The engine's image format of a file's complete suffix (everything after the first dot); -1
// for suffixes it does not take.
int IconDatabase::imageFormat(const QString &path)
{
    const QString suffix = QFileInfo(path).completeSuffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return 1;
    if (suffix == QLatin1String("png"))
        return 3;
    if (suffix == QLatin1String("tga"))
        return 4;
    if (suffix == QLatin1String("bmp"))
        return 0;
    return -1;
}

QUrl IconDatabase::addIcon(const QUrl &file)
{
    const QString path = urlToFilePath(file);
    if (imageFormat(path) < 0)
        return QUrl();
    QFile image(path);
    if (!image.open(QIODevice::ReadOnly))
        return QUrl();
    // The bytes reach the engine's database in the public interface's data buffer, which the
    // public headers do not define yet: until they do, nothing can be added.
    return QUrl();
}

bool IconDatabase::removeIcon(const QUrl &id)
{
    const Icon icon = get(id);
    if (!icon.isValid())
        return false;
    ManagerLock lock;
    tev::IIconDatabase *icons = engineIcons();
    return icons && icons->RemoveIcon(icon.id()) == 0;
}

bool IconDatabase::removeIcon(const Icon &icon)
{
    return icon.isValid() && removeIcon(icon.url());
}

} // namespace Tarvune
