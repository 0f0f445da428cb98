// The QML layer's classes that QML cannot reach: function events, result conversion, the
// progress listeners, the engine host's log sink and timer service, the settings' engine
// notifications, coordinates and addresses against the SDK's values. This program links the
// plugin's object files and the engine libraries and never loads the plugin; each test runs in
// its own process (one engine per process).

#include "addressinfo.h"
#include "categorymodel.h"
#include "coordinates.h"
#include "geographicarea.h"
#include "icon.h"
#include "icondatabase.h"
#include "iconprovider.h"
#include "iconview.h"
#include "progresslistener.h"
#include "servicessettings.h"
#include "tarvune.h"
#include "threadsafeqobject.h"
#include "tvmanager.h"

#include "Engine/ApiImpl/PostToMain.h"
#include "Platform/Utils/Log.h"

#include "tev/ISdkSettings.h"
#include "tev/Sdk.h"
#include "tev/SdkInit.h"

#include "QmlTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Tarvune;

namespace {

using qmltest::QtApp;

QtApp &App()
{
    static QtApp app("qmlclassestest");
    return app;
}

// The engine, started once in this process through its host.
tev::ISdk &Engine()
{
    App();
    TvManager::instance();
    return *tev::GetSdk();
}

// Runs f on a thread of its own and waits for it.
void OnWorker(std::function<void()> f)
{
    std::unique_ptr<QThread> worker(QThread::create(std::move(f)));
    worker->start();
    worker->wait();
}

// Messages of the "TEV" category as "<type>:<text>".
std::vector<std::string> g_messages;
void Capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "TEV") != 0)
        return;
    static const char *names[] = {"debug", "warning", "critical", "fatal", "info"};
    g_messages.push_back(std::string(names[type]) + ":" + text.toStdString());
}

// Counts the function events an object receives.
struct EventCounter : QObject
{
    int functionEvents = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == FunctionEvent::kType)
            ++functionEvents;
        return false;
    }
};

} // namespace

// ---- result conversion -------------------------------------------------------------------------

TEST(QmlToResult, MapsEngineCodes)
{
    const struct { int code; Result result; } cases[] = {
        {0, Result::Ok},           {5, Result(5)},          {-1, Result::General},
        {-2, Result::General},     {-3, Result::Cancel},    {-7, Result::AccessDenied},
        {-8, Result::General},     {-9, Result::NoDiskSpace}, {-11, Result::NotFound},
        {-39, Result::Expired},    {-40, Result::EngineNotInitialized},
        {-41, Result::General},    {-100, Result::General},
    };
    for (const auto &c : cases)
        EXPECT_EQ(static_cast<int>(ToResult(c.code)), static_cast<int>(c.result)) << c.code;
}

// ---- function events ---------------------------------------------------------------------------

TEST(QmlThreadSafeObject, RunsInlineOnItsOwnThread)
{
    App();
    ThreadSafeQObject object;
    EventCounter counter;
    object.installEventFilter(&counter);
    bool ran = false;
    object.runInObjectThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.functionEvents, 0);
}

