// lstTxture: a one-line edit field over an always visible, unsorted list of texture names.
// Choosing an entry shows its name in the edit field; a released key in the edit field is
// reported with its key code (13 for Enter) and the field's text.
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
    void KeyReleased(int keyCode, const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLineEdit* edit_;
    EntryList* list_;
};

// The key code reported for a released key: 13 for Enter and Return, Qt's key value otherwise.
int KeyCode(int qtKey);

}  // namespace polyknit::ui
