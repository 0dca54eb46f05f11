/*
 * Paints the pictures with QPainter at the moment they are asked for; nothing is cached. The
 * toolbar helpers set their own pens and brushes and use fixed coordinates on a 16 x 16 grid,
 * whereas DrawKnit takes its pen and brush from the caller and scales to the area given. Within a
 * picture, later shapes cover earlier ones, so the order of the drawing calls matters.
 */
#include "ui/icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <algorithm>

namespace polyknit::ui {

namespace {

// The helpers' coordinates assume this size; a larger value alone would leave the pictures in the
// top left corner.
constexpr int kIconSize = 16;

void DrawOpen(QPainter& p) {
    // A folder with its lid opened forward.
    p.setPen(QColor(120, 90, 10));
    p.setBrush(QColor(230, 190, 60));
    // An antialiased line one pixel wide centred on 1.5 covers exactly the pixel from 1 to 2. On a
    // whole coordinate it would spread faintly over two pixels, hence the halves here and in the
    // other outlines.
    p.drawPolygon(
        QPolygonF({{1.5, 3.5}, {5.5, 3.5}, {6.5, 4.5}, {12.5, 4.5}, {12.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(250, 220, 110));
    p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}, {0.5, 13.5}}));
}

void DrawSave(QPainter& p) {
    // A diskette: body, shutter and label.
    p.setPen(QColor(20, 30, 80));
    p.setBrush(QColor(60, 90, 170));
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {13.5, 1.5}, {14.5, 2.5}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(4.5, 1.5, 7, 4));
    p.fillRect(QRectF(9, 2, 2, 3), QColor(60, 90, 170));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 8.5, 9, 6));
    p.setPen(QColor(150, 150, 160));
    p.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
    p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
}

void DrawProperties(QPainter& p) {
    // A sheet with a folded corner and lines of text.
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{2.5, 0.5}, {10.5, 0.5}, {13.5, 3.5}, {13.5, 15.5}, {2.5, 15.5}}));
    p.drawPolyline(QPolygonF({{10.5, 0.5}, {10.5, 3.5}, {13.5, 3.5}}));
    p.setPen(QColor(40, 80, 160));
    // Gives four lines, at 6.5, 8.5, 10.5 and 12.5; the next, 14.5, ends the loop.
    for (double y = 6.5; y < 14; y += 2) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

void DrawCamera(QPainter& p) {
    // A camera body with its lens and viewfinder.
    p.setPen(QColor(30, 30, 30));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(0.5, 4.5, 15, 10), 1.5, 1.5);
    p.drawRect(QRectF(5.5, 2.5, 5, 2));
    p.setBrush(QColor(160, 200, 240));
    p.drawEllipse(QRectF(4.5, 6.5, 7, 7));
    p.setBrush(QColor(20, 40, 80));
    // Both circles are centred on (8, 10): 4.5 + 7 / 2 and 6.5 + 3 / 2 are both 8.
    p.drawEllipse(QRectF(6.5, 8.5, 3, 3));
}

void DrawDelete(QPainter& p) {
    // A red cross.
    QPen pen(QColor(200, 20, 20), 3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // The round caps of the 3 pixel pen reach 1.5 beyond the end points, so the cross spans 1.5 to
    // 14.5 and stays inside the picture.
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
}

// A patch of triangles between two rows of points, as the meshes of the program look.
void DrawKnit(QPainter& p, const QRectF& area, int columns, int rows) {
    const double dx = area.width() / columns;
    const double dy = area.height() / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Odd rows start half a column to the right, where the lower points of the row above
            // lie. With left 10 and dx 18, the first triangle points down at x = 19 and the next
            // row starts there. Such a row therefore ends half a column beyond the area's right
            // edge.
            const double shift = (r % 2) ? dx / 2 : 0;
            const QPointF a(area.left() + c * dx + shift, area.top() + r * dy);
            const QPointF b(a.x() + dx, a.y());
            const QPointF d(a.x() + dx / 2, a.y() + dy);
            p.drawPolygon(QPolygonF({a, b, d}));
        }
    }
}

}  // namespace

QIcon ToolbarIcon(const QString& key) {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("Open")) {
        DrawOpen(p);
    } else if (key == QLatin1String("Save")) {
        DrawSave(p);
    } else if (key == QLatin1String("Properties")) {
        DrawProperties(p);
    } else if (key == QLatin1String("Camera")) {
        DrawCamera(p);
    } else if (key == QLatin1String("Delete")) {
        DrawDelete(p);
    } else {
        return QIcon();
    }
    // Drawing has to be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

QIcon WindowIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The design is 64 units wide. At size 16, s is 0.25: the square runs from 0.5 to 15.5,
        // and the pen would be 0.75 wide but is held at 1.
        const double s = size / 64.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 70, 130));
        p.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 10 * s, 10 * s);
        p.setPen(QPen(QColor(255, 210, 90), std::max(1.0, 3 * s)));
        p.setBrush(Qt::NoBrush);
        DrawKnit(p, QRectF(10 * s, 14 * s, 36 * s, 36 * s), 2, 2);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QImage AboutBackground(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(70, 110, 180));
    sky.setColorAt(0.55, QColor(200, 220, 245));
    sky.setColorAt(1.0, QColor(245, 248, 252));
    // A new QImage holds undefined pixels; this fill covers them all.
    p.fillRect(image.rect(), sky);

    // A wireframe of knitted triangles under the title, above the texts.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.setBrush(Qt::NoBrush);
    const double w = size.width();
    const double h = size.height();
    DrawKnit(p, QRectF(w * 0.1, h * 0.2, w * 0.75, h * 0.36), 6, 4);

    QFont title(QStringLiteral("Liberation Sans"));
    // A height of 300 gives a 30 pixel title; below 120 it stays at 12.
    title.setPixelSize(std::max(12, size.height() / 10));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(0, h * 0.02, w, h * 0.14), Qt::AlignCenter, QStringLiteral("Polyknit"));
    p.end();
    return image;
}

}  // namespace polyknit::ui
