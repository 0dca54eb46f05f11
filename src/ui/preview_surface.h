// The square drawing surface of the preview. It keeps its picture in an image, draws
// line batches into it in user coordinates and repaints it by itself.
#pragma once

#include <QImage>
#include <QWidget>

#include "state/controls.h"

namespace polyknit::ui {

class PreviewSurface : public QWidget {
    Q_OBJECT
  public:
    // The buttons of a press, as Pressed reports them (several held give their sum).
    static constexpr int kLeftButton = 1;
    static constexpr int kRightButton = 2;
    static constexpr int kMiddleButton = 4;

    explicit PreviewSurface(QWidget* parent = nullptr);

    // The user coordinate system: left and top edge, width and height (negative = upwards).
    void SetScale(float left, float top, float width, float height);
    // Fills the picture with the background colour.
    void Clear();
    // Draws 1-pixel lines, without antialiasing, clipped to the picture.
    void Draw(const Segment* segments, std::size_t count, LineColour colour);
    // Shows the picture drawn so far.
    void Show();

    const QImage& Picture() {
        FitImage();
        return image_;
    }
    // The user coordinates of a point of the widget, and the widget point of user coordinates.
    QPointF ToUser(QPointF widgetPoint) const;
    QPointF ToWidget(QPointF userPoint) const;

    static constexpr QRgb kBackground = 0xffffffff;

  signals:
    // buttons: 1 left, 2 right, 4 middle, their sum when several are held.
    void Pressed(int buttons, float x, float y);
    void Moved(float x, float y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QRect PictureRect() const;  // the picture's place inside the border
    void FitImage();

    QImage image_;
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
};

}  // namespace polyknit::ui
