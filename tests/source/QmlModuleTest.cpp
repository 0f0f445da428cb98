// The module loaded the way an application loads it: `import Tarvune 2.0` through the QML
// engine, which starts the engine on the embedded default resources. Each test runs in its own
// process (one engine per process); these tests link Qt only.

#include "QmlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QEventLoop>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>
#include <QBuffer>
#include <QImage>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>

namespace {

using qmltest::QtApp;

QtApp &App()
{
    static QtApp app("qmlmoduletest");
    return app;
}

void AddImportPath(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));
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

// A QML object built from the text, or a test failure with the QML errors.
#define LOAD(engine, text)                                                                         \
    QString errors;                                                                                \
    QScopedPointer<QObject> object(Load(engine, text, &errors));                                   \
    ASSERT_TRUE(object) << errors.toStdString()

} // namespace

TEST(QmlModule, ImportsAndReadsResultValues)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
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
    )");

    const struct { const char *name; int value; } expected[] = {
        {"ok", 0},           {"general", -1000},   {"cancel", -999},
        {"notFound", -992},  {"outOfRange", -991}, {"last", -963},
    };
    for (const auto &e : expected)
        EXPECT_EQ(object->property(e.name).toInt(), e.value) << e.name;
}

// Each uncreatable type refuses creation with exactly its message, full stop or not.
TEST(QmlModule, UncreatableTypesGiveTheirMessages)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    const struct { const char *type; const char *message; } cases[] = {
        {"Tarvune", "Tarvune is a namespace"},
        {"Category", "You can't create this type."},
        {"AddressInfo", "Can't create AddressInfo directly"},
        {"ServicesSettings", "Use ServicesManager.settings to access it"},
        {"GeographicArea", "You can't create this type."},
        {"Icon", "You can't create this type."},
        {"IconDatabase", "You can't create this type. To access it use ServicesManager.iconDatabase."},
    };
    for (const auto &c : cases) {
        QString errors;
        QScopedPointer<QObject> object(Load(
            engine, QByteArray("import Tarvune 2.0\n") + c.type + " {}\n", &errors));
        EXPECT_FALSE(object) << c.type;
        // The QML engine reports "<file>:<line> <message>" per error, one per line.
        const QString expected = QStringLiteral(" ") + QLatin1String(c.message);
        EXPECT_TRUE(errors.trimmed().endsWith(expected)) << c.type << ": " << errors.toStdString();
    }
}

TEST(QmlModule, ServicesManagerShowsTheRunningEngine)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject {
            property string version: ServicesManager.sdkVersion
            property string versionCall: ServicesManager.sdkVersion
            property int unitSystem: ServicesManager.settings.unitSystem
            property bool internet: ServicesManager.settings.allowInternetConnection
            property int mapLanguage: ServicesManager.settings.mapLanguage
            property bool connected: ServicesManager.settings.connected
            property bool resourcesUpdate: ServicesManager.settings.allowResourcesUpdate
            property int logLevel: ServicesManager.logLevel
        }
    )");
    const QString version = object->property("version").toString();
    EXPECT_TRUE(version.startsWith(QStringLiteral("7.1.23.43."))) << version.toStdString();
    EXPECT_GT(version.size(), 10);
    EXPECT_EQ(object->property("versionCall").toString(), version);
    EXPECT_EQ(object->property("unitSystem").toInt(), 0);
    EXPECT_FALSE(object->property("internet").toBool());
    EXPECT_EQ(object->property("mapLanguage").toInt(), 0);
    EXPECT_FALSE(object->property("connected").toBool());
    EXPECT_TRUE(object->property("resourcesUpdate").toBool());
    EXPECT_EQ(object->property("logLevel").toInt(), 2);
}