TEST(QmlThreadSafeObject, WorkerCallsRunLaterOnTheObjectsThreadInOrder)
{
    App();
    ThreadSafeQObject object;
    std::vector<int> order;
    std::vector<QThread *> threads;
    OnWorker([&] {
        for (int i = 0; i < 3; ++i)
            object.runInObjectThread([&, i] {
                order.push_back(i);
                threads.push_back(QThread::currentThread());
            });
        object.runInObjectThread(std::function<void()>()); // skipped, not a crash
    });
    EXPECT_TRUE(order.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (QThread *t : threads)
        EXPECT_EQ(t, object.thread());
}

TEST(QmlThreadSafeObject, FunctionsOfADeletedObjectAreDroppedUnrun)
{
    App();
    auto *object = new ThreadSafeQObject;
    auto captured = std::make_shared<int>(0);
    bool ran = false;
    OnWorker([&] { object->runInObjectThread([&ran, captured] { ran = true; }); });
    EXPECT_EQ(captured.use_count(), 2);
    delete object;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(QmlThreadSafeObject, HandlesOnlyItsOwnEventType)
{
    App();
    ThreadSafeQObject object;
    bool ran = false;
    FunctionEvent event([&] { ran = true; });
    EXPECT_EQ(int(event.type()), 1000);
    EXPECT_TRUE(QCoreApplication::sendEvent(&object, &event));
    EXPECT_TRUE(ran);
    // Any other event gets QObject's answer.
    QObject plain;
    for (QEvent::Type type : {QEvent::Type(QEvent::User + 1), QEvent::Timer, QEvent::None}) {
        QEvent other(type);
        QEvent same(type);
        EXPECT_EQ(QCoreApplication::sendEvent(&object, &other),
                  QCoreApplication::sendEvent(&plain, &same))
            << type;
    }
}

// ---- progress listeners ------------------------------------------------------------------------

TEST(QmlProgressListener, Defaults)
{
    App();
    ProgressListener listener;
    InternalProgressListener internal(nullptr, false, false);
    EXPECT_EQ(listener.GetNotifyProgressInterval(), 500);
    EXPECT_EQ(listener.GetProgressMultiple(), 100);
    EXPECT_EQ(internal.GetNotifyProgressInterval(), 200);
    EXPECT_EQ(internal.GetProgressMultiple(), 100);
    EXPECT_EQ(static_cast<tev::IProgressListener *>(&listener),
              static_cast<tev::IProgressListener *>(listener.qt_metacast("tev::IProgressListener")));
    EXPECT_EQ(static_cast<tev::IProgressListener *>(&internal),
              static_cast<tev::IProgressListener *>(internal.qt_metacast("tev::IProgressListener")));
}

TEST(QmlProgressListener, IntervalSignalsOnlyOnChange)
{
    App();
    ProgressListener listener;
    QSignalSpy spy(&listener, &ProgressListener::notifyProgressIntervalChanged);
    for (int ms : {500, 0, 0, -5, 250})
        listener.setNotifyProgressInterval(ms);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[2][0].toInt(), 250);
    EXPECT_EQ(listener.GetNotifyProgressInterval(), 250);
}

TEST(QmlProgressListener, CompletionOrderAndConversion)
{
    App();
    const struct { int code; int result; } cases[] = {
        {0, 0}, {-1, -1000}, {-3, -999}, {-9, -994}, {-40, -963}, {5, 5}, {-100, -1000},
    };
    for (const auto &c : cases) {
        ProgressListener listener;
        std::vector<std::string> events;
        QObject::connect(&listener, &ProgressListener::resultChanged, [&](Result r) {
            events.push_back("result:" + std::to_string(int(r)));
        });
        QObject::connect(&listener, &ProgressListener::isRunningChanged, [&] {
            events.push_back(listener.isRunning() ? "running" : "stopped");
        });
        QObject::connect(&listener, &ProgressListener::started, [&](bool p) {
            events.push_back(std::string("started:") + (listener.isRunning() ? "R" : "-") +
                             (p ? "1" : "0"));
        });
        QObject::connect(&listener, &ProgressListener::finished, [&](Result r, const QString &hint) {
            events.push_back("finished:" + std::to_string(int(r)) + ":" + hint.toStdString() +
                             (listener.isRunning() ? ":R" : ":-"));
        });
        listener.NotifyStart(true);
        listener.NotifyComplete(c.code, tev::String(u"why"));
        std::vector<std::string> expected = {"running", "started:R1"};
        if (c.result != 0)
            expected.push_back("result:" + std::to_string(c.result));
        expected.push_back("stopped");
        expected.push_back("finished:" + std::to_string(c.result) + ":why:-");
        EXPECT_EQ(events, expected) << c.code;
        EXPECT_EQ(int(listener.result()), c.result);
    }
}

TEST(QmlProgressListener, WorkerReportsArriveOnItsThreadAndDieWithIt)
{
    App();
    auto listener = std::make_unique<ProgressListener>();
    QSignalSpy status(listener.get(), &ProgressListener::statusChanged);
    QSignalSpy running(listener.get(), &ProgressListener::isRunningChanged);
    QSignalSpy finished(listener.get(), &ProgressListener::finished);
    OnWorker([&] {
        listener->NotifyStatusChanged(7);
        listener->NotifyComplete(0, tev::String());
    });
    EXPECT_EQ(status.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toInt(), 7);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(running.count(), 0); // completed while not running

    OnWorker([&] { listener->NotifyProgress(50); });
    QPointer<ProgressListener> watch(listener.get());
    listener.reset(); // the posted report goes with it
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.isNull());
}

