#include "plugin.h"

#include "tarvune.h"

#include <QLatin1String>
#include <QtQml>

// GUI thread.
void TarvunePlugin::registerTypes(const char *uri)
{
    Q_ASSERT(QLatin1String("Tarvune") == uri);

    qRegisterMetaType<Tarvune::Result>("Tarvune::Result");

    qmlRegisterUncreatableMetaObject(Tarvune::staticMetaObject, uri, 2, 0, "Tarvune",
                                     QStringLiteral("Tarvune is a namespace"));
}

// GUI thread; once per QML engine.
void TarvunePlugin::initializeEngine(QQmlEngine *engine, const char *uri)
{
    Q_ASSERT(QLatin1String("Tarvune") == uri);
    QQmlExtensionPlugin::initializeEngine(engine, uri);
}
