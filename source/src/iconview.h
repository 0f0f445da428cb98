#pragma once

#include "icon.h"

#include <QQuickItem>

namespace Tarvune {

// Draws an Icon at the item's size in device pixels. Draws through the engine only when the
// size or the icon changes; otherwise the texture is reused. Properties on the GUI thread; the
// paint node on Qt's render thread (GUI thread blocked).
class IconView : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(Tarvune::Icon iconSource READ icon WRITE setIcon NOTIFY iconChanged)

public:
    explicit IconView(QQuickItem *parent = nullptr);

    Icon icon() const { return m_icon; }

signals:
    void iconChanged(Tarvune::Icon icon);

public slots:
    void setIcon(const Tarvune::Icon &icon);

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

private:
    QSizeF m_renderedSize; // item size of the current texture; invalid: draw again
    Icon m_icon;
};

} // namespace Tarvune
