// The preview as a viewer, on a screen of scale 2: a left drag turns the view as it goes, the
// wheel zooms about the pointer, a middle or Shift + left drag moves the picture, F and Home
// fit it, a right click resets it all; the angle bars follow a dragged thumb, the label shows
// the angles and the magnification, and the picture has the screen's own pixels.
#include <QScrollBar>
#include <QWheelEvent>

#include "preview/view_controls.h"
#include "ui_support.h"

using namespace polyknit;
using namespace polyknit::ui;
using namespace polyknit::ui::test;

namespace {

// Sends a mouse event of `type` at the widget point `at` with `buttons` held.
void Mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

// A drag with `button` from `from` to `to` in `steps` moves, then its release.
void Drag(QWidget* w, Qt::MouseButton button, QPointF from, QPointF to, int steps = 4,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(w, QEvent::MouseButtonPress, from, button, button, modifiers);
    for (int i = 1; i <= steps; ++i)
        Mouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button,
              modifiers);
    Mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

void Wheel(QWidget* w, QPointF at, int delta) {
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The widget point of the middle of the picture.
QPointF Middle(PreviewSurface* p) { return QRectF(p->rect()).center(); }

}  // namespace

class ViewerTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString two_;

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        ClearSettings();
        two_ = WriteFile(dir_, "two.inc", kTwoMeshes);
    }

    // The picture is drawn in device pixels: twice the widget's size on this screen.
    void thePictureHasTheScreensPixels() {
        Harness h;
        h.Input(two_);
        QCOMPARE(h.window->devicePixelRatioF(), 2.0);
        const QImage& picture = h.Preview()->Picture();
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(picture.size(), (h.Preview()->rect().adjusted(2, 2, -2, -2).size() * 2));
    }

    // A left drag turns the view with the pointer, redrawing at every step, a full turn for
    // the picture's width; the release turns nothing more (no click), and the label follows.
    void leftDragOrbits() {
        Harness h;
        h.Input(two_);
        PreviewSurface* p = h.Preview();
        const int width = p->rect().adjusted(2, 2, -2, -2).width();
        const int before = h.window->redraws;
        Drag(p, Qt::LeftButton, Middle(p), Middle(p) + QPointF(width / 4.0, -width / 8.0));
        QCOMPARE(h.state.view.angles, (ViewAngles{90, -45}));
        QCOMPARE(h.Find<QScrollBar>("yawBar")->value(), 90);
        QCOMPARE(h.Find<QScrollBar>("pitchBar")->value(), -45);
        QCOMPARE(h.window->redraws, before + 4);
        QCOMPARE(h.Label("viewLabel"), QString::fromUtf8("Y 90\u00b0  X -45\u00b0"));
        // Beyond half a turn the angle wraps round.
        Drag(p, Qt::LeftButton, Middle(p), Middle(p) + QPointF(width / 2.0, 0));
        QCOMPARE(h.state.view.angles.horizontal, -90);
    }

    // The wheel zooms about the pointer: what stood under it stays there; F, Home and a right
    // click show the whole model again.
    void wheelZoomsAboutThePointerAndFitShowsTheWhole() {
        Harness h;
        h.Input(two_);
        PreviewSurface* p = h.Preview();
        const QPointF at = Middle(p) + QPointF(40, -25);
        const QPointF under = p->ToUser(at);
        const QImage whole = p->Picture();
        Wheel(p, at, 240);  // two notches
        QCOMPARE(h.state.view.zoom, 1.25 * 1.25);
        QVERIFY(std::abs(p->ToUser(at).x() - under.x()) < 1e-4);
        QVERIFY(std::abs(p->ToUser(at).y() - under.y()) < 1e-4);
        QVERIFY(h.Label("viewLabel").contains(QString::fromUtf8("\u00d7")));
        QVERIFY(p->Picture() != whole);
        for (const Qt::Key key : {Qt::Key_F, Qt::Key_Home}) {
            Wheel(p, at, -120);
            QVERIFY(h.state.view.zoom != 1);
            QTest::keyClick(h.window.get(), key);
            QCOMPARE(h.state.view.zoom, 1.0);
            QCOMPARE(p->Picture(), whole);
            QVERIFY(!h.Label("viewLabel").contains(QString::fromUtf8("\u00d7")));
        }
        Wheel(p, at, 120);
        Mouse(p, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        QCOMPARE(h.state.view.zoom, 1.0);
        QCOMPARE(p->Picture(), whole);
        // The zoom has its limits.
        for (int i = 0; i < 60; ++i) Wheel(p, at, 120);
        QCOMPARE(h.state.view.zoom, kMaxZoom);
    }

    // A middle drag, or a left drag with Shift, moves the picture with the pointer; the
    // angles stay.
    void middleOrShiftDragPans_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::NoModifier);
        QTest::newRow("shift + left") << int(Qt::LeftButton) << int(Qt::ShiftModifier);
    }
    void middleOrShiftDragPans() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        Harness h;
        h.Input(two_);
        PreviewSurface* p = h.Preview();
        const QPointF from = Middle(p);
        const QPointF to = from + QPointF(30, 20);
        const QPointF grabbed = p->ToUser(from);
        Drag(p, Qt::MouseButton(button), from, to, 3, Qt::KeyboardModifiers(modifiers));
        QVERIFY(std::abs(p->ToUser(to).x() - grabbed.x()) < 1e-4);
        QVERIFY(std::abs(p->ToUser(to).y() - grabbed.y()) < 1e-4);
        QCOMPARE(h.state.view.angles, (ViewAngles{0, 0}));
    }

    // View > Shaded Faces fills the faces instead of drawing their edges; off again, the
    // wireframe is back as it was.
    void shadedFacesFillThePicture() {
        Harness h;
        h.Input(two_);
        const auto drawn = [](const QImage& picture) {
            int count = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    count += picture.pixel(x, y) != PreviewSurface::kBackground ? 1 : 0;
            return count;
        };
        const QImage lines = h.Preview()->Picture();
        QAction* shaded = h.Action("shadedAction");
        QTest::keySequence(h.window.get(), shaded->shortcut());
        QVERIFY(h.state.view.shaded);
        const QImage faces = h.Preview()->Picture();
        QVERIFY2(drawn(faces) > 4 * drawn(lines),
                 qPrintable(QStringLiteral("%1 / %2").arg(drawn(faces)).arg(drawn(lines))));
        // Inside the first face (0,0,0)-(6,0,0)-(0,8,0): a lit colour, neither line nor paper.
        const QPointF inside = h.Preview()->ToWidget(QPointF(1 - 3, 1 - 4)) * 2;
        const QRgb fill = faces.pixel((inside - QPointF(4, 4)).toPoint());
        QVERIFY(fill != PreviewSurface::kBackground && qGray(fill) > 60);
        shaded->trigger();
        QVERIFY(!h.state.view.shaded);
        QCOMPARE(h.Preview()->Picture(), lines);
    }

    // A dragged thumb turns the view before it is released.
    void aDraggedThumbTurnsTheViewAsItGoes() {
        Harness h;
        h.Input(two_);
        auto* bar = h.Find<QScrollBar>("yawBar");
        bar->setSliderDown(true);
        bar->setSliderPosition(40);
        QCOMPARE(h.state.view.angles.horizontal, 40);
        bar->setSliderPosition(-25);
        QCOMPARE(h.state.view.angles.horizontal, -25);
        bar->setSliderDown(false);
        QCOMPARE(h.Label("viewLabel"), QString::fromUtf8("Y -25\u00b0  X 0\u00b0"));
    }
};

// The whole test runs on a screen of scale 2.
int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ViewerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_viewer.moc"