// Two QML engines share the manager; each gets the module's own setup. The second engine needs
// the import path too.
TEST(QmlModule, TwoEnginesShareTheSingleton)
{
    App();
    QQmlEngine first;
    QQmlEngine second;
    AddImportPath(first);
    AddImportPath(second);
    const QByteArray qml = R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject { property QtObject manager: ServicesManager }
    )";
    QString errors;
    QScopedPointer<QObject> a(Load(first, qml, &errors));
    ASSERT_TRUE(a) << errors.toStdString();
    QScopedPointer<QObject> b(Load(second, qml, &errors));
    ASSERT_TRUE(b) << errors.toStdString();
    QObject *managerA = a->property("manager").value<QObject *>();
    ASSERT_NE(managerA, nullptr);
    EXPECT_EQ(managerA, b->property("manager").value<QObject *>());
    EXPECT_STREQ(managerA->metaObject()->className(), "Tarvune::ServicesManager");
}

// One engine tick per frame of the primary screen, never more often than every 5 ms.
TEST(QmlModule, TimerIntervalFollowsTheScreen)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject {
            property int fromScreen: ServicesManager.timerInterval
            property int changes: 0
            property var connection: Connections {
                target: ServicesManager
                function onTimerIntervalChanged() { changes += 1 }
            }
            function set(value) { ServicesManager.timerInterval = value; return ServicesManager.timerInterval }
        }
    )");
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_GT(screen->refreshRate(), 0);
    const int expected = std::max(5, int(std::floor(1000.0 / screen->refreshRate())));
    EXPECT_EQ(object->property("fromScreen").toInt(), expected);

    const struct { int written; int read; } cases[] = {{1, 5}, {40, 40}, {5, 5}, {-3, 5}, {16, 16}};
    int changes = 0;
    for (const auto &c : cases) {
        QVariant read;
        ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "set", Q_RETURN_ARG(QVariant, read),
                                              Q_ARG(QVariant, c.written)));
        EXPECT_EQ(read.toInt(), c.read) << c.written;
        EXPECT_EQ(object->property("changes").toInt(), ++changes) << c.written;
    }
}

TEST(QmlModule, LogLevelChangesOnlyOnNewValues)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject {
            property int changes: 0
            property var connection: Connections {
                target: ServicesManager
                function onLogLevelChanged() { changes += 1 }
            }
            function set(level) { ServicesManager.logLevel = level; return ServicesManager.logLevel }
            property int silent: ServicesManager.LogLevel.Silent
            property int warn: ServicesManager.LogLevel.Warn
        }
    )");
    EXPECT_EQ(object->property("silent").toInt(), 6);
    EXPECT_EQ(object->property("warn").toInt(), 3);
    const struct { int level; int changes; } cases[] = {{2, 0}, {6, 1}, {6, 1}, {0, 2}, {2, 3}};
    for (const auto &c : cases) {
        QVariant read;
        ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "set", Q_RETURN_ARG(QVariant, read),
                                              Q_ARG(QVariant, c.level)));
        EXPECT_EQ(read.toInt(), c.level);
        EXPECT_EQ(object->property("changes").toInt(), c.changes) << c.level;
    }
}

