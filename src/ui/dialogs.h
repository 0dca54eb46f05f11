// The dialogs the commands ask: the open and save dialogs, the overwrite question and the
// about box. The window asks them through this interface, so tests can answer them.
#pragma once

#include <QString>

class QWidget;

namespace polyknit::ui {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // The chosen file for the Input command; empty when cancelled.
    virtual QString OpenFileName(QWidget* parent) = 0;
    // The chosen file for the Output command; empty when cancelled.
    virtual QString SaveFileName(QWidget* parent) = 0;
    // "File exists. Overwrite?": true for Yes.
    virtual bool ConfirmOverwrite(QWidget* parent) = 0;
    // Shows the about box modally over `owner` (none at start).
    virtual void ShowAbout(QWidget* owner) = 0;
};

// The file-dialog filters of both commands; the first is preselected.
QString PovRayFilter();
QString AllFilesFilter();

// The platform's dialogs.
class QtDialogs : public Dialogs {
  public:
    QString OpenFileName(QWidget* parent) override;
    QString SaveFileName(QWidget* parent) override;
    bool ConfirmOverwrite(QWidget* parent) override;
    void ShowAbout(QWidget* owner) override;
};

}  // namespace polyknit::ui
