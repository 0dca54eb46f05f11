// window_bench: how the window answers while it loads a large scene.
//
//   window_bench SCENE [RUNS]
//
// Loads SCENE in the main window (offscreen unless QT_QPA_PLATFORM says otherwise) RUNS times
// (3 unless given) and prints, best of the runs:
//   - load_drawn: from the Input command to the loaded file's picture shown (the scan runs on
//     a worker thread);
//   - input_max, input_median: while the load runs, a key event is posted to the window every
//     10 ms; the time from each posting to its handling is how long a key press or a click
//     waits for an answer;
//   - cancel_wait: a load cancelled 50 ms after it began: the time from the Cancel to the
//     window being ready for the next command (the loaded file kept);
//   - blocking_load: the same load run on the window's own thread (LoadScene), the time the
//     window would not answer at all if it loaded as a plain call does: the reference;
//   - redraw_lines, redraw_smooth, redraw_shaded: one full redraw of the loaded picture at the
//     window's size, with plain lines, with smooth lines and with shaded faces.
// Key-value lines, as the benchmark reads them.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "commands/commands.h"
#include "preview/draw_preview.h"
#include "preview/view_controls.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/preview_surface.h"

namespace {

class NoDialogs : public polyknit::ui::Dialogs {
  public:
    void ShowAbout(QWidget*) override {}
};

// Records when each posted key event reaches the window.
class KeyWatch : public QObject {
  public:
    std::vector<qint64> postedAt;
    std::vector<double> waits;  // milliseconds
    QElapsedTimer clock;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F24 && !postedAt.empty()) {
            const qint64 at = postedAt[waits.size()];
            waits.push_back(static_cast<double>(clock.nsecsElapsed() - at) / 1e6);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench SCENE [RUNS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;  // the window keeps its settings apart from the user's
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    const QString scene = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    polyknit::AppState state;
    NoDialogs dialogs;
    polyknit::ui::MainWindow window(state, dialogs);
    window.resize(1600, 1200);  // as maximized on a 1600 x 1200 screen
    window.show();
    QApplication::processEvents();

    double loadDrawn = 1e300, inputMax = 1e300, inputMedian = 1e300;
    std::size_t answered = 0;
    for (int run = 0; run < runs; ++run) {
        KeyWatch watch;
        watch.clock.start();
        window.installEventFilter(&watch);
        QTimer poster;
        QObject::connect(&poster, &QTimer::timeout, &window, [&] {
            watch.postedAt.push_back(watch.clock.nsecsElapsed());
            QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_F24, {}));
        });
        const qint64 start = watch.clock.nsecsElapsed();
        window.OpenFile(scene);
        poster.start(10);
        while (window.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();  // the picture shown
        const double took = static_cast<double>(watch.clock.nsecsElapsed() - start) / 1e9;
        poster.stop();
        QApplication::processEvents();
        window.removeEventFilter(&watch);
        if (!state.loaded) {
            std::fprintf(stderr, "window_bench: %s did not load\n", argv[1]);
            return 1;
        }
        loadDrawn = std::min(loadDrawn, took);
        if (!watch.waits.empty()) {
            inputMax =
                std::min(inputMax, *std::max_element(watch.waits.begin(), watch.waits.end()));
            inputMedian = std::min(inputMedian, Median(watch.waits));
            answered = std::max(answered, watch.waits.size());
        }
    }

    // A load stopped while it runs: how soon the window is ready again.
    double cancelWait = 1e300;
    for (int run = 0; run < runs; ++run) {
        window.OpenFile(scene);
        QElapsedTimer t;
        t.start();
        while (window.Busy() && t.elapsed() < 50)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!window.Busy()) break;  // loaded sooner than that: nothing to stop
        t.restart();
        window.CancelCommand();
        while (window.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        cancelWait = std::min(cancelWait, static_cast<double>(t.nsecsElapsed()) / 1e9);
    }

    // The reference: the same load as a plain call on this thread.
    double blocking = 1e300;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        polyknit::LoadScene(state, window, scene.toLocal8Bit().toStdString());
        QApplication::processEvents();
        blocking = std::min(blocking, static_cast<double>(t.nsecsElapsed()) / 1e9);
    }

    auto* surface = window.findChild<polyknit::ui::PreviewSurface*>(QStringLiteral("preview"));
    const auto redraw = [&] {
        double best = 1e300;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            polyknit::DrawPreview(state, window);
            best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e9);
        }
        return best;
    };
    polyknit::SetViewAngles(state, window, {30, 20});
    const double lines = redraw();
    surface->SetSmoothLines(true);
    const double smooth = redraw();
    surface->SetSmoothLines(false);
    state.view.shaded = true;
    const double shaded = redraw();
    state.view.shaded = false;

    std::printf("load_drawn %.6f\ninput_max %.6f\ninput_median %.6f\ninput_events %zu\n", loadDrawn,
                inputMax / 1e3, inputMedian / 1e3, answered);
    if (cancelWait < 1e300) std::printf("cancel_wait %.6f\n", cancelWait);
    std::printf("blocking_load %.6f\nredraw_lines %.6f\nredraw_smooth %.6f\nredraw_shaded %.6f\n",
                blocking, lines, smooth, shaded);
    std::printf("picture %dx%d\ncores %u\n", surface->Picture().width(),
                surface->Picture().height(), std::thread::hardware_concurrency());
    // The window's targets, said to hold or be missed.
    const auto verdict = [](bool holds) { return holds ? "holds" : "MISSED"; };
    std::printf(
        "target: input answered within 100 ms during the load: %s (at most %.1f ms; "
        "a load on the window's thread would not answer for %.0f ms)\n",
        verdict(inputMax < 100), inputMax, blocking * 1e3);
    std::printf("target: loaded and drawn within 0.3 s: %s (%.3f s)\n", verdict(loadDrawn < 0.3),
                loadDrawn);
    std::printf("target: a shaded redraw under 100 ms: %s (%.1f ms at %dx%d)\n",
                verdict(shaded < 0.1), shaded * 1e3, surface->Picture().width(),
                surface->Picture().height());
    return 0;
}