// The setter rule of every coordinate field, the signals it sends, and the wrap of a point moved
// east across the antimeridian.
TEST(QmlModule, CoordinatesFromQml)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        Coordinates {
            id: root
            property var log: []
            onLatitudeChanged: log.push("lat")
            onLongitudeChanged: log.push("lon")
            onAltitudeChanged: log.push("alt")
            onValidChanged: log.push("valid")
            function step(name, value) { log = []; root[name] = value; return log.join(",") + "|" + valid }
            function east() {
                var p = ServicesManager.createCoordinates(0, 179.9)
                var q = p.atDistanceAndAzimuth(111195, 90)
                return [q.latitude, q.longitude, q.altitude, p.altitude, q.valid]
            }
            function distance() {
                var a = ServicesManager.createCoordinates(52.5, 13.4)
                var b = ServicesManager.createCoordinates(48.85, 2.35)
                return [a.distance(b), a.distance(null), a.azimuth(b)]
            }
        }
    )");
    EXPECT_FALSE(object->property("valid").toBool());
    EXPECT_TRUE(std::isnan(object->property("altitude").toDouble()));

    const struct { const char *name; double value; const char *log; } steps[] = {
        {"latitude", 10, "lat,valid|false"},
        {"latitude", 10, "|false"},
        {"longitude", 20, "lon,valid|true"},
        {"altitude", 0, "alt,valid|true"},
        {"altitude", 0, "|true"},
        {"altitude", 1e-13, "alt,valid|true"},
        {"longitude", NAN, "lon,valid|false"},
    };
    for (const auto &s : steps) {
        QVariant log;
        ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "step", Q_RETURN_ARG(QVariant, log),
                                              Q_ARG(QVariant, s.name), Q_ARG(QVariant, s.value)));
        EXPECT_EQ(log.toString().toStdString(), s.log) << s.name << " " << s.value;
    }

    QVariant east;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "east", Q_RETURN_ARG(QVariant, east)));
    const QVariantList e = east.toList();
    ASSERT_EQ(e.size(), 5);
    EXPECT_NEAR(e[0].toDouble(), 0, 1e-9);
    EXPECT_NEAR(e[1].toDouble(), -179.1, 0.001);
    EXPECT_EQ(e[2].toDouble(), 0);
    EXPECT_EQ(e[3].toDouble(), 0);
    EXPECT_TRUE(e[4].toBool());

    QVariant distance;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "distance",
                                          Q_RETURN_ARG(QVariant, distance)));
    const QVariantList d = distance.toList();
    ASSERT_EQ(d.size(), 3);
    EXPECT_NEAR(d[0].toDouble(), 878000, 3000); // Berlin to Paris
    EXPECT_TRUE(std::isnan(d[1].toDouble()));
    EXPECT_NEAR(d[2].toDouble(), 246.8, 1); // west-south-west, clockwise from north
}

