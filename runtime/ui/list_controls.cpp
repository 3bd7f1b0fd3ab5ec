// The list controls declared in controls.h: the item list ListBox and
// DropDownListBox share (order, selection, the user's picks) and each one's widget.

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <algorithm>
#include <cctype>

#include "runtime/ui/controls.h"
#include "runtime/ui/detail/drop_down.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The platform's sorted lists order without regard to case; equal texts
// keep the order in which they came.
bool sort_less(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // toupper is undefined for negative values, so bytes above 127 go through unsigned char.
        int x = std::toupper(static_cast<unsigned char>(a[i]));
        int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Texts that differ only in case fall back to byte order: "Ab" comes before "ab" whichever was
    // added first.
    return a < b;
}

// Lists drop down as lists, not as menus the height of the screen.
class ListPopupStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// One style serves all drop-downs, because setStyle does not take ownership. The application owns
// it; the QPointer turns null when it is deleted, and the next call makes a new one.
QStyle* list_popup_style() {
    static QPointer<ListPopupStyle> style;
    if (!style) {
        style = new ListPopupStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

detail::DropDownWidget::DropDownWidget() {
    setStyle(list_popup_style());
}

// Turns list_height, in pixels, into a number of rows: 200 with rows of 16 shows 12. An empty list
// has no row to measure, so the font's height stands in, and at least one row is shown.
void detail::DropDownWidget::showPopup() {
    int row = view()->sizeHintForRow(0);
    if (row <= 0) row = fontMetrics().height();
    setMaxVisibleItems(std::max(1, list_height / row));
    QComboBox::showPopup();
}

// ---- ListControl

ListControl::ListControl(QWidget* widget) : Control(widget) {}

// Sorting moves the rows, so the selection is remembered by its text and looked up again
// afterwards. Switching sorting off leaves the present order.
void ListControl::Sorted(bool s) {
    sorted_ = s;
    if (s) {
        std::string sel = SelectedItem();
        std::stable_sort(items_.begin(), items_.end(), sort_less);
        if (selected_ > 0) {
            auto it = std::find(items_.begin(), items_.end(), sel);
            selected_ = static_cast<int>(it - items_.begin()) + 1;
        }
        sync_widget();
    }
}

// The 1-based place for a new item, after any equal ones: "Bee" added to Ant, Bee, Cat gets 3.
// Relies on items_ already being in sort_less order.
int ListControl::sorted_position(const std::string& item) const {
    auto it = std::upper_bound(items_.begin(), items_.end(), item, sort_less);
    return static_cast<int>(it - items_.begin()) + 1;
}

int ListControl::AddItem(const std::string& item) {
    int pos = sorted_ ? sorted_position(item) : TotalItems() + 1;
    items_.insert(items_.begin() + (pos - 1), item);
    // Keeps the same item selected: with 3 selected, an insertion at 2 makes it 4.
    if (selected_ >= pos) ++selected_;
    sync_added(pos);
    return pos;
}

// In a sorted list the index is only checked for being at least 1, and the sort order decides the
// place. In an unsorted one an index past the end appends.
int ListControl::InsertItem(const std::string& item, int index) {
    if (index < 1) return -1;
    int pos = sorted_ ? sorted_position(item) : std::min(index, TotalItems() + 1);
    items_.insert(items_.begin() + (pos - 1), item);
    if (selected_ >= pos) ++selected_;
    sync_widget();
    return pos;
}

// Returns how many items remain, so 0 means the list is now empty and -1 that the index was out of
// range. Deleting the selected item leaves nothing selected.
int ListControl::DeleteItem(int index) {
    if (index < 1 || index > TotalItems()) return -1;
    items_.erase(items_.begin() + (index - 1));
    if (selected_ == index)
        selected_ = 0;
    else if (selected_ > index)
        --selected_;
    sync_widget();
    return TotalItems();
}

int ListControl::Reset() {
    items_.clear();
    selected_ = 0;
    sync_widget();
    return 1;
}

// The search begins after start, so 0 covers the whole list and passing the last hit finds the
// next one. It does not wrap around.
int ListControl::FindItem(const std::string& text, int start) const {
    if (start < 0) return -1;
    for (int i = start + 1; i <= TotalItems(); ++i)
        if (starts_with_name(items_[i - 1], text)) return i;
    return -1;
}

int ListControl::SelectItem(const std::string& item, int start) {
    if (start < 0) return -1;
    int i = FindItem(item, start);
    // No match gives 0, not FindItem's -1, and leaves the selection alone.
    if (i < 1) return 0;
    selected_ = i;
    sync_selection();
    return i;
}

// Index 0 is valid and clears the selection.
int ListControl::SelectItem(int index) {
    if (index < 0 || index > TotalItems()) return -1;
    selected_ = index;
    sync_selection();
    return index;
}

std::string ListControl::SelectedItem() const {
    return selected_ > 0 && selected_ <= TotalItems() ? items_[selected_ - 1] : std::string();
}

int ListControl::SelectedIndex() const {
    return selected_ > 0 ? selected_ : 0;
}

std::string ListControl::Text(int i) const {
    return i >= 1 && i <= TotalItems() ? items_[i - 1] : std::string();
}

// Does what a click does. sync_selection keeps the widget's own signals quiet, so the event is
// raised here by hand.
void ListControl::user_pick(int index) {
    if (index < 1 || index > TotalItems() || !take_focus()) return;
    selected_ = index;
    sync_selection();
    TriggerEvent("selectionchanged", {Value(index)});
}

void ListControl::user_double_click_item(int index) {
    if (!usable() || index < 1 || index > TotalItems()) return;
    std::weak_ptr<Object*> life = this->life();
    user_pick(index);
    // A selectionchanged handler may have destroyed this control, so life is tested before
    // usable() touches the object.
    if (life.expired() || !usable()) return;
    TriggerEvent("doubleclicked", {Value(index)});
}

// ---- ListBox

ListBox::ListBox() : ListControl(new QListWidget()) {}

QListWidget* ListBox::list() const {
    return static_cast<QListWidget*>(widget());
}

void ListBox::MultiSelect(bool m) {
    multi_ = m;
    list()->setSelectionMode(m ? QAbstractItemView::MultiSelection
                               : QAbstractItemView::SingleSelection);
}

int ListBox::SetState(int index, bool selected) {
    if (index < 1 || index > TotalItems()) return -1;
    if (!multi_) return SelectItem(selected ? index : 0) < 0 ? -1 : 1;
    // states_ can be shorter than items_, since MultiSelect does not size it; added entries start
    // unselected.
    states_.resize(items_.size(), false);
    states_[index - 1] = selected;
    syncing_ = true;
    if (auto* it = list()->item(index - 1)) it->setSelected(selected);
    syncing_ = false;
    return 1;
}

int ListBox::State(int index) const {
    if (index < 1 || index > TotalItems()) return -1;
    if (!multi_) return selected_ == index ? 1 : 0;
    return index - 1 < static_cast<int>(states_.size()) && states_[index - 1] ? 1 : 0;
}

int ListBox::TotalSelected() const {
    if (!multi_) return selected_ > 0 ? 1 : 0;
    return static_cast<int>(std::count(states_.begin(), states_.end(), true));
}

// Rebuilds all rows from items_, which holds the truth. The multi-select states are cleared, as
// they are kept by position and would otherwise land on other items.
void ListBox::sync_widget() {
    syncing_ = true;
    QSignalBlocker b(list());
    list()->clear();
    for (const std::string& s : items_) list()->addItem(qs(s));
    if (multi_) states_.assign(items_.size(), false);
    syncing_ = false;
    sync_selection();
}

void ListBox::sync_added(int pos) {
    // A multi-select list forgets its states on every change, as a rebuild does.
    if (multi_) {
        sync_widget();
        return;
    }
    // The widget moves its current and selected row along with the rows
    // before it; setting them again would lay the whole list out anew.
    syncing_ = true;
    {
        QSignalBlocker b(list());
        list()->insertItem(pos - 1, qs(items_[pos - 1]));
    }
    syncing_ = false;
}

void ListBox::sync_selection() {
    syncing_ = true;
    QSignalBlocker b(list());
    if (!multi_) {
        list()->clearSelection();
        // selected_ counts from 1 and Qt's rows from 0; with nothing selected this passes -1,
        // which means no current row.
        list()->setCurrentRow(selected_ - 1);
        if (selected_ > 0) list()->item(selected_ - 1)->setSelected(true);
    }
    syncing_ = false;
}

void ListBox::attached() {
    QObject::connect(list(), &QListWidget::currentRowChanged, list(), [this](int row) {
        if (syncing_ || row < 0) return;
        run_action([this, row] {
            selected_ = row + 1;
            if (multi_) {
                states_.resize(items_.size(), false);
                states_[row] = list()->item(row)->isSelected();
            }
            TriggerEvent("selectionchanged", {Value(row + 1)});
        });
    });
    QObject::connect(list(), &QListWidget::itemDoubleClicked, list(), [this](QListWidgetItem* it) {
        // The action gets the row number, not the item pointer, which a rebuild of the list would
        // leave dangling.
        int row = list()->row(it);
        run_action([this, row] { TriggerEvent("doubleclicked", {Value(row + 1)}); });
    });
}

// ---- DropDownListBox

DropDownListBox::DropDownListBox() : ListControl(new detail::DropDownWidget()) {}

QComboBox* DropDownListBox::combo() const {
    return static_cast<QComboBox*>(widget());
}

void DropDownListBox::AllowEdit(bool a) {
    allow_edit_ = a;
    combo()->setEditable(a);
    if (a) {
        // Otherwise Qt would add typed text to the combo's rows on Enter, and they would no longer
        // match items_.
        combo()->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(combo()->lineEdit(), &QLineEdit::editingFinished, combo(),
                         [this] { run_action([this] { leaving(); }); });
    }
}

std::string DropDownListBox::Text() const {
    if (allow_edit_) return combo()->currentText().toStdString();
    return SelectedItem();
}

void DropDownListBox::Text(const std::string& t) {
    if (allow_edit_) {
        syncing_ = true;
        QSignalBlocker b(combo());
        combo()->setEditText(qs(t));
        syncing_ = false;
        // Text set by the program counts as committed, so leaving() raises no modified event for
        // it.
        committed_ = Text();
        return;
    }
    auto it = std::find(items_.begin(), items_.end(), t);
    if (it != items_.end()) {
        selected_ = static_cast<int>(it - items_.begin()) + 1;
        sync_selection();
    } else if (t.empty()) {
        // An empty text clears the choice: the box shows nothing, and the
        // next pick of any entry is a change.
        selected_ = 0;
        sync_selection();
    }
}

void DropDownListBox::user_type(const std::string& text) {
    if (!allow_edit_ || !take_focus()) return;
    combo()->setEditText(qs(text));
    leaving();
}

// A pick raises selectionchanged, then modified if the text differs. With "A" committed and "B"
// picked, sync_selection commits "B"; picked() puts "A" back so that leaving() sees the change.
void DropDownListBox::user_pick(int index) {
    if (!usable() || index < 1 || index > TotalItems()) return;
    std::string before = committed_;
    std::weak_ptr<Object*> life = this->life();
    ListControl::user_pick(index);
    if (!life.expired()) picked(before);
}

void DropDownListBox::picked(const std::string& committed_before) {
    // The runtime's own selection update took the new text as committed.
    committed_ = committed_before;
    // An editable box waits with modified until its edit is left, since the user may go on typing.
    if (!allow_edit_) leaving();
}

void DropDownListBox::leaving() {
    std::string now = Text();
    if (now == committed_) return;
    // Committed before the event, so a second call, from the handler or from editingFinished after
    // a focus change, finds nothing new.
    committed_ = now;
    TriggerEvent("modified");
}

void DropDownListBox::sync_widget() {
    syncing_ = true;
    {
        QSignalBlocker b(combo());
        // clear() also empties the edit field, so text typed but not in the list is saved here and
        // put back below.
        std::string edit = allow_edit_ ? combo()->currentText().toStdString() : std::string();
        combo()->clear();
        for (const std::string& s : items_) combo()->addItem(qs(s));
        // Qt selects the first row added to an empty combo; this restores the real choice, or
        // none.
        combo()->setCurrentIndex(selected_ - 1);
        if (allow_edit_ && selected_ == 0) combo()->setEditText(qs(edit));
    }
    syncing_ = false;
    // An editable box keeps its old committed_, so typing still pending is reported when it is
    // left.
    if (!allow_edit_) committed_ = Text();
}

void DropDownListBox::sync_selection() {
    syncing_ = true;
    {
        QSignalBlocker b(combo());
        combo()->setCurrentIndex(selected_ - 1);
    }
    syncing_ = false;
    committed_ = Text();
}

void DropDownListBox::attached() {
    // activated comes only from the user, even when the same entry is chosen again; then
    // selectionchanged is raised but modified is not.
    QObject::connect(combo(), &QComboBox::activated, combo(), [this](int row) {
        if (syncing_ || row < 0) return;
        run_action([this, row] {
            // Taken before the event, because a handler that selects or resets items changes
            // committed_.
            std::string before = committed_;
            std::weak_ptr<Object*> life = this->life();
            selected_ = row + 1;
            TriggerEvent("selectionchanged", {Value(row + 1)});
            if (!life.expired()) picked(before);
        });
    });
}

}  // namespace rt
