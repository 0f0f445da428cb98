// FirstFrame: from loading a page to its first frame on screen, the page importing the module
// (engine already started, as in an application after its first page) against the same page
// made of plain QtQuick items. Both pages are compiled anew in every iteration (the component
// cache is cleared outside the timing). Needs a display: run under xvfb-run.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

namespace {

// The same layout twice: a title, six label/value rows, a status line.
const char kTarvunePage[] = R"(
import QtQuick 2.15
import Tarvune 2.0
Rectangle {
    width: 560; height: 400; color: "#1f2d3a"
    Coordinates { id: a; latitude: 52.52; longitude: 13.405 }
    Coordinates { id: b; latitude: 48.8566; longitude: 2.3522 }
    Column {
        anchors.centerIn: parent; spacing: 8
        Text { text: "Tarvune 2.0"; color: "#f2f5f7"; font.pixelSize: 28 }
        Text { text: ServicesManager.sdkVersion; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: ServicesManager.settings.unitSystem; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: ServicesManager.settings.allowInternetConnection; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: ServicesManager.settings.mapLanguage; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: ServicesManager.logLevel; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: (a.distance(b) / 1000).toFixed(1); color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: "ready"; color: "#8fd694"; font.pixelSize: 18 }
    }
}
)";

const char kQtQuickPage[] = R"(
import QtQuick 2.15
Rectangle {
    width: 560; height: 400; color: "#1f2d3a"
    QtObject { id: a; property real latitude: 52.52; property real longitude: 13.405 }
    QtObject { id: b; property real latitude: 48.8566; property real longitude: 2.3522 }
    Column {
        anchors.centerIn: parent; spacing: 8
        Text { text: "Tarvune 2.0"; color: "#f2f5f7"; font.pixelSize: 28 }
        Text { text: "7.1.23.43"; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: "0"; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: "false"; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: "0"; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: "2"; color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: (Math.abs(a.latitude - b.latitude) * 111.2).toFixed(1); color: "#9fc3de"; font.pixelSize: 18 }
        Text { text: "ready"; color: "#8fd694"; font.pixelSize: 18 }
    }
}
)";

// One window and one QML engine for the whole run, as an application has.
struct Stage
{
    QQmlEngine engine;
    QQuickWindow window;

    Stage()
    {
        engine.addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));
        window.resize(560, 400);
        window.show();
    }
};

Stage *g_stage = nullptr;

// Loads the page into the window and waits for the frame that shows it; false on a QML error.
bool LoadToFirstFrame(const QByteArray &page, std::unique_ptr<QQuickItem> &root)
{
    QQmlComponent component(&g_stage->engine);
    component.setData(page, QUrl(QStringLiteral("memory:/Page.qml")));
    while (component.isLoading())
        QCoreApplication::processEvents();
    root.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        qWarning("%s", qPrintable(component.errorString()));
        return false;
    }
    QEventLoop loop;
    QObject::connect(&g_stage->window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    root->setParentItem(g_stage->window.contentItem());
    loop.exec();
    return true;
}

void FirstFrame(benchmark::State &state, const char *page)
{
    const QByteArray text(page);
    std::unique_ptr<QQuickItem> root;
    // The first load outside the timing: the module is imported and the engine started.
    if (!LoadToFirstFrame(text, root)) {
        state.SkipWithError("the page does not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        root.reset();
        g_stage->engine.clearComponentCache();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!LoadToFirstFrame(text, root)) {
            state.SkipWithError("the page does not load");
            return;
        }
    }
    root.reset();
}

void FirstFrameOurs(benchmark::State &state) { FirstFrame(state, kTarvunePage); }
void FirstFrameQtQuick(benchmark::State &state) { FirstFrame(state, kQtQuickPage); }

} // namespace

BENCHMARK(FirstFrameOurs)->Name("FirstFrame:ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrameQtQuick)
    ->Name("FirstFrame:QtQuick")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The engine's data root: a folder of this run, not the user's cache.
    QTemporaryDir data;
    qputenv("TARVUNE_DATA_PATH", data.path().toUtf8());
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Stage stage;
    g_stage = &stage;
    benchmark::RunSpecifiedBenchmarks();
    g_stage = nullptr;
    benchmark::Shutdown();
    return 0;
}
