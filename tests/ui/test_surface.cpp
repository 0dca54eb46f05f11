// Pic's picture: lines land on the pixels of their user coordinates, in their colour, and
// whatever lies off the picture (far away or not a number) is clipped, never written.
#include <cmath>
#include <limits>

#include "ui/preview_surface.h"
#include "ui_support.h"

using namespace polyknit;
using namespace polyknit::ui;

namespace {

int CountPixels(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xff000000u) == rgb;
    }
    return n;
}

}  // namespace

class SurfaceTest : public QObject {
    Q_OBJECT

    // A 100 x 100 picture showing -6 .. 6 on both axes, y upwards.
    static void Prepare(PreviewSurface& pic) {
        pic.resize(104, 104);  // the picture lies inside a 2-pixel border
        pic.SetScale(-6, 6, 12, -12);
        pic.Clear();
    }

  private slots:
    void linesInUserCoordinates() {
        PreviewSurface pic;
        Prepare(pic);
        QCOMPARE(pic.Picture().size(), QSize(100, 100));
        const Segment across{-6, 0, 6, 0};     // the x axis: the middle row
        const Segment upright{-3, -6, -3, 6};  // x = -3: a quarter from the left
        pic.Draw(&across, 1, LineColour::Black);
        pic.Draw(&upright, 1, LineColour::Grey);
        const QImage& image = pic.Picture();
        QCOMPARE(image.pixel(0, 50) | 0xff000000u, qRgb(0, 0, 0));
        QCOMPARE(image.pixel(99, 50) | 0xff000000u, qRgb(0, 0, 0));
        QCOMPARE(image.pixel(25, 0) | 0xff000000u, qRgb(128, 128, 128));
        QCOMPARE(image.pixel(25, 99) | 0xff000000u, qRgb(128, 128, 128));
        QCOMPARE(CountPixels(image, qRgb(0, 0, 0)) + CountPixels(image, qRgb(128, 128, 128)), 199);
        QCOMPARE(image.pixel(10, 10) | 0xff000000u, qRgb(255, 255, 255));

        const QPointF centre = pic.ToWidget(QPointF(0, 0));
        QCOMPARE(centre, QPointF(52, 52));
        QCOMPARE(pic.ToUser(centre), QPointF(0, 0));
        pic.Clear();
        QCOMPARE(CountPixels(pic.Picture(), qRgb(255, 255, 255)), 100 * 100);
    }

    void offThePictureIsClipped_data() {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::addColumn<float>("x1");
        QTest::addColumn<float>("y1");
        QTest::addColumn<float>("x2");
        QTest::addColumn<float>("y2");
        QTest::addColumn<int>("pixels");
        QTest::newRow("far ends across the middle") << -1e30f << 0.f << 1e30f << 0.f << 100;
        QTest::newRow("one far end") << 0.f << 0.f << 0.f << -1e30f << 50;
        QTest::newRow("wholly outside") << 7.f << 7.f << 9.f << 9.f << 0;
        QTest::newRow("diagonal beyond both corners") << -20.f << -20.f << 20.f << 20.f << 100;
        QTest::newRow("infinite end") << 0.f << 0.f << inf << 0.f << 0;
        QTest::newRow("not a number") << nan << 0.f << 1.f << 1.f << 0;
    }

    void offThePictureIsClipped() {
        QFETCH(float, x1);
        QFETCH(float, y1);
        QFETCH(float, x2);
        QFETCH(float, y2);
        QFETCH(int, pixels);
        PreviewSurface pic;
        Prepare(pic);
        const Segment s{x1, y1, x2, y2};
        pic.Draw(&s, 1, LineColour::Black);
        QCOMPARE(CountPixels(pic.Picture(), qRgb(0, 0, 0)), pixels);
    }

    // A copy of the picture taken earlier keeps its pixels when the surface draws on.
    void earlierCopyStaysAsItWas() {
        PreviewSurface pic;
        Prepare(pic);
        const QImage before = pic.Picture();
        const Segment s{-6, 0, 6, 0};
        pic.Draw(&s, 1, LineColour::Black);
        QCOMPARE(CountPixels(before, qRgb(0, 0, 0)), 0);
        QVERIFY(pic.Picture() != before);
    }
};

QTEST_MAIN(SurfaceTest)
#include "test_surface.moc"
