#pragma once

#include <QQuickImageProvider>

#include <memory>

namespace tev {
class IIconDatabase;
}

namespace Tarvune {

class TvManager;

// Answers "image://TV_ICON/<id>" with the engine's icon of that id. One per QML engine, owned
// by it. Called on the GUI thread or Qt's image reader thread; engine calls hold the manager
// lock.
class IconProvider : public QQuickImageProvider
{
public:
    IconProvider();
    ~IconProvider() override;

    // The icon drawn at the requested size (64 by 64 when that is not valid); a null image for an
    // id the database lacks or a failed drawing.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    tev::IIconDatabase *m_iconDB = nullptr; // the engine's, fetched on the first request
    const int m_defaultSize = 64;
    std::shared_ptr<TvManager> m_manager; // keeps the engine host alive while we may be asked
};

} // namespace Tarvune
