// The kept window geometry: read at load, written at close unless minimized, in window units.
#include <QGuiApplication>
#include <QScreen>

#include "ui/geometry_store.h"
#include "ui_support.h"

using namespace polyknit::ui;
using namespace polyknit::ui::test;

namespace {

// Builds windows through Harness on a settings store that the tests fill and read themselves, then
// checks where the frame lies and what a close leaves in the store. Put has to come before the
// Harness, because the checks expect the stored place to be in effect as soon as it is
// constructed. Get and Store look at the result after close(). Several Harness objects in one test
// share the store, which is how a restart is played. Stored numbers are text in window units,
// while frame geometry is in pixels, so expected values go through Units.
QSettings Store() { return QSettings(QStringLiteral("Polyknit"), QStringLiteral("Polyknit")); }

// Values go in as text, so a test can also store something that is no number. The sync() writes
// the change out before the window under test reads it.
void Put(const char* key, const QString& value) {
    QSettings settings(QStringLiteral("Polyknit"), QStringLiteral("Polyknit"));
    settings.setValue(QStringLiteral("Settings/") + QLatin1String(key), value);
    settings.sync();
}

// A key that is absent comes back as an empty string, so comparing it with a number fails plainly.
QString Get(const char* key) {
    QSettings settings(QStringLiteral("Polyknit"), QStringLiteral("Polyknit"));
    return settings.value(QStringLiteral("Settings/") + QLatin1String(key)).toString();
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

  private slots:
    void initTestCase() { UseTestSettings(settingsDir_); }
    // Qt Test calls this before each test function and again before each data row, so keys put by
    // one row do not reach the next.
    void init() { ClearSettings(); }

    void firstRunOpensAt1000() {
        Harness h;
        const Units u = ScreenUnits();
        // The stored place is that of the outer frame, title bar included, not of the client area.
        QCOMPARE(h.window->frameGeometry().topLeft(), QPoint(u.Px(1000), u.Px(1000)));
        // The whole designed client area is shown.
        QCOMPARE(h.ClientSize(), u.Size(kClientWidth, kClientHeight));
    }

    void storedPlaceIsUsed() {
        // A place where the whole window fits the (800 pixels wide) test screen.
        Put("MainLeft", "1100");
        // The two values differ from each other and from the default of 1000, so an ignored or
        // swapped key would show.
        Put("MainTop", "1500");
        Harness h;
        const Units u = ScreenUnits();
        QCOMPARE(h.window->frameGeometry().topLeft(), QPoint(u.Px(1100), u.Px(1500)));
    }

    // Written at close as decimal text of window units, and read back by the next window.
    void writtenAtCloseAndReadBack() {
        Put("MainLeft", "1000");
        Put("MainTop", "1200");
        {
            // The block ends the first window before the next one is built from what it stored.
            Harness h;
            h.window->close();
        }
        const Units u = ScreenUnits();
        // The window stands on whole pixels, so the text need not be the number put in. At 15
        // units to a pixel, for example, 1000 units is 66.67 pixels, and a whole pixel maps back
        // to 990 or 1005.
        QCOMPARE(Get("MainLeft"), QString::number(qRound(u.ToUnits(u.Px(1000)))));
        QCOMPARE(Get("MainTop"), QString::number(qRound(u.ToUnits(u.Px(1200)))));
        Harness first;
        const QRect outer = first.window->frameGeometry();
        // The size was written by the window already closed, and is compared with the frame of the
        // one opened from it. This holds only if the outer size is stored and comes back without
        // drift.
        QCOMPARE(Get("MainWidth"), QString::number(qRound(u.ToUnits(outer.width()))));
        QCOMPARE(Get("MainHeight"), QString::number(qRound(u.ToUnits(outer.height()))));

        // Closing from the normal state stores the place also when the window never moved.
        first.window->move(u.Px(1100), u.Px(900));
        // The object is still in scope when the store is read, so the writing has to happen in
        // close() and not wait for the destructor.
        first.window->close();
        QCOMPARE(Get("MainLeft"), QString::number(qRound(u.ToUnits(u.Px(1100)))));
        QCOMPARE(Get("MainTop"), QString::number(qRound(u.ToUnits(u.Px(900)))));
        Harness second;
        QCOMPARE(second.window->frameGeometry().topLeft(), QPoint(u.Px(1100), u.Px(900)));
    }

    void notWrittenWhenMinimized() {
        Put("MainLeft", "1111");
        Put("MainTop", "2222");
        Harness h;
        // Moves away from the stored place, so that a write at close would change the values
        // compared below.
        h.window->move(500, 400);
        h.window->showMinimized();
        // The window system may report the new state late; closing earlier could still count as
        // closing from the normal state.
        QTRY_VERIFY(h.window->isMinimized());
        h.window->close();
        QCOMPARE(Get("MainLeft"), QStringLiteral("1111"));
        QCOMPARE(Get("MainTop"), QStringLiteral("2222"));
        // Only the left and top were put after init() cleared the store, so a width here could
        // only come from the close.
        QVERIFY(!Store().contains(QStringLiteral("Settings/MainWidth")));
    }

    // A place off every screen is moved onto the primary screen.
    void offScreenPlaceIsMovedOntoThePrimaryScreen_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::newRow("far left") << "-90000"
                                  << "1000";
        QTest::newRow("far right and down") << "900000"
                                            << "900000";
        QTest::newRow("above the screen") << "1000"
                                          << "-60000";
    }