TEST(QmlInternalProgressListener, DirectAndQueuedCompletion)
{
    App();
    for (bool queued : {false, true}) {
        std::vector<std::string> events;
        auto *listener = new InternalProgressListener(
            [&](int reason, const QString &hint) {
                events.push_back("callback:" + std::to_string(reason) + hint.toStdString());
            },
            nullptr, true, queued);
        QPointer<InternalProgressListener> watch(listener);
        QObject::connect(listener, &InternalProgressListener::statusChanged,
                [&] { events.push_back("status"); });
        QObject::connect(listener, &InternalProgressListener::finished, [&](int reason, const QString &) {
            events.push_back("finished:" + std::to_string(reason));
        });
        listener->NotifyStatusChanged(7);
        listener->NotifyComplete(-11, tev::String(u"!"));
        const std::vector<std::string> done = {"status", "callback:-11!", "finished:-11"};
        if (queued) {
            EXPECT_EQ(events, std::vector<std::string>{"status"});
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(events, done) << queued;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.isNull()) << queued;
    }
}

// ---- engine host: start-up, log sink, timer service --------------------------------------------

TEST(QmlTvManager, StartsTheEngineOnceAndRefusesASecond)
{
    tev::ISdk &sdk = Engine();
    EXPECT_EQ(tev::GetSdk(), &sdk);
    tev::SdkArguments again;
    EXPECT_EQ(tev::InitializeSdk(again), tev::KExist);
    EXPECT_EQ(tev::GetSdk(), &sdk);
    EXPECT_EQ(TvManager::instance(), TvManager::instance());
}

TEST(QmlTvManager, EngineLinesReachTheTevCategoryByLevel)
{
    Engine();
    QtMessageHandler previous = qInstallMessageHandler(Capture);
    const std::shared_ptr<TvManager> manager = TvManager::instance();
    manager->setLogLevel(0);
    g_messages.clear();
    const struct { int level; const char *type; } cases[] = {
        {0, "debug"}, {1, "debug"}, {2, "info"}, {3, "warning"}, {4, "critical"},
        {5, "critical"}, {9, "critical"},
    };
    for (const auto &c : cases) {
        g_messages.clear();
        const std::string line = "line " + std::to_string(c.level);
        manager->onLog(c.level, line.data(), uint32_t(line.size()));
        EXPECT_EQ(g_messages, std::vector<std::string>{std::string(c.type) + ":" + line});
    }

    // A line of the engine's own log reaches the category once, and not at all when silent.
    g_messages.clear();
    ZP_LOG(zp::Log::Warning, "<%s><%s> %s", "Qml", "test", "through the engine");
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].rfind("warning:", 0), 0u) << g_messages[0];
    EXPECT_NE(g_messages[0].find("through the engine"), std::string::npos);
    manager->setLogLevel(6);
    g_messages.clear();
    ZP_LOG(zp::Log::Fatal, "<%s><%s> %s", "Qml", "test", "silenced");
    EXPECT_TRUE(g_messages.empty());

    QLoggingCategory::setFilterRules(QStringLiteral("TEV.debug=false"));
    g_messages.clear();
    manager->onLog(1, "quiet", 5);
    EXPECT_TRUE(g_messages.empty());
    QLoggingCategory::setFilterRules(QString());
    manager->setLogLevel(2);
    qInstallMessageHandler(previous);
}

namespace {
struct CountingListener : tev::ITimerListener
{
    int ticks = 0;
    void OnTimer() override { ++ticks; }
};
} // namespace

TEST(QmlTvManager, TimerTicksTheListenerAndStartStopStayOnItsThread)
{
    Engine();
    const std::shared_ptr<TvManager> manager = TvManager::instance();
    CountingListener listener;
    manager->SetListener(&listener);
    manager->Stop();
    OnWorker([&] { EXPECT_EQ(manager->Start(7), 0); });
    EXPECT_FALSE(manager->isActive()); // queued to the timer's thread
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager->isActive());
    EXPECT_EQ(manager->interval(), 7);

    QTimerEvent tick(manager->timerId());
    QCoreApplication::sendEvent(manager.get(), &tick);
    EXPECT_EQ(listener.ticks, 1);
    manager->RemoveListener();
    QCoreApplication::sendEvent(manager.get(), &tick);
    EXPECT_EQ(listener.ticks, 1);

    OnWorker([&] { EXPECT_EQ(manager->Stop(), 0); });
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->isActive());
}

namespace {
std::atomic<QThread *> g_postedRanOn{nullptr};
void MarkPostedRun()
{
    g_postedRanOn = QThread::currentThread();
}
} // namespace

