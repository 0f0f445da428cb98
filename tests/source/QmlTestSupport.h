#pragma once

// Support shared by the QML layer's tests: the one application object of a test process, with
// a data root of the test's own, and what the icon tests make icons of and compare frames
// against.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qmltest {

// The data root is a folder of the test's own, made before the engine starts and removed after
// the application object (and with it the engine) is gone.
struct QtApp
{
    QTemporaryDir data;
    int argc = 1;
    char arg0[16] = {};
    char *argv[2] = {arg0, nullptr};
    QGuiApplication *app = nullptr;

    // name: the program's name as the application sees it (at most 15 bytes).
    explicit QtApp(const char *name)
    {
        std::strncpy(arg0, name, sizeof(arg0) - 1);
        qputenv("TARVUNE_DATA_PATH", data.path().toUtf8());
        app = new QGuiApplication(argc, argv);
    }
    ~QtApp() { delete app; }
    // The xcb platform must go while Qt's own statics still exist: before exit.
    void Quit()
    {
        delete app;
        app = nullptr;
    }
};

// The built-in placeholder of an icon id: a square of one colour (the resource generator's).
inline QColor PlaceholderColour(int id)
{
    return QColor::fromHsv(int((uint32_t(id) * 37u) % 360u), 160, 200);
}

// Colours equal but for rendering's rounding.
inline bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
}

// An 8 x 8 image of one colour, encoded in format ("PNG", "BMP", ...).
inline QByteArray Encoded(QColor colour, const char *format)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace qmltest