// Rectangles: validity at the first change, the corner rule, signal order, copies that share
// until changed, and the operations with null arguments.
TEST(QmlModule, GeographicRectangleFromQml)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        GeographicRectangle {
            id: root
            property var log: []
            onTopLeftChanged: log.push("topLeft")
            onBottomRightChanged: log.push("bottomRight")
            onBoundingBoxChanged: log.push("box")
            onCenterPointChanged: log.push("center")
            onValidChanged: log.push("valid")
            function point(lat, lon) { return ServicesManager.createCoordinates(lat, lon) }
            function run() {
                var out = {}
                out.fresh = [root.type, root.valid]
                log = []; root.topLeft = point(50, 10)
                out.first = log.join(","); out.validAfterCorner = root.valid
                log = []; root.topLeft = point(50.0000001, 10); root.topLeft = null
                out.equal = log.join(",")
                log = []; root.bottomRight = point(40, 20)
                out.second = log.join(",")
                log = []; root.centerPoint = point(0, 0)
                out.centerWrite = log.join(",")
                out.center = [root.centerPoint.latitude, root.centerPoint.longitude]
                out.twoReads = root.topLeft !== root.topLeft
                var corner = root.topLeft; corner.latitude = 10
                out.containsPoint = [root.contains(point(45, 15)), root.contains(point(60, 15)), root.contains(null)]
                out.cornerKept = root.topLeft.latitude
                var copy = root.asRectangle()
                out.asOthers = [root.asCircle() === null, root.asPolygon() === null, copy.valid]
                copy.bottomRight = point(30, 30)
                out.copyDetached = [root.bottomRight.latitude, copy.bottomRight.latitude]
                out.relations = [copy.contains(root), root.contains(copy), root.intersects(copy), root.contains(null), root.intersects(null)]
                log = []; root.intersectWith(null); root.uniteWith(null)
                out.nullOps = log.join(",") + "|" + (root.intersected(null) === null) + (root.united(null) === null)
                var u = root.united(copy)
                out.united = [u.bottomRight.latitude, root.bottomRight.latitude]
                log = []; root.uniteWith(copy)
                out.unite = log.join(",") + "|" + root.bottomRight.latitude
                var box = root.boundingBox
                out.box = [box.topLeft.latitude, box.bottomRight.longitude]
                return out
            }
        }
    )");
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "run", Q_RETURN_ARG(QVariant, result)));
    const QVariantMap out = result.toMap();
    EXPECT_EQ(out["fresh"].toList(), (QVariantList{2, false}));
    EXPECT_EQ(out["first"].toString(), QStringLiteral("topLeft,box,center,valid"));
    EXPECT_TRUE(out["validAfterCorner"].toBool());
    EXPECT_EQ(out["equal"].toString(), QString());
    EXPECT_EQ(out["second"].toString(), QStringLiteral("bottomRight,box,center,valid"));
    EXPECT_EQ(out["centerWrite"].toString(), QString());
    const QVariantList center = out["center"].toList();
    EXPECT_NEAR(center[0].toDouble(), 45, 1e-6);
    EXPECT_NEAR(center[1].toDouble(), 15, 1e-6);
    EXPECT_TRUE(out["twoReads"].toBool());
    EXPECT_EQ(out["cornerKept"].toDouble(), 50);
    EXPECT_EQ(out["containsPoint"].toList(), (QVariantList{true, false, false}));
    EXPECT_EQ(out["asOthers"].toList(), (QVariantList{true, true, true}));
    EXPECT_EQ(out["copyDetached"].toList(), (QVariantList{40, 30}));
    EXPECT_EQ(out["relations"].toList(), (QVariantList{true, false, true, false, false}));
    EXPECT_EQ(out["nullOps"].toString(), QStringLiteral("|truetrue"));
    EXPECT_EQ(out["united"].toList(), (QVariantList{30, 40}));
    EXPECT_EQ(out["unite"].toString(),
              QStringLiteral("topLeft,bottomRight,box,center,valid|30"));
    EXPECT_EQ(out["box"].toList(), (QVariantList{50, 30}));
}

TEST(QmlModule, GeographicCircleAndPolygonFromQml)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject {
            property GeographicCircle circle: GeographicCircle {}
            property GeographicPolygon polygon: GeographicPolygon {}
            property var log: []
            property var c: Connections {
                target: circle
                function onRadiusChanged() { log.push("radius") }
                function onBoundingBoxChanged() { log.push("box") }
                function onCenterPointChanged() { log.push("center") }
                function onValidChanged() { log.push("valid") }
            }
            function run() {
                var out = {}
                out.fresh = [circle.type, circle.valid, circle.radius, polygon.type, polygon.valid]
                log = []; circle.radius = 0
                out.same = log.join(",")
                log = []; circle.radius = 1000
                out.radius = log.join(",") + "|" + circle.valid
                log = []; circle.centerPoint = ServicesManager.createCoordinates(10, 20)
                out.center = log.join(",")
                out.contains = [circle.contains(ServicesManager.createCoordinates(10.005, 20)),
                                circle.contains(ServicesManager.createCoordinates(10.02, 20)),
                                circle.contains(null)]
                log = []; circle.centerPoint = null
                out.nullCenter = log.join(",")
                polygon.centerPoint = ServicesManager.createCoordinates(1, 1)
                out.polygonAfter = polygon.valid
                var asCircle = circle.asCircle()
                out.asCircle = [asCircle.radius, asCircle.valid, circle.asRectangle() === null]
                return out
            }
        }
    )");
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "run", Q_RETURN_ARG(QVariant, result)));
    const QVariantMap out = result.toMap();
    EXPECT_EQ(out["fresh"].toList(), (QVariantList{1, false, 0, 3, false}));
    EXPECT_EQ(out["same"].toString(), QString());
    EXPECT_EQ(out["radius"].toString(), QStringLiteral("radius,box,center,valid|true"));
    EXPECT_EQ(out["center"].toString(), QStringLiteral("box,center,valid"));
    EXPECT_EQ(out["contains"].toList(), (QVariantList{true, false, false}));
    EXPECT_EQ(out["nullCenter"].toString(), QString());
    EXPECT_FALSE(out["polygonAfter"].toBool());
    EXPECT_EQ(out["asCircle"].toList(), (QVariantList{1000, true, true}));
}