// The engine's main loop is the Qt timer's tick: work posted to the engine's main thread, from
// any thread, runs on the GUI thread once the event loop turns.
TEST(QmlTvManager, EngineTicksComeFromTheQtTimer)
{
    Engine();
    OnWorker([] {
        EXPECT_TRUE(tevImpl::PostToMainThread(TEV_HERE, 0, zp::procedure<void>(&MarkPostedRun)));
    });
    EXPECT_EQ(g_postedRanOn.load(), nullptr);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (g_postedRanOn.load())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a bound, not a pause
    loop.exec();
    EXPECT_EQ(g_postedRanOn.load(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(TvManager::instance()->isActive());
}

// The roots are read when the engine starts; a resources root without the engine's files ends
// the process, as the module's contract says.
TEST(QmlTvManagerDeathTest, AbortsWhenTheEngineCannotStart)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            qputenv("TARVUNE_RESOURCES_PATH", "/nonexistent/tarvune-resources");
            App();
            TvManager::instance();
        },
        "Can't create services manager");
}

TEST(QmlTvManager, ReleasesTheEngineWithTheApplicationObjectOnce)
{
    Engine();
    ASSERT_NE(tev::GetSdk(), nullptr);
    delete App().app;
    App().app = nullptr;
    EXPECT_EQ(tev::GetSdk(), nullptr);
    TvManager::releaseSdk(); // nothing left to release
    EXPECT_EQ(tev::GetSdk(), nullptr);
}

// ---- services settings -------------------------------------------------------------------------

TEST(QmlServicesSettings, ChangesReachTheEngineAndSignalOnce)
{
    tev::ISdkSettings *sdkSettings = Engine().GetSdkSettings();
    ASSERT_NE(sdkSettings, nullptr);
    auto owned = std::make_unique<ServicesSettings>(sdkSettings);
    ServicesSettings &settings = *owned;
    QSignalSpy units(&settings, &ServicesSettings::unitSystemChanged);
    QSignalSpy language(&settings, &ServicesSettings::mapLanguageChanged);
    QSignalSpy internet(&settings, &ServicesSettings::allowInternetConnectionChanged);

    settings.setUnitSystem(ServicesSettings::Metric);
    EXPECT_EQ(units.count(), 0);
    settings.setUnitSystem(ServicesSettings::ImperialUS);
    EXPECT_EQ(units.count(), 1);
    EXPECT_EQ(sdkSettings->GetUnitSystem(), 2);
    EXPECT_EQ(settings.unitSystem(), ServicesSettings::ImperialUS);

    settings.setMapLanguage(ServicesSettings::NativeLanguage);
    settings.setMapLanguage(ServicesSettings::NativeLanguage);
    EXPECT_EQ(language.count(), 1);
    EXPECT_EQ(sdkSettings->GetMapLanguageMode(), 1);

    EXPECT_FALSE(settings.allowInternetConnection());
    settings.setAllowInternetConnection(false); // equal: no listener registered
    EXPECT_EQ(internet.count(), 0);
    EXPECT_EQ(sdkSettings->GetOffboardListener().Address(), nullptr);
    settings.setAllowInternetConnection(true);
    EXPECT_EQ(internet.count(), 1);
    EXPECT_TRUE(sdkSettings->GetAllowInternetConnection());
    EXPECT_EQ(sdkSettings->GetOffboardListener().Address(),
              static_cast<tev::IOffboardListener *>(&settings));
    settings.setAllowInternetConnection(false);
    EXPECT_EQ(internet.count(), 2);

    // A path no voice has: refused, and reported as such.
    EXPECT_FALSE(settings.setVoiceByPath(QUrl(QStringLiteral("qrc:/voices/none.mp3"))));

    // Gone, it is no longer the engine's listener.
    owned.reset();
    EXPECT_EQ(sdkSettings->GetOffboardListener().Address(), nullptr);
}