    void offScreenPlaceIsMovedOntoThePrimaryScreen() {
        QFETCH(QString, left);
        QFETCH(QString, top);
        Put("MainLeft", left);
        Put("MainTop", top);
        Harness h;
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // Only the top left corner has to be on the screen here; the whole frame is checked in
        // storedSizeAppliedAndFitted.
        QVERIFY2(avail.contains(h.window->frameGeometry().topLeft()),
                 qPrintable(QStringLiteral("%1,%2").arg(h.window->x()).arg(h.window->y())));
    }

    // The stored size is applied again; one that does not fit the screen is shrunk and moved
    // onto it, never below the designed size.
    void storedSizeAppliedAndFitted_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // True where the stored rectangle must come back exactly; the other rows only have to meet
        // the limits.
        QTest::addColumn<bool>("kept");
        QTest::newRow("fits") << "0"
                              << "0"
                              << "11400"
                              << "8400" << true;
        QTest::newRow("larger than the screen") << "0"
                                                << "0"
                                                << "40000"
                                                << "30000" << false;
        // Smaller than the size in the first row, but the right edge would be at 3000 + 11000 =
        // 14000 units.
        QTest::newRow("right part off the screen") << "3000"
                                                   << "500"
                                                   << "11000"
                                                   << "8000" << false;
        QTest::newRow("smaller than designed") << "0"
                                               << "0"
                                               << "3000"
                                               << "2000" << false;
    }

    void storedSizeAppliedAndFitted() {
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, kept);
        Put("MainLeft", left);
        Put("MainTop", top);
        Put("MainWidth", width);
        Put("MainHeight", height);
        Harness h;
        const Units u = ScreenUnits();
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect outer = h.window->frameGeometry();
        // Holds for every row, as the frame is at least as wide as the client area that the
        // minimum applies to.
        QVERIFY(outer.width() >= h.window->minimumWidth());
        if (kept) {
            QCOMPARE(outer, QRect(u.Px(left.toDouble()), u.Px(top.toDouble()),
                                  u.Px(width.toDouble()), u.Px(height.toDouble())));
        } else if (h.window->minimumWidth() <= avail.width()) {
            // Checked only if the minimum width fits the screen, since a wider window could not
            // lie inside it.
            QVERIFY2(avail.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(outer.x())
                                                           .arg(outer.y())
                                                           .arg(outer.width())
                                                           .arg(outer.height())));
        }
    }

    // Left is unreadable and top is absent, and both give 1000. An absent width stays without a
    // value, so a caller can tell that no size was stored.
    void valueThatIsNoNumberGivesTheDefault() {
        Put("MainLeft", "abc");
        const StoredGeometry g = ReadGeometry();
        QCOMPARE(g.left, 1000.0);
        QCOMPARE(g.top, 1000.0);
        QVERIFY(!g.width.has_value());
    }

    // View > Smooth Lines is kept for the next start, and the picture follows it: blended
    // greys beside the lines where the plain picture has only black and paper.
    void smoothLinesKeptForTheNextStart() {
        // Counts the pixels that are neither paper nor pure black, which is where blending shows.
        const auto greys = [](const QImage& picture) {
            int count = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    count += p != PreviewSurface::kBackground && p != qRgb(0, 0, 0) ? 1 : 0;
                }
            return count;
        };
        {
            QTemporaryDir dir;
            Harness h;
            h.Input(WriteFile(dir, "two.inc", kTwoMeshes));
            QAction* smooth = h.Action("smoothLinesAction");
            QVERIFY(!smooth->isChecked());
            QVERIFY(!h.Preview()->SmoothLines());
            // With no greys in the plain picture, the count after the trigger can only come from
            // smoothing.
            QCOMPARE(greys(h.Preview()->Picture()), 0);
            smooth->trigger();
            QVERIFY(h.Preview()->SmoothLines());
            QVERIFY(greys(h.Preview()->Picture()) > 100);
        }
        // Built after the first window is gone and without any input, so the setting can only come
        // from the store.
        Harness next;
        QVERIFY(next.Action("smoothLinesAction")->isChecked());
        QVERIFY(next.Preview()->SmoothLines());
    }
};

QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
