/*
 * Handles mouse and key input itself: a left press or the space key goes through Toggle and the
 * emits here, while other keys go to the base class with signals blocked and are reported
 * afterwards if the current row moved. The blocking also silences EntryList's own signals, so each
 * emit has to come after the blocker's scope has ended. Side texts are not stored in the items;
 * the delegate asks the list for them at paint time.
 */
#include "ui/entry_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace polyknit::ui {

namespace {

// Draws an entry as usual, then its side text right-aligned in grey over the free end of the row.
class SideTextDelegate : public QStyledItemDelegate {
  public:
    SideTextDelegate(const EntryList* list, QObject* parent)
        : QStyledItemDelegate(parent), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class paints the row's background too, so it goes first or it would cover the
        // side text.
        QStyledItemDelegate::paint(painter, option, index);
        const QString side = list_->SideText(index.row());
        if (side.isEmpty()) return;
        const QRect area = option.rect.adjusted(0, 0, -4, 0);
        // An entry text of 60 pixels and a side text of 50 need 60 + 40 + 50 = 150 pixels; a
        // narrower area shows no side text rather than an overlap.
        const int own = option.fontMetrics.horizontalAdvance(index.data().toString()) + 40;
        if (area.width() < own + option.fontMetrics.horizontalAdvance(side)) return;
        painter->save();
        painter->setPen(option.state & QStyle::State_Selected
                            ? option.palette.color(QPalette::HighlightedText)
                            : option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, side);
        painter->restore();
    }

  private:
    const EntryList* list_;
};

}  // namespace

EntryList::EntryList(bool checkable, QWidget* parent) : QListWidget(parent), checkable_(checkable) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformItemSizes(true);
}

void EntryList::AddEntry(const QString& text) {
    const QSignalBlocker block(this);
    auto* item = new QListWidgetItem(text);
    // The list toggles check marks itself (Toggle), so the view's own toggling stays off.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (checkable_) item->setCheckState(Qt::Checked);
    addItem(item);
}

void EntryList::SetCurrentQuietly(int row) {
    const QSignalBlocker block(this);
    setCurrentRow(row);
}

void EntryList::SetAllCheckedQuietly(bool checked) {
    const QSignalBlocker block(this);
    for (int row = 0; row < count(); ++row)
        item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void EntryList::SetSideText(std::function<QString(int)> side) {
    side_ = std::move(side);
    setItemDelegate(new SideTextDelegate(this, this));
    viewport()->update();
}

// False for a row outside the list, and for entries of a list that is not checkable, whose unset
// check state reads as unchecked.
bool EntryList::IsChecked(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry && entry->checkState() == Qt::Checked;
}

// Asks the style where it puts the box, using an option filled like the one for painting. The
// empty rectangle returned otherwise contains no point, so a press cannot hit it.
QRect EntryList::CheckBoxRect(int row) const {
    QListWidgetItem* entry = item(row);
    if (!checkable_ || !entry) return QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(entry);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = entry->checkState();
    option.text = entry->text();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void EntryList::Toggle(int row) {
    QListWidgetItem* entry = item(row);
    if (!entry) return;
    const bool checked = entry->checkState() != Qt::Checked;
    {
        const QSignalBlocker block(this);
        entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    emit EntryChecked(row, checked);
}

// The entry becomes current before any signal goes out, so receivers already see the new row. A
// double click comes here as well and counts as another press: on a check box it toggles a second
// time.
void EntryList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QListWidgetItem* entry = itemAt(event->position().toPoint());
    if (!entry) return;
    const int row = this->row(entry);
    setFocus(Qt::MouseFocusReason);
    SetCurrentQuietly(row);
    if (checkable_ && CheckBoxRect(row).contains(event->position().toPoint())) Toggle(row);
    emit EntryChosen(row);
}

void EntryList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Dragging over the entries neither chooses nor selects.
void EntryList::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void EntryList::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void EntryList::keyPressEvent(QKeyEvent* event) {
    if (checkable_ && event->key() == Qt::Key_Space && currentRow() >= 0) {
        const int row = currentRow();
        Toggle(row);
        emit EntryChosen(row);
        return;
    }
    // The base class moves the current row silently; comparing before and after turns an arrow key
    // at the end of the list into no report.
    const int before = currentRow();
    {
        const QSignalBlocker block(this);
        QListWidget::keyPressEvent(event);
    }
    if (currentRow() != before && currentRow() >= 0) emit EntryChosen(currentRow());
}

}  // namespace polyknit::ui