TEST(QmlServicesSettings, EngineNotificationsBecomeSignals)
{
    App();
    ServicesSettings settings(nullptr);
    tev::IOffboardListener &engineSide = settings;
    QSignalSpy connected(&settings, &ServicesSettings::connectedChanged);
    QSignalSpy disabled(&settings, &ServicesSettings::worldwideRoadMapSupportDisabled);
    QSignalSpy status(&settings, &ServicesSettings::worldwideRoadMapSupportStatus);
    QSignalSpy cache(&settings, &ServicesSettings::onlineCacheSizeChange);
    QSignalSpy resources(&settings, &ServicesSettings::allowResourcesUpdateChanged);

    engineSide.NotifyConnectionStatus(true);
    engineSide.NotifyConnectionStatus(true);
    ASSERT_EQ(connected.count(), 1);
    EXPECT_TRUE(connected[0][0].toBool());
    EXPECT_TRUE(settings.connected());
    OnWorker([&] { engineSide.NotifyConnectionStatus(false); });
    EXPECT_EQ(connected.count(), 2);

    engineSide.NotifyWorldwideRoadMapSupportDisabled(tev::IOffboardListener::NeedMoreDiskSpace);
    ASSERT_EQ(disabled.count(), 1);
    EXPECT_EQ(disabled[0][0].value<ServicesSettings::Reason>(),
              ServicesSettings::Reason::NeedMoreDiskSpace);
    engineSide.NotifyWorldwideRoadMapSupportStatus(tev::IOffboardListener::UpToDate);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].value<ServicesSettings::MapSupportStatus>(),
              ServicesSettings::MapSupportStatus::UpToDate);
    engineSide.NotifyOnlineCacheSizeChange(321);
    ASSERT_EQ(cache.count(), 1);
    EXPECT_EQ(cache[0][0].toInt(), 321);

    EXPECT_TRUE(engineSide.IsResourcesUpdateAllowed());
    settings.setAllowResourcesUpdate(false);
    settings.setAllowResourcesUpdate(false);
    ASSERT_EQ(resources.count(), 1);
    EXPECT_FALSE(resources[0][0].toBool());
    EXPECT_FALSE(engineSide.IsResourcesUpdateAllowed());
}

// ---- coordinates and addresses over the SDK's values -------------------------------------------

TEST(QmlCoordinates, ConversionsWithTheSdkValue)
{
    Engine();
    Coordinates point;
    EXPECT_FALSE(point.isValid());
    point.setLatitude(45.5);
    const tev::Coordinates half = point.toSdkCoordinates();
    EXPECT_EQ(half->GetLatitude(), 45.5);
    EXPECT_EQ(half->GetLongitude(), 2147483647.0); // unset stays the SDK's invalid marker

    point.setLongitude(-3.25);
    point.setAltitude(12);
    point.setHorizontalAccuracy(4);
    Coordinates back(point.toSdkCoordinates());
    EXPECT_EQ(back.latitude(), 45.5);
    EXPECT_EQ(back.longitude(), -3.25);
    EXPECT_EQ(back.altitude(), 12);
    EXPECT_EQ(back.horizontalAccuracy(), 0);
    EXPECT_EQ(back.verticalAccuracy(), 0);

    EXPECT_FALSE(Coordinates() == Coordinates()); // unset points never compare equal
    back.setHorizontalAccuracy(4);
    back.setVerticalAccuracy(point.verticalAccuracy());
    EXPECT_FALSE(back == point); // NaN vertical accuracy
}

TEST(QmlCoordinates, ClearCloneAndMoves)
{
    App();
    QObject parent;
    Coordinates point(&parent);
    point.setLatitude(1);
    point.setLongitude(2);
    QSignalSpy valid(&point, &Coordinates::validChanged);
    QSignalSpy latitude(&point, &Coordinates::latitudeChanged);
    std::unique_ptr<Coordinates> copy(point.clone());
    EXPECT_EQ(copy->parent(), &parent);
    copy->setParent(nullptr);
    EXPECT_EQ(copy->latitude(), 1);
    point.clear();
    EXPECT_EQ(valid.count(), 1);
    EXPECT_EQ(latitude.count(), 0);
    EXPECT_TRUE(std::isnan(point.latitude()));

    std::unique_ptr<Coordinates> nowhere(point.atDistanceAndAzimuth(1000, 0));
    EXPECT_FALSE(nowhere->isValid());
    EXPECT_EQ(nowhere->parent(), nullptr);
    std::unique_ptr<Coordinates> north(copy->atDistanceAndAzimuth(111195, 0, 5));
    EXPECT_NEAR(north->latitude(), 2, 0.001);
    EXPECT_NEAR(north->longitude(), 2, 1e-9);
    EXPECT_TRUE(std::isnan(north->altitude())); // NaN altitude stays NaN
}

