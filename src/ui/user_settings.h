// What the window keeps between runs besides its geometry: the folder last used by a file
// dialog, the recent input files, whether the about box shows at start and whether the
// preview smooths its lines. Application "Polyknit", section "Settings", keys "LastFolder",
// "RecentFiles", "ShowAboutAtStart" and "SmoothLines".
#pragma once

#include <QString>
#include <QStringList>

namespace polyknit::ui {

inline constexpr int kMaxRecentFiles = 8;

// The folder the last chosen file stands in; empty before any choice.
QString LastFolder();
void KeepLastFolder(const QString& chosenFile);

// The recent input files, the latest first, at most kMaxRecentFiles, each once.
QStringList RecentFiles();
// Puts `path` (made absolute) first, dropping an older place of it and the oldest beyond the cap.
void AddRecentFile(const QString& path);
void RemoveRecentFile(const QString& path);

// True until the user unticks "Show at start" in the about box.
bool ShowAboutAtStart();
void SetShowAboutAtStart(bool show);

// False until the user turns View > Smooth Lines on.
bool SmoothLinesSetting();
void KeepSmoothLinesSetting(bool on);

}  // namespace polyknit::ui
