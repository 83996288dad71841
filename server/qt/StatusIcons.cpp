#include "server/qt/StatusIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QtMath>

namespace TavroServer {

namespace {

constexpr int kSide = 32;

QPixmap Blank() {
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

// A red octagon with a white square: the road sign every operator knows.
QIcon StopIcon() {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    const QPointF centre(kSide / 2.0, kSide / 2.0);
    const double radius = kSide / 2.0 - 1.5;
    for (int i = 0; i < 8; ++i) {
        const double angle = qDegreesToRadians(22.5 + 45.0 * i);
        octagon << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    painter.setPen(QPen(QColor(120, 0, 0), 1.5));
    painter.setBrush(QColor(210, 20, 20));
    painter.drawPolygon(octagon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(centre.x() - 6, centre.y() - 6, 12, 12));
    return QIcon(pixmap);
}

// A green arrow turning back on itself.
QIcon ReplayIcon() {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green(30, 140, 40);
    painter.setPen(QPen(green, 4, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(5, 5, kSide - 10, kSide - 10);
    // Qt angles run counter-clockwise from three o'clock, in 16ths of a degree.
    painter.drawArc(circle, 120 * 16, 280 * 16);
    const double end = qDegreesToRadians(120.0);
    const QPointF tip(circle.center().x() + circle.width() / 2 * std::cos(end),
                      circle.center().y() - circle.height() / 2 * std::sin(end));
    QPolygonF head;
    head << tip + QPointF(-7, -2) << tip + QPointF(4, -7) << tip + QPointF(3, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawPolygon(head);
    return QIcon(pixmap);
}

}  // namespace TavroServer
