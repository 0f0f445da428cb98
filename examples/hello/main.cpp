// A minimal host: a window that imports the module and shows a few of its values.
//   hello                      shows the window until it is closed
//   hello --screenshot PATH    saves the first frame as PNG, prints PATH and exits
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QTextStream>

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

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/hello.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            QTextStream(stderr) << error.toString() << '\n';
        return 1;
    }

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
