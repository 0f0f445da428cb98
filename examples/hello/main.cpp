// The example host: a window on the module that starts the engine through ServicesManager on
// the embedded default resources and shows what the running engine reports.
//   hello                      shows the window until it is closed
//   hello --screenshot PATH    saves the first frame as PNG, prints PATH and exits
// The status line "Engine ready in N ms" goes to standard output as well.
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// The engine announces its UI language in its start-up log ("TEV" category); the example
// picks it up there and lets every message through to Qt's usual output.
QtMessageHandler g_previousHandler = nullptr;
QString g_uiLanguage;

void watchEngineLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "TEV") == 0 && g_uiLanguage.isEmpty()) {
        static const QRegularExpression uiLanguage(QStringLiteral("> UI language: (\\S+)"));
        const QRegularExpressionMatch match = uiLanguage.match(text);
        if (match.hasMatch())
            g_uiLanguage = match.captured(1);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save the first frame to <path> and exit."),
                                  QStringLiteral("path"));
    parser.addOption(screenshot);
    parser.process(app);

    g_previousHandler = qInstallMessageHandler(watchEngineLog);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.rootContext()->setContextProperty(QStringLiteral("uiLanguage"), QString());
    view.rootContext()->setContextProperty(QStringLiteral("status"), QString());

    // Loading the page imports the module, whose start-up starts the engine.
    QElapsedTimer startUp;
    startUp.start();
    view.setSource(QUrl(QStringLiteral("qrc:/hello.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            QTextStream(stderr) << error.toString() << '\n';
        return 1;
    }
    const QString status = QStringLiteral("Engine ready in %1 ms").arg(startUp.elapsed());
    view.rootContext()->setContextProperty(QStringLiteral("uiLanguage"), g_uiLanguage);
    view.rootContext()->setContextProperty(QStringLiteral("status"), status);
    QTextStream(stdout) << status << '\n';

    if (parser.isSet(screenshot)) {
        const QString path = parser.value(screenshot);
        // Grab once the first frame is on screen; queued so the swap has finished.
        QObject::connect(
            &view, &QQuickWindow::frameSwapped, &app,
            [&view, &app, path] {
                static bool done = false;
                if (done)
                    return;
                done = true;
                const QImage image = view.grabWindow();
                if (image.isNull() || !image.save(path, "PNG")) {
                    QTextStream(stderr) << "could not save " << path << '\n';
                    app.exit(1);
                    return;
                }
                QTextStream(stdout) << path << '\n';
                app.exit(0);
            },
            Qt::QueuedConnection);
    }

    view.show();
    return app.exec();
}
