/*
 * Builds the application, reads the command line, environment and settings, then creates the
 * state, the dialogs and the window that refers to both. Work that needs a visible window is put
 * off to the first turn of the event loop, and the exit code of that loop is the program's.
 */
#include "ui/app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTimer>

#include "state/app_state.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/user_settings.h"

namespace polyknit::ui {

int Main(int argc, char** argv) {
    // Comes before the parser and the widgets, which need a running application object.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Polyknit"));
    QApplication::setApplicationVersion(QStringLiteral(POLYKNIT_VERSION));  // from CMakeLists.txt

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Turns the smooth-triangle meshes of a POV-Ray scene into one mesh2 object."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption noAbout(QStringLiteral("no-about"),
                                     QStringLiteral("Do not show the about box at start."));
    parser.addOption(noAbout);
    const QCommandLineOption classic(
        QStringLiteral("classic"),
        QStringLiteral("Read smooth triangles only, \"mesh\" found anywhere in the text, and "
                       "nothing of the file's textures, uv or modifiers (also the setting "
                       "ClassicReading)."));
    parser.addOption(classic);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("POV-Ray scene or include file to open."),
                                 QStringLiteral("[FILE]"));
    // Ends the process itself for --help, --version or an unknown option, so nothing below runs
    // then.
    parser.process(app);

    // Empty when no file is named; names after the first are ignored.
    const QString file = parser.positionalArguments().value(0);
    const bool showAbout = !parser.isSet(noAbout) &&
                           qEnvironmentVariableIsEmpty("POLYKNIT_NO_ABOUT") && ShowAboutAtStart();
    const QString view = qEnvironmentVariable("POLYKNIT_VIEW");

    AppState state;
    QtDialogs dialogs;
    MainWindow window(state, dialogs);
    const QSettings settings(QStringLiteral("Polyknit"), QStringLiteral("Polyknit"));
    // Either source is enough to turn classic reading on, and no option overrides the setting. It
    // is set before the timer below opens the file.
    if (parser.isSet(classic) || settings.value(QStringLiteral("ClassicReading")).toBool())
        state.reading = Reading::Classic;
    window.show();

    // Once the window is on the screen: the file, then the about box over the window.
    // The view options apply to the loaded file, once its load has ended.
    QTimer::singleShot(0, &window, [&] {
        if (!file.isEmpty()) window.OpenFile(file);
        if (!view.isEmpty()) {
            if (window.Busy()) {
                QObject::connect(
                    &window, &MainWindow::CommandFinished, &window,
                    [&] { window.ApplyViewOptions(view); }, Qt::SingleShotConnection);
            } else {
                window.ApplyViewOptions(view);
            }
        }
        // Comes last because the box runs its own event loop and returns only when closed; the
        // file and view steps are already under way by then.
        if (showAbout) dialogs.ShowAbout(nullptr);
    });
    return app.exec();
}

}  // namespace polyknit::ui
