// The resizable window: the designed places at the default size; a larger window gives the
// extra to the preview (kept square), a taller mesh list and, with the width the preview
// cannot use, a wider left column; nothing overlapping.
#include <QProgressBar>
#include <QScrollBar>

#include "ui_support.h"

using namespace polyknit::ui;
using namespace polyknit::ui::test;

class ResizeTest : public QObject {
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

    void extraSpaceGoesToThePreviewAndTheList_data() {
        QTest::addColumn<QSize>("extra");
        QTest::newRow("wider and taller") << QSize(300, 250);
        QTest::newRow("only taller") << QSize(0, 200);
        QTest::newRow("only wider") << QSize(250, 0);
        QTest::newRow("much wider") << QSize(900, 100);
    }

    void extraSpaceGoesToThePreviewAndTheList() {
        QFETCH(QSize, extra);
        Harness h;
        h.Input(two_);
        const Units u = ScreenUnits();
        PreviewSurface* preview = h.Preview();
        const QSize list = h.MeshList()->size();
        h.window->resize(h.window->size() + extra);
        QTRY_COMPARE(h.ClientSize(), u.Size(kClientWidth, kClientHeight) + extra);

        const int grow = std::min(extra.width(), extra.height());
        QCOMPARE(preview->size(), u.Size(5715, 5715) + QSize(grow, grow));
        QCOMPARE(preview->Picture().width(), preview->Picture().height());
        // The width the square preview cannot use widens the mesh list, the summaries too.
        const int widen = std::min(extra.width() - grow, u.Px(4815));
        QCOMPARE(h.MeshList()->size(), list + QSize(widen * 2 / 3, extra.height()));
        QCOMPARE(h.Find<QWidget>("inputSummary")->width(), u.Px(4815) + widen);

        // Nothing overlaps, and everything stays inside the client area.
        QWidget* client = h.window->centralWidget();
        QList<QWidget*> placed;
        for (const char* name : {"commandBar", "quitBar", "inputSummary", "outputSummary",
                                 "meshFrame", "preview", "pitchBar", "yawBar", "objectNameLabel",
                                 "objectName", "includeScene", "progressBar"}) {
            placed << h.Find<QWidget>(name);
        }
        for (int i = 0; i < placed.size(); ++i) {
            QVERIFY2(client->rect().contains(placed[i]->geometry()),
                     qPrintable(placed[i]->objectName()));
            for (int j = i + 1; j < placed.size(); ++j) {
                QVERIFY2(!placed[i]->geometry().intersects(placed[j]->geometry()),
                         qPrintable(placed[i]->objectName() + " / " + placed[j]->objectName()));
            }
        }
        QCOMPARE(h.Find<QWidget>("quitBar")->geometry().right(), client->width() - 1);
        QCOMPARE(h.Find<QWidget>("progressBar")->width(), client->width());
        // The picture is drawn again for its new size.
        QVERIFY(preview->Picture().pixel(preview->Picture().rect().center()) !=
                    PreviewSurface::kBackground ||
                h.window->redraws > 1);

        // Back at the default size, every control is at its designed place again.
        h.window->resize(h.window->minimumSize());
        QTRY_COMPARE(preview->size(), u.Size(5715, 5715));
        QCOMPARE(preview->pos(), QPoint(u.Px(4860), u.Px(660)));
        QCOMPARE(h.MeshList()->size(), list);
    }

    void maximizeFillsTheScreen() {
        Harness h;
        const QSize before = h.Preview()->size();
        h.window->showMaximized();
        QTRY_VERIFY(h.window->isMaximized());
        QTRY_VERIFY(h.Preview()->width() >= before.width());
        QVERIFY(h.window->width() >= h.window->minimumWidth());
    }

    // No smaller than the designed size.
    void neverSmallerThanDesigned() {
        Harness h;
        const QSize designed = h.window->size();
        h.window->resize(designed - QSize(100, 100));
        QCOMPARE(h.window->size(), designed);
    }
};

QTEST_MAIN(ResizeTest)
#include "test_resize.moc"
