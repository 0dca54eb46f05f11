/*
 * Reads and writes the window's settings through a QSettings object opened anew for each call.
 * Readers give a default where a key is missing, and writers sync before they return. Changes to
 * the recent files read the stored list, edit it and write it back whole.
 */
#include "ui/user_settings.h"

#include <QFileInfo>
#include <QSettings>

namespace polyknit::ui {

namespace {

QSettings Store() { return QSettings(QStringLiteral("Polyknit"), QStringLiteral("Polyknit")); }

QString Key(const char* name) { return QStringLiteral("Settings/") + QLatin1String(name); }

void WriteRecent(const QStringList& files) {
    QSettings settings = Store();
    settings.setValue(Key("RecentFiles"), files);
    settings.sync();
}

}  // namespace

QString LastFolder() { return Store().value(Key("LastFolder")).toString(); }

void KeepLastFolder(const QString& chosenFile) {
    QSettings settings = Store();
    settings.setValue(Key("LastFolder"), QFileInfo(chosenFile).absolutePath());
    settings.sync();
}

QStringList RecentFiles() {
    QStringList files = Store().value(Key("RecentFiles")).toStringList();
    // The stored list is not taken as it stands: empty and repeated entries go before the cap is
    // applied, so they use up no places.
    files.removeAll(QString());
    files.removeDuplicates();
    while (files.size() > kMaxRecentFiles) files.removeLast();
    return files;
}

void AddRecentFile(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList files = RecentFiles();
    // Removing before prepending moves a known file to the front: adding C to A, B, C gives C, A,
    // B.
    files.removeAll(full);
    files.prepend(full);
    while (files.size() > kMaxRecentFiles) files.removeLast();
    WriteRecent(files);
}

void RemoveRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    // The path is compared as given, not made absolute, so pass an entry as RecentFiles returns
    // it.
    files.removeAll(path);
    WriteRecent(files);
}

bool ShowAboutAtStart() { return Store().value(Key("ShowAboutAtStart"), true).toBool(); }

void SetShowAboutAtStart(bool show) {
    QSettings settings = Store();
    settings.setValue(Key("ShowAboutAtStart"), show);
    settings.sync();
}

bool SmoothLinesSetting() { return Store().value(Key("SmoothLines"), false).toBool(); }

void KeepSmoothLinesSetting(bool on) {
    QSettings settings = Store();
    settings.setValue(Key("SmoothLines"), on);
    settings.sync();
}

}  // namespace polyknit::ui
