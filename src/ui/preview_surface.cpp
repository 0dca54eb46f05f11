/*
 * Draws the preview's picture into an off-screen image and turns mouse and wheel input into
 * signals in user coordinates. A picture is made by SetScale, Clear, any number of Draw and
 * DrawShaded calls, and then Show, which draws the queued smooth lines and asks for a repaint;
 * paintEvent only copies the finished image inside the border. Drawing and pointer input share the
 * scale kept by SetScale, so a reported point matches what is drawn under it. The drag state set
 * at a press decides which signal the following moves and the release send.
 */
#include "ui/preview_surface.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <cstdint>

#include "preview/line_raster.h"
#include "preview/shade_raster.h"

namespace polyknit::ui {

namespace {

constexpr int kBorder = 2;  // a sunken border around the picture

// Each button has its own bit, so left and right held together give 1 | 2 = 3. The press handler
// compares this code for equality, so such a combination starts no drag.
int ButtonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton) code |= PreviewSurface::kLeftButton;
    if (buttons & Qt::RightButton) code |= PreviewSurface::kRightButton;
    if (buttons & Qt::MiddleButton) code |= PreviewSurface::kMiddleButton;
    return code;
}

}  // namespace

PreviewSurface::PreviewSurface(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Qt no longer erases the background before painting, so paintEvent has to cover the whole
    // widget itself; its fillRect does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect PreviewSurface::PictureRect() const {
    return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
}