// Each QML engine gets an icon provider of its own under "TV_ICON".
TEST(QmlModule, EachEngineHasItsOwnIconProvider)
{
    App();
    QQmlEngine first;
    QQmlEngine second;
    AddImportPath(first);
    AddImportPath(second);
    const QByteArray qml = "import QtQml 2.15\nimport Tarvune 2.0\nQtObject {}\n";
    QString errors;
    QScopedPointer<QObject> a(Load(first, qml, &errors));
    ASSERT_TRUE(a) << errors.toStdString();
    QScopedPointer<QObject> b(Load(second, qml, &errors));
    ASSERT_TRUE(b) << errors.toStdString();
    QQmlImageProviderBase *providerA = first.imageProvider(QStringLiteral("TV_ICON"));
    QQmlImageProviderBase *providerB = second.imageProvider(QStringLiteral("TV_ICON"));
    ASSERT_NE(providerA, nullptr);
    ASSERT_NE(providerB, nullptr);
    EXPECT_NE(providerA, providerB);
}

// Voice output stays off while the engine offers no sound service; the factories.
TEST(QmlModule, SoundStateAndFactories)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject {
            property int soundChanges: 0
            property int volumeChanges: 0
            property var c: Connections {
                target: ServicesManager
                function onUseSoundChanged() { soundChanges += 1 }
                function onSoundVolumeChanged() { volumeChanges += 1 }
            }
            function run() {
                var out = {}
                out.initial = [ServicesManager.useSound, ServicesManager.soundVolume,
                               ServicesManager.isVoiceInstructionPlaying]
                ServicesManager.useSound = false
                out.offAgain = soundChanges
                ServicesManager.useSound = true
                out.on = [soundChanges, ServicesManager.useSound]
                ServicesManager.soundVolume = 0.5
                out.volume = [volumeChanges, ServicesManager.soundVolume]
                var p = ServicesManager.createCoordinates(1, 2)
                out.coordinates = [p.latitude, p.longitude, p.altitude, p.valid]
                out.icons = [ServicesManager.createIconFromData("abc", "gif").valid,
                             ServicesManager.createIconFromFile("file:///nonexistent.png").valid,
                             ServicesManager.createIconFromId(54008).valid,
                             ServicesManager.createIconFromId(54008).url.toString()]
                return out
            }
        }
    )");
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "run", Q_RETURN_ARG(QVariant, result)));
    const QVariantMap out = result.toMap();
    EXPECT_EQ(out["initial"].toList(), (QVariantList{false, 1.0, false}));
    EXPECT_EQ(out["offAgain"].toInt(), 0);
    EXPECT_EQ(out["on"].toList(), (QVariantList{1, false}));
    EXPECT_EQ(out["volume"].toList(), (QVariantList{1, 1.0}));
    EXPECT_EQ(out["coordinates"].toList(), (QVariantList{1.0, 2.0, 0.0, true}));
    const QVariantList icons = out["icons"].toList();
    ASSERT_EQ(icons.size(), 4);
    EXPECT_FALSE(icons[0].toBool());
    EXPECT_FALSE(icons[1].toBool());
    EXPECT_TRUE(icons[2].toBool());
    EXPECT_EQ(icons[3].toString().toStdString(), "image://tv_icon/54008"); // Qt keeps hosts lower-case
}

using qmltest::Encoded;

