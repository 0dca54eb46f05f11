// A list whose entries are chosen (and, for the mesh list, checked) only through the signals
// below, in the order the window maps onto the core's operations: a click on an entry's
// check box reports the new check mark first and then the choice of the entry. Setting the current
// entry or a check mark from code reports nothing.
#pragma once

#include <QListWidget>
#include <functional>

namespace polyknit::ui {

class EntryList : public QListWidget {
    Q_OBJECT
  public:
    explicit EntryList(bool checkable, QWidget* parent = nullptr);

    // Appends an entry (checked, for a checkable list) without reporting it.
    void AddEntry(const QString& text);
    // Makes `row` current without reporting it.
    void SetCurrentQuietly(int row);
    bool IsChecked(int row) const;
    // Checks or unchecks every entry without reporting it.
    void SetAllCheckedQuietly(bool checked);
    // A second column: the text `side` gives for each row, drawn at the entry's right end.
    void SetSideText(std::function<QString(int)> side);
    QString SideText(int row) const { return side_ ? side_(row) : QString(); }
    // The check box of entry `row`, in viewport coordinates.
    QRect CheckBoxRect(int row) const;

  signals:
    void EntryChecked(int row, bool checked);  // the user changed a check mark
    void EntryChosen(int row);                 // the user made an entry current (or clicked it)

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Toggle(int row);

    bool checkable_;
    std::function<QString(int)> side_;
};

}  // namespace polyknit::ui