TEST(QmlAddressInfo, FieldsAndCopyOnWrite)
{
    Engine();
    AddressInfo address;
    const QMetaObject &meta = AddressInfo::staticMetaObject;
    ASSERT_EQ(meta.propertyCount(), 19);
    for (int i = 0; i < meta.propertyCount(); ++i)
        EXPECT_EQ(meta.property(i).readOnGadget(&address).toString(), QString()) << i;

    const QString names[] = {QStringLiteral("extension"), QStringLiteral("city"),
                             QStringLiteral("segmentName")};
    for (const QString &name : names) {
        const int index = meta.indexOfProperty(name.toUtf8().constData());
        ASSERT_GE(index, 0);
        meta.property(index).writeOnGadget(&address, name + QStringLiteral(" ü"));
    }
    EXPECT_EQ(address.extension(), QStringLiteral("extension ü"));
    EXPECT_EQ(address.city(), QStringLiteral("city ü"));
    EXPECT_EQ(address.segmentName(), QStringLiteral("segmentName ü"));
    EXPECT_EQ(address.GetImpl()->GetField(9).Compare(u"city ü"), 0);

    AddressInfo copy = address;
    EXPECT_EQ(copy.GetImpl(), address.GetImpl());
    copy.setCity(QStringLiteral("other"));
    EXPECT_NE(copy.GetImpl(), address.GetImpl());
    EXPECT_EQ(address.city(), QStringLiteral("city ü"));
    EXPECT_EQ(copy.city(), QStringLiteral("other"));
}

// ---- geographic areas --------------------------------------------------------------------------

TEST(QmlGeographicArea, CopiesShareUntilChangedAndPointsAreContained)
{
    Engine();
    GeographicRectangle rectangle;
    Coordinates topLeft, bottomRight, inside, outside;
    topLeft.setLatitude(50);
    topLeft.setLongitude(10);
    bottomRight.setLatitude(40);
    bottomRight.setLongitude(20);
    inside.setLatitude(45);
    inside.setLongitude(15);
    outside.setLatitude(60);
    outside.setLongitude(15);
    EXPECT_FALSE(rectangle.isValid());
    rectangle.setTopLeft(&topLeft);
    rectangle.setBottomRight(&bottomRight);
    EXPECT_TRUE(rectangle.GeographicArea::contains(&inside));
    EXPECT_FALSE(rectangle.GeographicArea::contains(&outside));
    EXPECT_FALSE(rectangle.GeographicArea::contains(nullptr));

    std::unique_ptr<GeographicRectangle> copy(rectangle.asRectangle());
    EXPECT_EQ(copy->sdkArea(), rectangle.sdkArea());
    EXPECT_TRUE(*copy == rectangle);
    copy->setBottomRight(&inside);
    EXPECT_NE(copy->sdkArea(), rectangle.sdkArea());
    EXPECT_FALSE(*copy == rectangle);

    // An engine area of any kind, as a landmark hands it out.
    GeographicGeneric generic(rectangle.sdkArea());
    EXPECT_EQ(generic.type(), GeographicArea::Type::Rectangle);
    EXPECT_TRUE(generic.isValid());
    EXPECT_TRUE(generic.GeographicArea::contains(&inside));
    EXPECT_STREQ(generic.metaObject()->className(), "Tarvune::GeographicArea");
    std::unique_ptr<GeographicRectangle> back(generic.asRectangle());
    EXPECT_TRUE(*back == rectangle);
    GeographicGeneric empty(GeographicCircle().sdkArea());
    EXPECT_FALSE(empty.isValid());
}

// ---- icons -------------------------------------------------------------------------------------

using qmltest::Near;
using qmltest::PlaceholderColour;

TEST(QmlIconProvider, SizesAndIds)
{
    Engine();
    IconProvider provider;
    const struct { const char *id; QSize requested; QSize expected; } cases[] = {
        {"54000", QSize(), QSize(64, 64)},
        {"54000", QSize(32, 48), QSize(32, 48)},
        {"54000", QSize(100, -1), QSize(64, 64)},
        {"54002", QSize(8, 8), QSize(8, 8)},
    };
    for (const auto &c : cases) {
        QSize size(-7, -7);
        const QImage image = provider.requestImage(QLatin1String(c.id), &size, c.requested);
        ASSERT_FALSE(image.isNull()) << c.id;
        EXPECT_EQ(image.size(), c.expected) << c.id;
        EXPECT_EQ(size, c.expected) << c.id;
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_TRUE(Near(centre, PlaceholderColour(QByteArray(c.id).toInt())))
            << c.id << " " << centre.name(QColor::HexArgb).toStdString();
    }
    for (const char *id : {"not a number", "123456", "-1"}) {
        QSize size(-7, -7);
        EXPECT_TRUE(provider.requestImage(QLatin1String(id), &size, QSize()).isNull()) << id;
        EXPECT_EQ(size, QSize(-7, -7)) << id;
    }
}