// The picture follows the widget's size; a hidden widget gets no resize event until shown,
// so drawing checks it too.
void PreviewSurface::FitImage() {
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels: a widget 100 wide at ratio 1.5 gets (100 - 4) * 1.5 = 144. The
    // minimum of 1 by 1 keeps the image from being null, which would leave the rasterizers no
    // pixels to write to.
    const QSize size = (QSizeF(PictureRect().size()) * ratio).toSize().expandedTo(QSize(1, 1));
    if (image_.size() != size || image_.devicePixelRatio() != ratio) {
        // The old picture is not carried over: after a change of size or ratio the image is blank
        // until it is drawn again. Queued smooth lines survive, being kept in user coordinates.
        image_ = QImage(size, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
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
    // ToWidget divides by both extents, so zero, infinity and NaN become 1. Negative values pass,
    // as they turn an axis round.
    width_ = (width != 0 && std::isfinite(width)) ? width : 1;
    height_ = (height != 0 && std::isfinite(height)) ? height : 1;
}

QPointF PreviewSurface::ToUser(QPointF widgetPoint) const {
    const QRect r = PictureRect();
    // With left_ 0, width_ 10 and a picture 200 pixels wide starting at x = 2, widget x 102 gives
    // 0 + 100 * 10 / 200 = 5. ToWidget is the inverse.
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
    // Lines still queued belong to the old picture; left here, they would turn up in the new one
    // at the next Show.
    smoothSegments_.clear();
    smoothRuns_.clear();
}

void PreviewSurface::Draw(const Segment* segments, std::size_t count, LineColour colour) {
    FitImage();
    if (count == 0) return;
    const QRgb rgb = colour == LineColour::Grey ? qRgb(128, 128, 128) : qRgb(0, 0, 0);
    // The lines of a preview are mostly a few pixels long, where a painter's set-up per line
    // costs many times the pixels themselves: the core's rasterizer writes the pixels itself.
    if (smoothLines_) {
        // A run starts only where the colour changes, so grey, grey, black makes two runs. It
        // holds an index, not a pointer, because the insertion below may move the segments in
        // memory.
        if (smoothRuns_.empty() || smoothRuns_.back().colour != rgb)
            smoothRuns_.push_back({smoothSegments_.size(), rgb});
        smoothSegments_.insert(smoothSegments_.end(), segments, segments + count);
        return;
    }
    polyknit::DrawSegments(Pixels(), image_.width(), image_.height(), StridePixels(), segments,
                           count, rgb, Mapping());
}

void PreviewSurface::DrawShaded(const ShadedFaces& faces) {
    FitImage();
    // The faces are written at once, while smooth lines wait for Show, so smooth lines queued
    // before this call still end up on top of the faces.
    polyknit::RasterizeShaded(Pixels(), image_.width(), image_.height(), StridePixels(), Mapping(),
                              faces, 0);
}

void PreviewSurface::Show() {
    if (!smoothRuns_.empty()) {
        std::vector<SegmentRun> runs;
        for (std::size_t r = 0; r < smoothRuns_.size(); ++r) {
            // A run ends where the next begins, the last one at the end of the segments: starts 0
            // and 5 among 8 segments give lengths 5 and 3.
            const std::size_t end =
                r + 1 < smoothRuns_.size() ? smoothRuns_[r + 1].first : smoothSegments_.size();
            runs.push_back({smoothSegments_.data() + smoothRuns_[r].first,
                            end - smoothRuns_[r].first, smoothRuns_[r].colour});
        }
        FitImage();
        polyknit::DrawSmoothRuns(Pixels(), image_.width(), image_.height(), StridePixels(),
                                 runs.data(), runs.size(), Mapping(), 0);
        // Without this a second Show would blend the same lines over themselves and darken their
        // soft edges.
        smoothSegments_.clear();
        smoothRuns_.clear();
    }
    update();
}

void PreviewSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = kBorder;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    p.fillRect(rect(), palette().window());
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    p.drawImage(PictureRect().topLeft(), image_);  // at the image's device pixel ratio
}

void PreviewSurface::mousePressEvent(QMouseEvent* event) {
    const QPointF user = ToUser(event->position());
    const int buttons = ButtonCode(event->buttons() | event->button());
    pressAt_ = lastAt_ = event->position();
    // Each press decides afresh, so a second button pressed during a drag ends that drag.
    drag_ = Drag::None;
    if (buttons == kLeftButton) drag_ = Drag::Pending;
    if (buttons == kMiddleButton) drag_ = Drag::Pan;
    // This must follow the plain left-button case, whose Pending it replaces.
    if (buttons == kLeftButton && (event->modifiers() & Qt::ShiftModifier)) drag_ = Drag::Pan;
    emit Pressed(buttons, static_cast<float>(user.x()), static_cast<float>(user.y()));
}

void PreviewSurface::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Until the pointer has gone far enough the press may still become a click, and its moves are
    // reported by Moved. With a distance of 10, a move of 6 across and 4 down is enough. Orbit
    // then stays on even if the pointer returns.
    if (drag_ == Drag::Pending &&
        (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        drag_ = Drag::Orbit;
    }
    if (drag_ == Drag::Orbit) {
        // The way is the total since the press, not the last step, so a pointer back at its start
        // reports 0, 0.
        const QPoint way = (at - pressAt_).toPoint();
        const QRect r = PictureRect();
        emit Orbited(way.x(), way.y(), std::max(1, r.width()), std::max(1, r.height()));
        return;
    }
    if (drag_ == Drag::Pan) {
        // The last position is kept in widget coordinates and both ends are converted now, so a
        // scale changed by a receiver of the previous Panned does not distort this step.
        const QPointF from = ToUser(lastAt_);
        const QPointF to = ToUser(at);
        lastAt_ = at;
        emit Panned(to.x() - from.x(), to.y() - from.y());
        return;
    }
    const QPointF user = ToUser(at);
    emit Moved(static_cast<float>(user.x()), static_cast<float>(user.y()));
    if (QToolTip::isVisible())
        QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
}

void PreviewSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && drag_ == Drag::Pending) {
        const QPointF user = ToUser(pressAt_);
        emit Clicked(static_cast<float>(user.x()), static_cast<float>(user.y()));
    }
    // With several buttons down, the drag lasts until the last one is released.
    if (event->buttons() == Qt::NoButton) drag_ = Drag::None;
}

void PreviewSurface::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();  // eighths of a degree: 120 a notch
    if (steps == 0) return;
    const QPointF user = ToUser(event->position());
    // One notch forward gives 1.25 and one back 0.8. The power makes partial steps add up: two of
    // 60 zoom as much as one of 120.
    emit Zoomed(std::pow(1.25, steps / 120.0), static_cast<float>(user.x()),
                static_cast<float>(user.y()));
    event->accept();
}

}  // namespace polyknit::ui
