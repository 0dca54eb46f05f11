// The texture box: a one-line edit field over an always visible, unsorted list of texture names.
// Choosing an entry shows its name in the edit field; a released key in the edit field is
// reported with Qt's key value and the field's text.
#pragma once

#include <QWidget>

#include "ui/entry_list.h"

class QLineEdit;

namespace polyknit::ui {

class TextureBox : public QWidget {
    Q_OBJECT
  public:
    explicit TextureBox(QWidget* parent = nullptr);

    void Clear();
    void AddEntry(const QString& text);
    // Makes `row` current and shows its name in the edit field, without reporting it.
    void SetCurrentQuietly(int row);
    int CurrentRow() const;
    void SelectText();
    void FocusEdit();

    QLineEdit* Edit() const { return edit_; }
    EntryList* List() const { return list_; }

  signals:
    void EntryChosen(int row);
    void KeyReleased(int key, const QString& text);  // Qt's key value

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLineEdit* edit_;
    EntryList* list_;
};

}  // namespace polyknit::ui