TEST(QmlIconDatabase, LooksUpByUrlAndIndex)
{
    Engine();
    IconDatabase database;
    EXPECT_EQ(iconUrl(5), QUrl(QStringLiteral("image://TV_ICON/5")));
    EXPECT_EQ(iconUrl(-1), QUrl());

    const Icon ball = database.get(QUrl(QStringLiteral("image://TV_ICON/54000")));
    ASSERT_TRUE(ball.isValid());
    EXPECT_EQ(ball.id(), 54000);
    EXPECT_EQ(ball.url(), QUrl(QStringLiteral("image://TV_ICON/54000")));
    EXPECT_TRUE(database.get(QUrl(QStringLiteral("image://tv_icon/54000"))) == ball);
    for (const char *url : {"file:///54000", "image://OTHER/54000", "image://TV_ICON/abc",
                            "image://TV_ICON/123456"})
        EXPECT_FALSE(database.get(QUrl(QLatin1String(url))).isValid()) << url;

    const int count = database.count();
    ASSERT_GT(count, 0);
    EXPECT_EQ(database.rowCount(), count);
    EXPECT_TRUE(database.get(0).isValid());
    EXPECT_FALSE(database.get(count).isValid());
    EXPECT_FALSE(database.get(-1).isValid());
    EXPECT_TRUE(database.data(database.index(0), IconDatabase::IconRole).value<Icon>().isValid());
    EXPECT_FALSE(database.data(database.index(0), Qt::DisplayRole).isValid());
    EXPECT_EQ(database.roleNames().value(IconDatabase::IconRole), QByteArray("icon"));

    // Image formats by the file's whole suffix, in any case.
    const struct { const char *name; int format; } formats[] = {
        {"b.PNG", 3}, {"b.jpg", 1}, {"b.JPEG", 1}, {"b.tga", 4}, {"b.bmp", 0},
        {"b.tar.png", -1}, {"b.gif", -1}, {"b", -1},
    };
    for (const auto &f : formats)
        EXPECT_EQ(IconDatabase::imageFormat(QLatin1String(f.name)), f.format) << f.name;
    EXPECT_EQ(database.addIcon(QUrl::fromLocalFile(QStringLiteral("/nonexistent/b.png"))), QUrl());
    EXPECT_EQ(database.addIcon(QUrl::fromLocalFile(QStringLiteral("/nonexistent/b.gif"))), QUrl());

    // Built-in icons cannot be removed; invalid ones neither.
    EXPECT_FALSE(database.removeIcon(ball));
    EXPECT_FALSE(database.removeIcon(Icon()));
    EXPECT_EQ(database.count(), count);
}

// Files are added by their whole suffix: the engine gets the bytes of the ones it can take.
TEST(QmlIconDatabase, AddsFilesByTheirWholeSuffix)
{
    Engine();
    IconDatabase database;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // A 1 x 1 uncompressed 24-bit TGA.
    QByteArray tga(18, '\0');
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 24;
    tga.append("\x10\x20\x30", 3);
    const struct { const char *name; bool added; } files[] = {
        {"b.PNG", true}, {"c.tga", true}, {"b.tar.png", false}, {"b.gif", false},
        {"empty.png", false},
    };
    const int before = database.count();
    for (const auto &f : files) {
        const QString path = dir.filePath(QLatin1String(f.name));
        if (QByteArray(f.name).endsWith("tga")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(tga);
        } else if (QByteArray(f.name) == "empty.png") {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(image.save(path, "PNG")) << f.name;
        }
        const QUrl url = database.addIcon(QUrl::fromLocalFile(path));
        EXPECT_EQ(!url.isEmpty(), f.added) << f.name;
        if (f.added) {
            EXPECT_TRUE(database.get(url).isValid()) << f.name;
            EXPECT_EQ(url.scheme(), QStringLiteral("image")) << f.name;
        }
    }
    EXPECT_EQ(database.count(), before + 2);
    for (const char *name : {"b.PNG", "c.tga"}) {
        const QUrl url = database.addIcon(QUrl::fromLocalFile(dir.filePath(QLatin1String(name))));
        EXPECT_TRUE(database.removeIcon(url)) << name;
    }
    EXPECT_EQ(database.count(), before);
}

