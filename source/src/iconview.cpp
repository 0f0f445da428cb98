#include "iconview.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <cmath>

namespace Tarvune {

IconView::IconView(QQuickItem *parent) : QQuickItem(parent)
{
    setWidth(64);
    setHeight(64);
    setFlag(ItemHasContents);
}

void IconView::setIcon(const Icon &icon)
{
    if (icon == m_icon)
        return;
    m_renderedSize = QSizeF();
    m_icon = icon;
    emit iconChanged(m_icon);
    update();
}

QSGNode *IconView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGSimpleTextureNode *>(oldNode);
    const QSizeF itemSize(width(), height());
    const bool sameSize = m_renderedSize.isValid()
                          && qFuzzyCompare(itemSize.width(), m_renderedSize.width())
                          && qFuzzyCompare(itemSize.height(), m_renderedSize.height());
    if (!node || !sameSize) {
        delete node;
        node = new QSGSimpleTextureNode;
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QSize pixels(static_cast<int>(std::floor(std::round(itemSize.width()) * ratio + 0.5)),
                           static_cast<int>(std::floor(std::round(itemSize.height()) * ratio + 0.5)));
        QImage image = m_icon.image(pixels);
        if (image.isNull())
            image = transparentImage(QSize(1, 1));
        node->setTexture(window()->createTextureFromImage(image));
        node->setOwnsTexture(true);
        m_renderedSize = itemSize;
    }
    node->setRect(boundingRect());
    return node;
}

} // namespace Tarvune
