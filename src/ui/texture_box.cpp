/*
 * Joins an edit field and a list into one widget and passes their input on as signals. A choice in
 * the list fills the field before the row is reported, while SetCurrentQuietly fills the field
 * itself. Key releases are caught by an event filter on the field.
 */
#include "ui/texture_box.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace polyknit::ui {

TextureBox::TextureBox(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), list_(new EntryList(false, this)) {
    edit_->setObjectName(QStringLiteral("textureBox_edit"));
    list_->setObjectName(QStringLiteral("textureBox_list"));
    // This object then sees the field's events in eventFilter before the field handles them.
    edit_->installEventFilter(this);
    connect(list_, &EntryList::EntryChosen, this, [this](int row) {
        // A row outside the list, such as -1, has no item and leaves the field's text as it is.
        if (QListWidgetItem* entry = list_->item(row)) edit_->setText(entry->text());
        emit EntryChosen(row);
    });
}

void TextureBox::resizeEvent(QResizeEvent* event) {
    const int editHeight = edit_->sizeHint().height();
    edit_->setGeometry(0, 0, width(), editHeight);
    list_->setGeometry(0, editHeight, width(), height() - editHeight);
    QWidget::resizeEvent(event);
}

void TextureBox::Clear() {
    list_->clear();
    edit_->clear();
}

void TextureBox::AddEntry(const QString& text) { list_->AddEntry(text); }

void TextureBox::SetCurrentQuietly(int row) {
    list_->SetCurrentQuietly(row);
    if (QListWidgetItem* entry = list_->item(row)) edit_->setText(entry->text());
}

int TextureBox::CurrentRow() const { return list_->currentRow(); }

void TextureBox::SelectText() { edit_->selectAll(); }

void TextureBox::FocusEdit() { edit_->setFocus(Qt::OtherFocusReason); }

bool TextureBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its presses; it is released once.
        if (!key->isAutoRepeat()) emit KeyReleased(key->key(), edit_->text());
    }
    // The release is only observed, not consumed, so the field still gets it.
    return QWidget::eventFilter(watched, event);
}

}  // namespace polyknit::ui