TEST(QmlIcon, ImagesOfValidAndInvalidIcons)
{
    Engine();
    IconDatabase database;
    const QImage none = Icon().image(QSize(10, 10));
    ASSERT_EQ(none.size(), QSize(10, 10));
    EXPECT_EQ(none.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(Icon().url(), QUrl());

    const QImage ball = database.get(QUrl(QStringLiteral("image://TV_ICON/54001"))).image(QSize(12, 6));
    ASSERT_EQ(ball.size(), QSize(12, 6));
    EXPECT_TRUE(Near(ball.pixelColor(6, 3), PlaceholderColour(54001)));

    // A new bitmap is transparent before anything is drawn.
    BitmapImage blank(QSize(3, 3));
    EXPECT_EQ(blank.pixelColor(1, 1), QColor(Qt::transparent));
    EXPECT_EQ(blank.GetPixelFormat(), 6); // R, G, B, A bytes: the engine's exchanged 32-bit form
    EXPECT_EQ(blank.GetSize().m_width, 3);
}

// ---- category model ----------------------------------------------------------------------------

TEST(QmlCategoryModel, UnboundListOperations)
{
    Engine();
    CategoryModel model;
    EXPECT_FALSE(model.isBound());
    EXPECT_EQ(model.count(), 0);
    QSignalSpy length(&model, &CategoryModel::lengthChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.update();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(length.count(), 1);
    EXPECT_EQ(model.categoryById(1000), Category());

    const Category parking(1001, 0, QStringLiteral("Parking"));
    const Category food(1002, 0, QStringLiteral("Food"));
    EXPECT_TRUE(model.append(parking));
    EXPECT_TRUE(model.append(food));
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.property("length").toInt(), 2);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(length.count(), 3);
    EXPECT_EQ(model.get(1).name(), QStringLiteral("Food"));
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).value<Category>(), parking);
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole).isValid());
    EXPECT_FALSE(model.data(model.index(2), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.roleNames().value(Qt::DisplayRole), QByteArray("category"));
    EXPECT_EQ(model.get(2), Category());
    EXPECT_EQ(model.get(-1), Category());
    EXPECT_EQ(model.indexOf(Category(1002, 0)), 1);
    EXPECT_EQ(model.indexOf(Category(1002, 7)), -1); // another store's category

    EXPECT_FALSE(model.remove(Category(1018, 0)));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(model.remove(0));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.get(0), food);

    // Merging: a model holding a category twice goes in whole; again, nothing is taken.
    CategoryModel twice;
    twice.append(parking);
    twice.append(parking);
    CategoryModel target;
    QSignalSpy targetInserted(&target, &QAbstractItemModel::rowsInserted);
    target.merge(&twice);
    EXPECT_EQ(target.count(), 2);
    ASSERT_EQ(targetInserted.count(), 1);
    EXPECT_EQ(targetInserted[0][1].toInt(), 0);
    EXPECT_EQ(targetInserted[0][2].toInt(), 1);
    target.merge(&twice);
    EXPECT_EQ(target.count(), 2);
    EXPECT_EQ(targetInserted.count(), 1);
    target.merge(&twice, true);
    EXPECT_EQ(target.count(), 4);
    target.merge(nullptr);
    EXPECT_EQ(target.count(), 4);

    target.clear();
    EXPECT_EQ(target.count(), 0);
    EXPECT_FALSE(target.isBound());
}

TEST(QmlIconView, SignalsOnlyForAnotherIcon)
{
    Engine();
    IconDatabase database;
    IconView view;
    EXPECT_EQ(view.width(), 64);
    EXPECT_EQ(view.height(), 64);
    EXPECT_TRUE(view.flags() & QQuickItem::ItemHasContents);
    QSignalSpy changed(&view, &IconView::iconChanged);
    view.setIcon(Icon()); // the shown one already
    EXPECT_EQ(changed.count(), 0);
    const Icon ball = database.get(QUrl(QStringLiteral("image://TV_ICON/54000")));
    view.setIcon(ball);
    view.setIcon(database.get(QUrl(QStringLiteral("image://TV_ICON/54000")))); // same id
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<Icon>().id(), 54000);
    view.setIcon(database.get(QUrl(QStringLiteral("image://TV_ICON/54001"))));
    EXPECT_EQ(changed.count(), 2);
}

TEST(QmlCoordinates, StreamsItsFiveFieldsInOrder)
{
    App();
    Coordinates point;
    point.setLatitude(1.5);
    point.setLongitude(-2.5);
    point.setVerticalAccuracy(9);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << point;
    }
    QDataStream raw(bytes);
    double fields[5] = {};
    for (double &f : fields)
        raw >> f;
    EXPECT_EQ(fields[0], 1.5);
    EXPECT_EQ(fields[1], -2.5);
    EXPECT_TRUE(std::isnan(fields[2]));
    EXPECT_TRUE(std::isnan(fields[3]));
    EXPECT_EQ(fields[4], 9);

    Coordinates back;
    QDataStream in(bytes);
    in >> back;
    EXPECT_EQ(back.latitude(), 1.5);
    EXPECT_EQ(back.verticalAccuracy(), 9);
    EXPECT_TRUE(std::isnan(back.altitude()));
}
