// The dialogs the commands ask: the open and save dialogs, the overwrite question and the
// about box. The window asks them through this interface, so tests can answer them.
#pragma once

#include <QString>

class QWidget;

namespace polyknit::ui {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // The chosen file for the Input command, the dialog starting in `folder` (empty: the
    // current folder); empty when cancelled.
    virtual QString ChooseInputFile(QWidget* parent, const QString& folder) {
        (void)folder;
        return OpenFileName(parent);
    }
    // The chosen file for the Output command, `proposed` (a full path) offered; empty when
    // cancelled. The window gives a name chosen without a suffix ".inc".
    virtual QString ChooseOutputFile(QWidget* parent, const QString& proposed) {
        (void)proposed;
        return SaveFileName(parent);
    }
    // "NAME exists. Overwrite?" for the existing file `fileName`: true for Yes.
    virtual bool ConfirmOverwriteOf(QWidget* parent, const QString& fileName) {
        (void)fileName;
        return ConfirmOverwrite(parent);
    }
    // The same questions for dialogs that answer without the folder, proposal or name;
    // unless overridden they answer Cancel (or No).
    virtual QString OpenFileName(QWidget* parent) { return (void)parent, QString(); }
    virtual QString SaveFileName(QWidget* parent) { return (void)parent, QString(); }
    virtual bool ConfirmOverwrite(QWidget* parent) { return (void)parent, false; }
    // Shows the about box modally over `owner` (none at start).
    virtual void ShowAbout(QWidget* owner) = 0;
};

// The file-dialog filters of both commands; the first is preselected.
QString PovRayFilter();
QString AllFilesFilter();

// The platform's dialogs.
class QtDialogs : public Dialogs {
  public:
    QString ChooseInputFile(QWidget* parent, const QString& folder) override;
    QString ChooseOutputFile(QWidget* parent, const QString& proposed) override;
    bool ConfirmOverwriteOf(QWidget* parent, const QString& fileName) override;
    void ShowAbout(QWidget* owner) override;
};

}  // namespace polyknit::ui
