#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>

namespace {

struct QtApp
{
    int argc = 1;
    char arg0[16] = "qmlmoduletest";
    char *argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
};

QtApp &App()
{
    static QtApp app;
    return app;
}

QObject *Load(QQmlEngine &engine, const QByteArray &qml, QString *errors)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("memory:/Test.qml")));
    // Module imports may finish on a later turn of the event loop.
    while (component.isLoading())
        QCoreApplication::processEvents();
    QObject *object = component.create();
    if (!object)
        *errors = component.errorString();
    return object;
}

} // namespace

TEST(QmlModule, ImportsAndReadsResultValues)
{
    App();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));

    QString errors;
    QScopedPointer<QObject> object(Load(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject {
            property int ok: Tarvune.Result.Ok
            property int general: Tarvune.Result.General
            property int cancel: Tarvune.Result.Cancel
            property int notFound: Tarvune.Result.NotFound
            property int outOfRange: Tarvune.Result.OutOfRange
            property int last: Tarvune.Result.EngineNotInitialized
        }
    )", &errors));
    ASSERT_TRUE(object) << errors.toStdString();

    const struct { const char *name; int value; } expected[] = {
        {"ok", 0},           {"general", -1000},   {"cancel", -999},
        {"notFound", -992},  {"outOfRange", -991}, {"last", -963},
    };
    for (const auto &e : expected)
        EXPECT_EQ(object->property(e.name).toInt(), e.value) << e.name;
}

TEST(QmlModule, NamespaceIsNotCreatable)
{
    App();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));

    QString errors;
    QScopedPointer<QObject> object(Load(engine, R"(
        import Tarvune 2.0
        Tarvune {}
    )", &errors));
    EXPECT_FALSE(object);
    EXPECT_TRUE(errors.contains(QStringLiteral("Tarvune is a namespace"))) << errors.toStdString();
}

TEST(QmlModule, QmldirNamesThePlugin)
{
    QFile qmldir(QStringLiteral(TARVUNE_QML_IMPORT_PATH "/Tarvune/qmldir"));
    ASSERT_TRUE(qmldir.open(QIODevice::ReadOnly));
    const QByteArray text = qmldir.readAll();
    EXPECT_FALSE(text.contains('\r'));
    const QList<QByteArray> lines = text.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "module Tarvune");
#ifdef TARVUNE_DEBUG
    EXPECT_EQ(lines[1], "plugin declarative_Tarvuned");
#else
    EXPECT_EQ(lines[1], "plugin declarative_Tarvune");
#endif
    EXPECT_EQ(lines[2], "typeinfo plugins.qmltypes");
    EXPECT_EQ(lines[3], "classname TarvunePlugin");
}
