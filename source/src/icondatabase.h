#pragma once

#include "icon.h"

#include <QAbstractListModel>
#include <QUrl>

#include <memory>

namespace Tarvune {

class TvManager;

// The engine's icon database as a list model (one role, "icon"). Created once by the services
// manager, its parent. GUI thread; engine calls hold the manager lock. The model announces no
// row changes: views learn of added or removed icons when they read it again.
class IconDatabase : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { IconRole = Qt::UserRole };

    explicit IconDatabase(QObject *parent = nullptr);
    ~IconDatabase() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    int count() const;
    // The icon an "image://TV_ICON/<id>" URL names (host in any case); invalid for other URLs.
    Tarvune::Icon get(const QUrl &url) const;
    Tarvune::Icon get(int index) const;
    // Adds the image of a local file ("jpg", "jpeg", "png", "tga" or "bmp" as its whole suffix,
    // any case): the icon's URL (also when the database held the image already), or an empty
    // URL. Files of other suffixes are not opened.
    QUrl addIcon(const QUrl &file);
    // Only icons the application added can go; false for the others and for invalid ones.
    bool removeIcon(const QUrl &id);
    bool removeIcon(const Tarvune::Icon &icon);

    static int imageFormat(const QString &path);

private:
    std::shared_ptr<TvManager> m_manager;
};

} // namespace Tarvune
