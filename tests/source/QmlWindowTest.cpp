// The module's pictures on screen: an icon shown by an Image on its "image://TV_ICON/<id>" URL
// and by an IconView, and icons the application handed over as bytes and files, rendered by the
// software scene graph in a window on the display the tests run under (Xvfb) and grabbed. Links
// Qt only; the plugin is loaded by import.

#include "QmlTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QScopedPointer>
#include <QTemporaryDir>

#include <cmath>

namespace {

using qmltest::QtApp;

QtApp &App()
{
    static QtApp app("qmlwindowtest");
    return app;
}

void AddImportPath(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral(TARVUNE_QML_IMPORT_PATH));
}

} // namespace

using qmltest::Near;
using qmltest::PlaceholderColour;

namespace {
// Shows item in view at 100 x 50 and grabs the first frame drawn.
QImage FirstFrame(QQuickView &view, QQuickItem *item)
{
    item->setParentItem(view.contentItem());
    view.resize(100, 50);
    view.show();
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    loop.exec();
    return view.grabWindow();
}
} // namespace

// An icon shown two ways, an Image on its "image://TV_ICON/<id>" URL and an IconView, rendered
// by the software scene graph and grabbed.
TEST(QmlWindow, IconsReachTheScreen)
{
    App();
    struct QuitAtEnd
    {
        ~QuitAtEnd() { App().Quit(); }
    } quitAtEnd;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QQuickView view;
    AddImportPath(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick 2.15
        import Tarvune 2.0
        Rectangle {
            width: 100; height: 50; color: "white"
            property var icon: ServicesManager.createIconFromId(Icon.BlueBall)
            property var database: [ServicesManager.iconDatabase.count() > 0,
                                    ServicesManager.iconDatabase.get("image://TV_ICON/54002").valid,
                                    ServicesManager.createIconFromId(123456).valid]
            Image { x: 0; width: 50; height: 50; source: parent.icon.url; asynchronous: false }
            IconView { x: 50; width: 50; height: 50; iconSource: ServicesManager.createIconFromId(54002) }
        }
    )", QUrl(QStringLiteral("memory:/Icons.qml")));
    while (component.isLoading())
        QCoreApplication::processEvents();
    QScopedPointer<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("database").toList(), (QVariantList{true, true, false}));
    EXPECT_EQ(root->property("icon").value<QVariant>().toString(), QString());
    auto *item = qobject_cast<QQuickItem *>(root.data());
    ASSERT_NE(item, nullptr);
    const QImage frame = FirstFrame(view, item);
    ASSERT_FALSE(frame.isNull());
    const qreal ratio = frame.width() / 100.0;
    EXPECT_TRUE(Near(frame.pixelColor(int(25 * ratio), int(25 * ratio)), PlaceholderColour(54000)))
        << frame.pixelColor(int(25 * ratio), int(25 * ratio)).name().toStdString();
    EXPECT_TRUE(Near(frame.pixelColor(int(75 * ratio), int(25 * ratio)), PlaceholderColour(54002)))
        << frame.pixelColor(int(75 * ratio), int(25 * ratio)).name().toStdString();
}

using qmltest::Encoded;

// Icons the application hands over as bytes and as a file, on screen: an IconView of an icon
// made from PNG bytes, and an Image on the URL the icon database gave a BMP file it added.
TEST(QmlWindow, IconsFromDataReachTheScreen)
{
    App();
    struct QuitAtEnd
    {
        ~QuitAtEnd() { App().Quit(); }
    } quitAtEnd;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile bmp(dir.filePath(QStringLiteral("green.BMP")));
    ASSERT_TRUE(bmp.open(QIODevice::WriteOnly));
    bmp.write(Encoded(QColor(0, 255, 0), "BMP"));
    bmp.close();

    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QQuickView view;
    AddImportPath(*view.engine());
    view.engine()->rootContext()->setContextProperty(QStringLiteral("pngBytes"),
                                                     Encoded(QColor(255, 0, 0), "PNG"));
    view.engine()->rootContext()->setContextProperty(QStringLiteral("bmpFile"),
                                                     QUrl::fromLocalFile(bmp.fileName()));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick 2.15
        import Tarvune 2.0
        Rectangle {
            width: 100; height: 50; color: "white"
            property var fromData: ServicesManager.createIconFromData(pngBytes, "png")
            property url added: ServicesManager.iconDatabase.addIcon(bmpFile)
            Image { x: 0; width: 50; height: 50; source: parent.added; asynchronous: false }
            IconView { x: 50; width: 50; height: 50; iconSource: parent.fromData }
        }
    )", QUrl(QStringLiteral("memory:/IconsFromData.qml")));
    while (component.isLoading())
        QCoreApplication::processEvents();
    QScopedPointer<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_TRUE(root->property("added").toUrl().toString().startsWith(
        QLatin1String("image://tv_icon/")))
        << root->property("added").toUrl().toString().toStdString();
    auto *item = qobject_cast<QQuickItem *>(root.data());
    ASSERT_NE(item, nullptr);
    const QImage frame = FirstFrame(view, item);
    ASSERT_FALSE(frame.isNull());
    const qreal ratio = frame.width() / 100.0;
    const QColor left = frame.pixelColor(int(25 * ratio), int(25 * ratio));
    const QColor right = frame.pixelColor(int(75 * ratio), int(25 * ratio));
    EXPECT_TRUE(Near(left, QColor(0, 255, 0))) << left.name().toStdString();
    EXPECT_TRUE(Near(right, QColor(255, 0, 0))) << right.name().toStdString();
}
