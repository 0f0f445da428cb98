// The services settings driven by the engine's online services controller: the module imported
// by QML starts the engine on a copy of the embedded resources whose "default.ini" names the
// loopback HTTPS server as the services-list endpoint and whose trust store holds the server's
// throwaway CA. Allowing the internet from QML makes the controller load the list and report the
// connection, which reaches QML as signals. Links Qt only; the server is started and stopped by
// this process.

#include "LoopbackServer.h"

#include "QmlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

namespace {

using qmltest::QtApp;

QtApp &App()
{
    static QtApp app("qmlonlinetest");
    return app;
}

// One plain-HTTP POST to the loopback server's control port; the reply's body.
std::string Post(const std::string &path, const std::string &body)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(zptest::Loopback().plain));
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        ::close(s);
        return "<no connection>";
    }
    const std::string request = "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(s, request.data(), request.size(), 0);
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof(buffer), 0)) > 0;)
        reply.append(buffer, size_t(n));
    ::close(s);
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? reply : reply.substr(at + 4);
}

// The services list: one service (6) at the loopback server, framed as a top-level group.
std::string ServicesList()
{
    const std::string url = zptest::Loopback().Prefix();
    std::string address = "\x0a" + std::string(1, char(url.size())) + url; // field 1: the URL
    std::string entry = "\x08\x06";                                        // field 1: service 6
    entry += "\x12" + std::string(1, char(address.size())) + address;       // field 2: a server
    return "\x03\x12" + std::string(1, char(entry.size())) + entry + "\x04";
}

bool CopyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

} // namespace

TEST(QmlOnline, AllowingTheInternetConnectsAndQmlHearsIt)
{
    ASSERT_TRUE(zptest::Loopback().ok) << "the loopback server did not start";
    const std::string listPath = "/qml-online";
    const QByteArray list = QByteArray::fromStdString(ServicesList());
    const std::string script = "{\"path\": \"" + listPath + "/services_list\", \"replies\": "
                               "[{\"status\": 200, \"headers\": [], \"body\": \"" +
                               list.toBase64().toStdString() + "\"}]}";
    ASSERT_EQ(Post("/script/set", script), "ok");

    // The resources: the embedded set, the server's CA as the trust store, the list endpoints.
    QTemporaryDir resources;
    App();
    QPluginLoader loader(QStringLiteral(TARVUNE_PLUGIN_FILE));
    ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
    ASSERT_TRUE(CopyTree(QStringLiteral(":/__TARVUNE_DATA__"), resources.path()));
    const QString bundle = resources.path() + QStringLiteral("/Data/Res/cacerts/bundle.pem");
    QFile::remove(bundle);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(zptest::Loopback().ca), bundle));
    QFile ini(resources.path() + QStringLiteral("/default.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    const QByteArray endpoint = QByteArray::fromStdString(zptest::Loopback().Prefix() + listPath);
    ini.write("[ONLINE]\nSERVICESLISTPRODUCTION=" + endpoint + "\nSERVICESLISTALTERNATE=" +
              endpoint + "\nSERVICESLISTEVALUATION=" + endpoint + "\n");
    ini.close();
    qputenv("TARVUNE_RESOURCES_PATH", resources.path().toUtf8());

    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml 2.15
            import Tarvune 2.0
            QtObject {
                property var settings: ServicesManager.settings
                property var log: []
                property var c: Connections {
                    target: ServicesManager.settings
                    function onAllowInternetConnectionChanged() { log.push("allow:" + settings.allowInternetConnection) }
                    function onConnectedChanged(connected) { log.push("connected:" + connected) }
                }
                function allow(on) { settings.allowInternetConnection = on }
            }
        )", QUrl(QStringLiteral("memory:/Online.qml")));
        while (component.isLoading())
            QCoreApplication::processEvents();
        QScopedPointer<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        QObject *settings = object->property("settings").value<QObject *>();
        ASSERT_NE(settings, nullptr);
        EXPECT_FALSE(settings->property("connected").toBool());

        QEventLoop loop;
        QObject::connect(settings, SIGNAL(connectedChanged(bool)), &loop, SLOT(quit()));
        QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a bound, not a pause
        QMetaObject::invokeMethod(object.data(), "allow", Q_ARG(QVariant, true));
        if (!settings->property("connected").toBool())
            loop.exec();
        EXPECT_TRUE(settings->property("connected").toBool());
        EXPECT_EQ(object->property("log").toStringList(),
                  (QStringList{QStringLiteral("allow:true"), QStringLiteral("connected:true")}));
    }
    // The engine goes with the application, before the resources folder does.
    delete App().app;
    App().app = nullptr;
}
