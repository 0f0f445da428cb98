#include "icondatabase.h"

#include "sdktext.h"
#include "tvmanager.h"

#include "tev/IDataBuffer.h"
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
    const int format = imageFormat(path);
    if (format < 0)
        return QUrl();
    QFile image(path);
    if (!image.open(QIODevice::ReadOnly))
        return QUrl();
    ManagerLock lock;
    const QByteArray bytes = image.readAll();
    tev::DataBuffer buffer;
    if (buffer.SetData(bytes.constData(), static_cast<uint32_t>(bytes.size())) != 0
        || !buffer.GetImpl())
        return QUrl();
    tev::IIconDatabase *icons = engineIcons();
    if (!icons)
        return QUrl();
    // The database answers the icon also when it holds these bytes already (with -5): the
    // image is there either way, so its URL is the answer.
    tev::IIcon *raw = nullptr;
    icons->AddIcon(raw, *buffer.GetImpl(), format);
    if (!raw)
        return QUrl();
    const Icon icon{tev::Image(raw, tev::Image::AdoptTag())};
    return icon.isValid() ? icon.url() : QUrl();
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
