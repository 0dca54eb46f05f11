// Main: starts the window, opens a file named on the command line and shows the about box.
#pragma once

namespace polyknit::ui {

// polyknit [--no-about] [FILE]. The about box at start is also skipped when the environment
// variable POLYKNIT_NO_ABOUT is set (non-empty). POLYKNIT_VIEW holds view options for
// screenshots, applied after FILE is loaded (MainWindow::ApplyViewOptions).
int Main(int argc, char** argv);

}  // namespace polyknit::ui
