#include "ui/preview_surface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <cmath>

namespace polyknit::ui {

namespace {

constexpr int kBorder = 2;  // a sunken border around the picture

int ButtonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton) code |= 1;
    if (buttons & Qt::RightButton) code |= 2;
    if (buttons & Qt::MiddleButton) code |= 4;
    return code;
}

// Clips the segment (x1,y1)-(x2,y2) to [lo, hiX] x [lo, hiY] (Cohen-Sutherland). False when
// nothing of it lies inside or an end point is not finite. A clipped end is put exactly on
// the edge it crosses, so even end points far off the picture give a line that ends on it.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double lo, double hiX,
                 double hiY) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return false;
    }
    enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
    const auto code = [&](double x, double y) {
        return (x < lo ? kLeft : x > hiX ? kRight : 0u) | (y < lo ? kTop : y > hiY ? kBottom : 0u);
    };
    unsigned c1 = code(x1, y1);
    unsigned c2 = code(x2, y2);
    // Each pass puts one end on an edge; four passes per end at most.
    for (int pass = 0; pass < 8; ++pass) {
        if ((c1 | c2) == 0) return true;
        if (c1 & c2) return false;
        const bool first = c1 != 0;
        double& x = first ? x1 : x2;
        double& y = first ? y1 : y2;
        const double ox = first ? x2 : x1;
        const double oy = first ? y2 : y1;
        const unsigned c = first ? c1 : c2;
        if (c & (kLeft | kRight)) {
            const double edge = (c & kLeft) ? lo : hiX;
            y = y + (oy - y) * ((edge - x) / (ox - x));
            x = edge;
        } else {
            const double edge = (c & kTop) ? lo : hiY;
            x = x + (ox - x) * ((edge - y) / (oy - y));
            y = edge;
        }
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        (first ? c1 : c2) = code(x, y);
    }
    return (c1 | c2) == 0;
}

// A one-pixel line from pixel (x0, y0) to pixel (x1, y1), both ends included, without
// antialiasing (Bresenham). The lines of a preview are mostly a few pixels long, where the
// painter's set-up per line costs many times the pixels themselves.
void PlotLine(QRgb* bits, qsizetype stride, int x0, int y0, int x1, int y1, QRgb rgb) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 > y0 ? y0 - y1 : y1 - y0;  // minus the vertical distance
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        bits[y0 * stride + x0] = rgb;
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += stepY;
        }
    }
}

}  // namespace

PreviewSurface::PreviewSurface(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect PreviewSurface::PictureRect() const {
    return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
}

// The picture follows the widget's size; a hidden widget gets no resize event until shown,
// so drawing checks it too.
void PreviewSurface::FitImage() {
    const QSize size = PictureRect().size().expandedTo(QSize(1, 1));
    if (image_.size() != size) {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(kBackground);
    }
}

void PreviewSurface::resizeEvent(QResizeEvent* event) {
    FitImage();
    QWidget::resizeEvent(event);
}

void PreviewSurface::SetScale(float left, float top, float width, float height) {
    left_ = left;
    top_ = top;
    width_ = (width != 0 && std::isfinite(width)) ? width : 1;
    height_ = (height != 0 && std::isfinite(height)) ? height : 1;
}

QPointF PreviewSurface::ToUser(QPointF widgetPoint) const {
    const QRect r = PictureRect();
    return QPointF(left_ + (widgetPoint.x() - r.left()) * width_ / r.width(),
                   top_ + (widgetPoint.y() - r.top()) * height_ / r.height());
}

QPointF PreviewSurface::ToWidget(QPointF userPoint) const {
    const QRect r = PictureRect();
    return QPointF(r.left() + (userPoint.x() - left_) * r.width() / width_,
                   r.top() + (userPoint.y() - top_) * r.height() / height_);
}

void PreviewSurface::Clear() {
    FitImage();
    image_.fill(kBackground);
}

void PreviewSurface::Draw(const Segment* segments, std::size_t count, LineColour colour) {
    FitImage();
    if (count == 0) return;
    const QRgb rgb = colour == LineColour::Grey ? qRgb(128, 128, 128) : qRgb(0, 0, 0);
    const double sx = image_.width() / width_;
    const double sy = image_.height() / height_;
    // Pixel (i, j) covers [i, i + 1) x [j, j + 1); clipping to just inside the far edges keeps
    // every plotted pixel on the picture.
    const double hiX = image_.width() - 1e-3;
    const double hiY = image_.height() - 1e-3;
    QRgb* bits = reinterpret_cast<QRgb*>(image_.bits());
    const qsizetype stride = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        double x1 = (s.x1 - left_) * sx, y1 = (s.y1 - top_) * sy;
        double x2 = (s.x2 - left_) * sx, y2 = (s.y2 - top_) * sy;
        if (!ClipSegment(x1, y1, x2, y2, 0, hiX, hiY)) continue;
        PlotLine(bits, stride, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                 static_cast<int>(y2), rgb);
    }
}

void PreviewSurface::Show() { update(); }

void PreviewSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = kBorder;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    p.fillRect(rect(), palette().window());
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    p.drawImage(PictureRect().topLeft(), image_);
}

void PreviewSurface::mousePressEvent(QMouseEvent* event) {
    const QPointF user = ToUser(event->position());
    emit Pressed(ButtonCode(event->buttons() | event->button()), static_cast<float>(user.x()),
                 static_cast<float>(user.y()));
}

void PreviewSurface::mouseMoveEvent(QMouseEvent* event) {
    const QPointF user = ToUser(event->position());
    emit Moved(static_cast<float>(user.x()), static_cast<float>(user.y()));
    if (QToolTip::isVisible())
        QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
}

}  // namespace polyknit::ui
