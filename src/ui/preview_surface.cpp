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

// Clips the segment (x1,y1)-(x2,y2) to [lo, hi] on both axes (Liang-Barsky). False when
// nothing of it lies inside. Keeps the painter away from far-off or non-finite end points.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double lo, double hiX,
                 double hiY) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return false;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - lo, hiX - x1, y1 - lo, hiY - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    if (t1 < 1) {
        x2 = x1 + t1 * dx;
        y2 = y1 + t1 * dy;
    }
    if (t0 > 0) {
        x1 += t0 * dx;
        y1 += t0 * dy;
    }
    return true;
}

}  // namespace

PreviewSurface::PreviewSurface(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect PreviewSurface::PictureRect() const {
    return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
}

void PreviewSurface::resizeEvent(QResizeEvent* event) {
    const QSize size = PictureRect().size().expandedTo(QSize(1, 1));
    if (image_.size() != size) {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(kBackground);
    }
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

void PreviewSurface::Clear() { image_.fill(kBackground); }

void PreviewSurface::Draw(const Segment* segments, std::size_t count, LineColour colour) {
    if (count == 0 || image_.isNull()) return;
    const double sx = image_.width() / width_;
    const double sy = image_.height() / height_;
    // One pixel of margin, so lines on the edges are drawn; the painter clips the rest.
    const double lo = -1;
    const double hiX = image_.width() + 1;
    const double hiY = image_.height() + 1;
    lines_.clear();
    lines_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        double x1 = (s.x1 - left_) * sx, y1 = (s.y1 - top_) * sy;
        double x2 = (s.x2 - left_) * sx, y2 = (s.y2 - top_) * sy;
        if (ClipSegment(x1, y1, x2, y2, lo, hiX, hiY)) lines_.emplace_back(x1, y1, x2, y2);
    }
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colour == LineColour::Grey ? QColor(128, 128, 128) : QColor(0, 0, 0), 0));
    p.drawLines(lines_.data(), static_cast<int>(lines_.size()));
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
