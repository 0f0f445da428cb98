#include "plugin.h"

#include "addressinfo.h"
#include "category.h"
#include "categorymodel.h"
#include "coordinates.h"
#include "geographicarea.h"
#include "icon.h"
#include "icondatabase.h"
#include "iconprovider.h"
#include "iconview.h"
#include "servicesmanager.h"
#include "servicessettings.h"
#include "tarvune.h"

#include <QLatin1String>
#include <QtQml>

namespace {

// Every QML engine sees the one manager; the library owns it.
QObject *servicesManagerProvider(QQmlEngine *, QJSEngine *)
{
    return Tarvune::ServicesManager::instance();
}

const QString kCantCreateType = QStringLiteral("You can't create this type.");

} // namespace

// GUI thread, once per process.
void TarvunePlugin::registerTypes(const char *uri)
{
    Q_ASSERT(QLatin1String("Tarvune") == uri);

    qRegisterMetaType<Tarvune::AddressInfo>("Tarvune::AddressInfo");
    qRegisterMetaType<Tarvune::Icon>("Tarvune::Icon");
    qRegisterMetaType<Tarvune::Result>("Tarvune::Result");

    qmlRegisterSingletonType<Tarvune::ServicesManager>(uri, 2, 0, "ServicesManager",
                                                       servicesManagerProvider);

    qmlRegisterType<Tarvune::CategoryModel>(uri, 2, 0, "CategoryModel");
    qmlRegisterType<Tarvune::Coordinates>(uri, 2, 0, "Coordinates");
    qmlRegisterType<Tarvune::GeographicCircle>(uri, 2, 0, "GeographicCircle");
    qmlRegisterType<Tarvune::GeographicPolygon>(uri, 2, 0, "GeographicPolygon");
    qmlRegisterType<Tarvune::GeographicRectangle>(uri, 2, 0, "GeographicRectangle");
    qmlRegisterType<Tarvune::IconView>(uri, 2, 0, "IconView");

    qmlRegisterUncreatableType<Tarvune::AddressInfo>(
        uri, 2, 0, "AddressInfo", QStringLiteral("Can't create AddressInfo directly"));
    qmlRegisterUncreatableType<Tarvune::Category>(uri, 2, 0, "Category", kCantCreateType);
    qmlRegisterUncreatableType<Tarvune::GeographicArea>(uri, 2, 0, "GeographicArea",
                                                        kCantCreateType);
    qmlRegisterUncreatableType<Tarvune::Icon>(uri, 2, 0, "Icon", kCantCreateType);
    qmlRegisterUncreatableType<Tarvune::IconDatabase>(
        uri, 2, 0, "IconDatabase",
        QStringLiteral("You can't create this type. To access it use ServicesManager.iconDatabase."));
    qmlRegisterUncreatableType<Tarvune::ServicesSettings>(
        uri, 2, 0, "ServicesSettings", QStringLiteral("Use ServicesManager.settings to access it"));

    qmlRegisterUncreatableMetaObject(Tarvune::staticMetaObject, uri, 2, 0, "Tarvune",
                                     QStringLiteral("Tarvune is a namespace"));
}

// GUI thread; once per QML engine. The first call starts the engine, before any QML runs.
void TarvunePlugin::initializeEngine(QQmlEngine *engine, const char *uri)
{
    Q_ASSERT(QLatin1String("Tarvune") == uri);
    servicesManagerProvider(nullptr, nullptr);
    // Owned by the QML engine.
    engine->addImageProvider(QLatin1String(Tarvune::kIconProviderId), new Tarvune::IconProvider);
    QQmlExtensionPlugin::initializeEngine(engine, uri);
}
