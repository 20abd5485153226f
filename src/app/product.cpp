/*
 * Paints the program icon at six pixel sizes and collects the pixmaps in one QIcon. Coordinates
 * and pen widths are fractions of the size, so the drawings keep their proportions. QPixmap needs
 * a running QGuiApplication, so call programIcon() after that exists.
 */
#include "app/product.h"

#include <QPainter>
#include <QPixmap>

namespace quarrow::app {

namespace {
QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A sheet of paper with a magnifying glass over it: find in many documents.
    p.setPen(QPen(QColor(0x30, 0x50, 0x80), s / 32.0));
    p.setBrush(QColor(0xF4, 0xF7, 0xFC));
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.06, s * 0.56, s * 0.74), s * 0.05, s * 0.05);
    p.setPen(QPen(QColor(0x90, 0xA0, 0xB8), s / 24.0));
    for (int i = 0; i < 4; ++i) {
        // At size 64, the first line lies at y = 14.08 and the last at 37.12.
        const qreal y = s * (0.22 + 0.12 * i);
        p.drawLine(QPointF(s * 0.2, y), QPointF(s * 0.58, y));
    }
    p.setPen(QPen(QColor(0x1E, 0x6F, 0xD0), s / 10.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QPointF(s * 0.6, s * 0.6), s * 0.2, s * 0.2);
    p.drawLine(QPointF(s * 0.75, s * 0.75), QPointF(s * 0.92, s * 0.92));
    return pixmap;
}
} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace quarrow::app