// Icons from bytes and from files: the format and suffix rules, the icon of a file equal to the
// icon of its bytes, the database's URLs served by the "TV_ICON" provider, and removal of what
// was added.
TEST(QmlModule, IconsFromDataAndFiles)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray red = Encoded(Qt::red, "PNG");
    for (const auto &f : {std::make_pair("b.PNG", red), std::make_pair("b.tar.png", red),
                          std::make_pair("b.gif", red),
                          std::make_pair("c.bmp", Encoded(Qt::green, "BMP"))}) {
        QFile file(dir.filePath(QLatin1String(f.first)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.second);
    }
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        QtObject {
            property int before: ServicesManager.iconDatabase.count()
            function add(png, dir) {
                var out = {}
                out.data = [ServicesManager.createIconFromData(png, "PNG").valid,
                            ServicesManager.createIconFromData(png, "png").valid,
                            ServicesManager.createIconFromData(png, "BMP").valid,
                            ServicesManager.createIconFromData(png, "gif").valid,
                            ServicesManager.createIconFromData("", "png").valid]
                out.dataUrl = ServicesManager.createIconFromData(png, "png").url.toString()
                out.files = [ServicesManager.createIconFromFile(dir + "/b.PNG").valid,
                             ServicesManager.createIconFromFile(dir + "/c.bmp").valid,
                             ServicesManager.createIconFromFile(dir + "/b.gif").valid,
                             ServicesManager.createIconFromFile(dir + "/missing.png").valid]
                out.fileUrl = ServicesManager.createIconFromFile(dir + "/b.PNG").url.toString()
                var db = ServicesManager.iconDatabase
                out.png = db.addIcon(dir + "/b.PNG").toString()
                out.again = db.addIcon(dir + "/b.PNG").toString()
                out.bmp = db.addIcon(dir + "/c.bmp").toString()
                out.refused = [db.addIcon(dir + "/b.tar.png").toString(),
                               db.addIcon(dir + "/b.gif").toString(),
                               db.addIcon(dir + "/missing.png").toString()]
                out.added = db.count() - before
                out.found = db.get(out.png).valid
                return out
            }
            property url target
            function remove(url) {
                var db = ServicesManager.iconDatabase
                target = url // a url value: the overload for URLs
                return [db.removeIcon(target), db.removeIcon(target), db.count() - before]
            }
        }
    )");
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(
        object.data(), "add", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QVariant(red)),
        Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(dir.path()).toString()))));
    const QVariantMap out = result.toMap();
    EXPECT_EQ(out["data"].toList(), (QVariantList{true, true, false, false, false}));
    EXPECT_TRUE(out["dataUrl"].toString().startsWith(QLatin1String("image://tv_icon/")));
    EXPECT_EQ(out["files"].toList(), (QVariantList{true, true, false, false}));
    EXPECT_EQ(out["fileUrl"].toString(), out["dataUrl"].toString()); // the same bytes, one icon
    const QString png = out["png"].toString();
    const QString bmp = out["bmp"].toString();
    ASSERT_TRUE(png.startsWith(QLatin1String("image://tv_icon/"))) << png.toStdString();
    ASSERT_TRUE(bmp.startsWith(QLatin1String("image://tv_icon/"))) << bmp.toStdString();
    EXPECT_EQ(out["again"].toString(), png); // the same bytes are the same icon
    EXPECT_NE(bmp, png);
    EXPECT_EQ(out["refused"].toList(), (QVariantList{QString(), QString(), QString()}));
    EXPECT_EQ(out["added"].toInt(), 2);
    EXPECT_TRUE(out["found"].toBool());

    // The provider draws what was added, at the requested size.
    auto *provider =
        static_cast<QQuickImageProvider *>(engine.imageProvider(QStringLiteral("TV_ICON")));
    ASSERT_NE(provider, nullptr);
    const struct
    {
        QString url;
        QColor colour;
    } drawn[] = {{png, Qt::red}, {bmp, Qt::green}};
    for (const auto &d : drawn) {
        QSize size;
        const QImage image = provider->requestImage(QUrl(d.url).path().mid(1), &size, QSize(6, 4));
        ASSERT_FALSE(image.isNull()) << d.url.toStdString();
        EXPECT_EQ(size, QSize(6, 4));
        EXPECT_EQ(image.pixelColor(3, 2), d.colour) << d.url.toStdString();
    }

    ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "remove", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QVariant(png))));
    EXPECT_EQ(result.toList(), (QVariantList{true, false, 1}));
}

