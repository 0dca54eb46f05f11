/*
 * Answers the window's questions with Qt's own file dialogs and message box. Each call blocks in a
 * modal dialog until the user answers, and a cancelled file dialog gives an empty string.
 */
#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/about_box.h"

namespace polyknit::ui {

QString PovRayFilter() { return QStringLiteral("POV-Ray Files (*.inc *.pov)"); }
QString AllFilesFilter() { return QStringLiteral("All Files (*)"); }

namespace {

// Qt separates the filters of one dialog with ";;".
QString Filters() { return PovRayFilter() + QStringLiteral(";;") + AllFilesFilter(); }

}  // namespace

QString QtDialogs::ChooseInputFile(QWidget* parent, const QString& folder) {
    // Naming the filter here preselects it; the user's final choice of filter, written back to it,
    // is not used.
    QString selected = PovRayFilter();
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), folder, Filters(),
                                        &selected);
}

QString QtDialogs::ChooseOutputFile(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent, QStringLiteral("Output File"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({PovRayFilter(), AllFilesFilter()});
    // Added to a name typed without a suffix: "mesh" becomes "mesh.inc".
    dialog.setDefaultSuffix(QStringLiteral("inc"));
    // The question about an existing file is the program's own (ConfirmOverwrite).
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted) return QString();
    // value(0) gives an empty string rather than failing on an empty list.
    return dialog.selectedFiles().value(0);
}

// Yes is the default button, so Enter overwrites; any answer other than Yes counts as a refusal.
bool QtDialogs::ConfirmOverwriteOf(QWidget* parent, const QString& fileName) {
    const auto answer = QMessageBox::warning(parent, QStringLiteral("File exists"),
                                             QStringLiteral("%1 exists. Overwrite?").arg(fileName),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void QtDialogs::ShowAbout(QWidget* owner) {
    // Loaded anew every time it is shown.
    AboutBox box(owner);
    box.exec();
}

}  // namespace polyknit::ui
