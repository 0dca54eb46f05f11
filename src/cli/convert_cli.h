// polyknit-convert: the command-line converter. It maps its options onto the same core
// operations the main window runs, so a scripted conversion writes exactly what the window
// would write for the same choices.
#pragma once

#include <iosfwd>

namespace polyknit::cli {

inline constexpr int kExitDone = 0;     // written, or listed
inline constexpr int kExitRefused = 1;  // the program's own message on stderr, nothing written
inline constexpr int kExitUsage = 2;    // bad command line

// Runs polyknit-convert with its command line (argv[0] is the program). Results go to `out`,
// refusals and usage errors to `err`; the progress line is drawn on `err` only when
// `errIsTerminal` and --quiet is not given. Gives the exit status.
int RunConvert(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace polyknit::cli