TEST(QmlModule, CategoryModelFromQml)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, R"(
        import QtQml 2.15
        import Tarvune 2.0
        CategoryModel {
            id: root
            property int lengthChanges: 0
            onLengthChanged: lengthChanges += 1
            function run() {
                var out = {}
                out.fresh = [count(), length]
                setGenericCategories([Category.Parking, "text", 1002, {}])
                out.generic = [count(), length, lengthChanges]
                setGenericCategories({})
                out.noLength = count()
                out.empty = [get(-1).id, get(0).storeId, categoryById(1000).id]
                return out
            }
        }
    )");
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.data(), "run", Q_RETURN_ARG(QVariant, result)));
    const QVariantMap out = result.toMap();
    EXPECT_EQ(out["fresh"].toList(), (QVariantList{0, 0}));
    EXPECT_EQ(out["generic"].toList(), (QVariantList{2, 2, 1}));
    EXPECT_EQ(out["noLength"].toInt(), 0);
    EXPECT_EQ(out["empty"].toList(), (QVariantList{0, 0, 0}));
}

TEST(QmlModule, PluginMetadata)
{
    QPluginLoader loader(QStringLiteral(TARVUNE_PLUGIN_FILE));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value(QStringLiteral("IID")).toString(),
              QStringLiteral("org.qt-project.Qt.QQmlExtensionInterface"));
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("TarvunePlugin"));
    EXPECT_EQ(meta.value(QStringLiteral("uri")),
              QJsonArray{QStringLiteral("Tarvune")});
#ifdef TARVUNE_DEBUG
    EXPECT_TRUE(meta.value(QStringLiteral("debug")).toBool());
#else
    EXPECT_FALSE(meta.value(QStringLiteral("debug")).toBool());
#endif
}

