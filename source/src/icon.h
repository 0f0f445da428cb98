#pragma once

#include "tev/IBitmap.h"
#include "tev/Image.h"

#include <QImage>
#include <QMetaType>
#include <QSize>
#include <QUrl>

namespace Tarvune {

// The image provider's id: icon URLs are "image://TV_ICON/<id>".
extern const char kIconProviderId[];

// "image://TV_ICON/<id>"; empty for the id -1 (no icon).
QUrl iconUrl(int id);

// A QImage the engine draws into through its bitmap interface: RGBA8888 (bytes R, G, B, A in
// memory order, not premultiplied), rows 32-bit aligned. Starts transparent, so a failed drawing
// never shows uninitialised pixels. The thread that draws.
class BitmapImage : public QImage, public tev::IBitmap
{
public:
    explicit BitmapImage(const QSize &size);
    // Renders the icon into the image, under the manager lock; the code is not looked at.
    BitmapImage(const QSize &size, const tev::Image &icon);

    // Last engine drawing's code (0 without one).
    int renderCode() const { return m_renderCode; }

    // The engine's 32-bit code 3 is blue, green, red, alpha in memory; our R, G, B, A bytes are
    // its exchanged form, 6 (with 3 every icon would show with red and blue swapped).
    int32_t GetPixelFormat() const override { return 6; }
    void *GetPixels() override { return bits(); }
    tev::TBitmapSize GetSize() const override { return {width(), height()}; }
    int32_t GetRowAlignment() const override { return 4; }

private:
    int m_renderCode = 0;
};

// An engine icon as a QML value: its provider URL, its validity and its image at a size.
class Icon : public tev::Image
{
    Q_GADGET
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(bool valid READ isValid CONSTANT)

public:
    enum class GenericId {
        BlueBall = 54000,
        GreenBall = 54001,
        RedBall = 54002,
        Search_Results_Pin = 54003,
        YellowBall = 54004,
        Menu_MoreDotsCircle = 54005,
        Waypoint_Finish = 54006,
        Waypoint_Intermediary = 54007,
        Waypoint_Start = 54008,
    };
    Q_ENUM(GenericId)

    Icon() = default;
    Icon(const tev::Image &image) : tev::Image(image) {}

    int id() const;
    bool isValid() const;
    QUrl url() const;
    bool operator==(const Icon &other) const;
    bool operator!=(const Icon &other) const { return !(*this == other); }

    // The icon drawn at that size (as drawn, even when drawing failed); a transparent image of
    // that size for an invalid icon. GUI or render thread.
    Q_INVOKABLE QImage image(const QSize &size) const;
};

// A new RGBA8888 image of that size, all transparent.
QImage transparentImage(const QSize &size);

} // namespace Tarvune

Q_DECLARE_METATYPE(Tarvune::Icon)
