// The square drawing surface of the preview. It keeps its picture in an image, draws
// line batches into it in user coordinates and repaints it by itself.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "preview/line_raster.h"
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
    // Draws 1-pixel lines, clipped to the picture; smooth lines are kept and drawn all at once
    // by Show, on every core.
    void Draw(const Segment* segments, std::size_t count, LineColour colour);
    // Fills the faces, z-buffered and lit from the eye, over the picture (the shaded view).
    void DrawShaded(const ShadedFaces& faces);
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

    // Draws lines with anti-aliasing (blended over the picture) instead of whole pixels.
    void SetSmoothLines(bool on) { smoothLines_ = on; }
    bool SmoothLines() const { return smoothLines_; }

  signals:
    // buttons: 1 left, 2 right, 4 middle, their sum when several are held.
    void Pressed(int buttons, float x, float y);
    // The pointer moved with no drag going on.
    void Moved(float x, float y);
    // A left press released where it was pressed (within the drag distance), at the press's
    // point.
    void Clicked(float x, float y);
    // A left drag: the pointer's way from the press in pixels of the picture, and the
    // picture's size (the drag turns the view by its share of the picture).
    void Orbited(int dx, int dy, int width, int height);
    // A middle or Shift + left drag: the last step of the pointer in user coordinates.
    void Panned(double dx, double dy);
    // The wheel: `factor` times as large about the user point (x, y).
    void Zoomed(double factor, float x, float y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QRect PictureRect() const;  // the picture's place inside the border
    void FitImage();
    // The picture as the core's rasterizers take it: its pixels, its rows' distance in pixels
    // and the mapping of user coordinates onto them.
    std::uint32_t* Pixels() { return reinterpret_cast<std::uint32_t*>(image_.bits()); }
    qsizetype StridePixels() const {
        return image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    }
    PixelMapping Mapping() const {
        return MapUserToPixels(left_, top_, width_, height_, image_.width(), image_.height());
    }

    enum class Drag { None, Pending, Orbit, Pan };

    QImage image_;  // in device pixels: lines are drawn at the screen's own resolution
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
    bool smoothLines_ = false;
    // The smooth lines of the picture being drawn, and where each colour's run of them begins.
    std::vector<Segment> smoothSegments_;
    struct SmoothRun {
        std::size_t first;
        QRgb colour;
    };
    std::vector<SmoothRun> smoothRuns_;
    Drag drag_ = Drag::None;
    QPointF pressAt_;
    QPointF lastAt_;
};

}  // namespace polyknit::ui