// The raw block as the library file carries it: magic, format 0, Qt 5.15, the requirements byte,
// then the CBOR map (IID, class name, "uri": ["Tarvune"]) and its break byte.
TEST(QmlModule, PluginMetadataBytes)
{
    QFile file(QStringLiteral(TARVUNE_PLUGIN_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int at = bytes.indexOf("QTMETADATA !");
    ASSERT_GE(at, 0);
    EXPECT_EQ(bytes.indexOf("QTMETADATA !", at + 1), -1);
    const QByteArray block = bytes.mid(at);
    ASSERT_GT(block.size(), 16);
    EXPECT_EQ(block[12], char(0));
    EXPECT_EQ(block[13], char(5));
    EXPECT_EQ(block[14], char(15));
#ifdef TARVUNE_DEBUG
    EXPECT_EQ(block[15], char(1));
#else
    EXPECT_EQ(block[15], char(0));
#endif
    QByteArray cbor;
    cbor += char(0xbf);                     // map of indefinite length
    cbor += char(0x02);                     // key 2: IID
    cbor += char(0x78) + QByteArray(1, char(40)) + "org.qt-project.Qt.QQmlExtensionInterface";
    cbor += char(0x03);                     // key 3: class name
    cbor += char(0x6d) + QByteArray("TarvunePlugin");
    cbor += char(0x63) + QByteArray("uri"); // text key "uri"
    cbor += char(0x81) + (char(0x67) + QByteArray("Tarvune"));
    cbor += char(0xff);
    EXPECT_EQ(block.mid(16, cbor.size()).toHex().toStdString(), cbor.toHex().toStdString());
}

// The plugin object: one while it lives, a new one once it was deleted.
TEST(QmlModule, PluginInstanceIsKeptWhileItLives)
{
    App();
    QPluginLoader loader(QStringLiteral(TARVUNE_PLUGIN_FILE));
    QObject *first = loader.instance();
    ASSERT_NE(first, nullptr) << loader.errorString().toStdString();
    EXPECT_STREQ(first->metaObject()->className(), "TarvunePlugin");
    using Instance = QObject *(*)();
    const auto instance = reinterpret_cast<Instance>(
        QLibrary(QStringLiteral(TARVUNE_PLUGIN_FILE)).resolve("qt_plugin_instance"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance(), first);
    delete first;
    QObject *second = instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(instance(), second);
}

// Log lines of the engine reach the "TEV" category; its start-up names the roots it was given.
namespace {
QStringList g_tevLines;
void CaptureTev(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "TEV") == 0)
        g_tevLines << text;
}

QString StartedWith(const char *what)
{
    for (const QString &line : qAsConst(g_tevLines)) {
        const int at = line.indexOf(QLatin1String(what));
        if (at >= 0)
            return line.mid(at + int(qstrlen(what))).section(QLatin1Char(','), 0, 0);
    }
    return QStringLiteral("<none>");
}

void StartEngine()
{
    QQmlEngine engine;
    AddImportPath(engine);
    QString errors;
    QScopedPointer<QObject> object(
        Load(engine, "import QtQml 2.15\nimport Tarvune 2.0\nQtObject {}\n", &errors));
    ASSERT_TRUE(object) << errors.toStdString();
}
} // namespace

TEST(QmlModule, RootsDefaultToTheEmbeddedSetAndTheGivenDataFolder)
{
    qInstallMessageHandler(CaptureTev);
    App();
    StartEngine();
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(StartedWith("phoneDataPath="), QStringLiteral(":/__TARVUNE_DATA__"));
    EXPECT_EQ(StartedWith("mmcDataPath="), App().data.path());
    EXPECT_TRUE(QDir(App().data.path() + QStringLiteral("/Data")).exists());
}

// Copies the tree under from (a resource folder) into to.
bool CopyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

TEST(QmlModule, RootsFromTheEnvironment)
{
    QTemporaryDir cache;
    QTemporaryDir resources;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    qInstallMessageHandler(CaptureTev);
    {
        App();
        // The embedded set as plain files, read from the library (loading it starts nothing).
        QPluginLoader loader(QStringLiteral(TARVUNE_PLUGIN_FILE));
        ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
        ASSERT_TRUE(CopyTree(QStringLiteral(":/__TARVUNE_DATA__"), resources.path()));
        qputenv("TARVUNE_RESOURCES_PATH", resources.path().toUtf8());
        qputenv("TARVUNE_DATA_PATH", ""); // set but empty: the cache folder
        StartEngine();
    }
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(StartedWith("phoneDataPath="), resources.path());
    const QString expected = cache.path() + QStringLiteral("/qmlmoduletest/Tarvune");
    EXPECT_EQ(StartedWith("mmcDataPath="), expected);
    EXPECT_TRUE(QDir(expected + QStringLiteral("/Data")).exists());
    // The engine goes with the application, before the cache folder does.
    delete App().app;
    App().app = nullptr;
}

TEST(QmlModule, EmbeddedQmldirHasCrlfLines)
{
    App();
    QQmlEngine engine;
    AddImportPath(engine);
    LOAD(engine, "import QtQml 2.15\nimport Tarvune 2.0\nQtObject {}\n");
    QFile qmldir(QStringLiteral(":/Ozmir/qmldir"));
    ASSERT_TRUE(qmldir.open(QIODevice::ReadOnly));
    EXPECT_EQ(qmldir.readAll(), QByteArray("module Tarvune\r\nplugin declarative_Tarvune\r\n"
                                           "typeinfo plugins.qmltypes\r\n"
                                           "classname TarvunePlugin\r\n"));
    EXPECT_TRUE(QDir(QStringLiteral(":/__TARVUNE_DATA__")).exists());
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
