/*
 * Holds a window's menu as a tree of items under a hidden root, and turns keys and names into
 * items, codes and pictures. Every item added below the root carries a pointer to the menu,
 * through which changes of text or state reach the window once there is one. A key press becomes a
 * code in key_code_from_qt, item_for_shortcut finds the first choosable item with that code, and
 * choose() raises its clicked event. parse_key and shortcut_text convert the same codes from and
 * to text. stock_icon tries the icon theme, then the Qt style, then draws a picture itself.
 */
#include "runtime/ui/menu.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <cctype>
#include <map>

#include "runtime/base/names.h"
#include "runtime/ui/detail/access.h"
#include "runtime/ui/detail/keys.h"
#include "runtime/ui/key_codes.h"
#include "runtime/ui/window.h"

namespace rt {

// ---- MenuItem

MenuItem::MenuItem(std::string name, std::string text)
    : Object(std::move(name)), text_(std::move(text)) {}

// Removes the children from the back, so the last one added goes first, each taking its own
// subtree with it.
MenuItem::~MenuItem() {
    while (!items_.empty()) items_.pop_back();
}

MenuItem* MenuItem::add(std::string name, std::string text) {
    auto child = std::make_unique<MenuItem>(std::move(name), std::move(text));
    // The root only holds the top-level items and is no item itself, so they get a null parent and
    // walks up the tree, as in choosable(), end at them.
    child->parent_ = menu_ && this == &menu_->root_ ? nullptr : this;
    child->menu_ = menu_;
    MenuItem* p = child.get();
    items_.push_back(std::move(child));
    // items_ owns the child; this list holds plain pointers in the same order for find(). They
    // stay valid when items_ grows, because the items themselves do not move.
    item_ptrs_.push_back(p);
    changed();
    return p;
}

Window* MenuItem::ParentWindow() const {
    return menu_ ? menu_->ParentWindow() : nullptr;
}

// Does nothing until the menu has a window, so a menu can be built first and attached later.
void MenuItem::changed() {
    if (menu_ && menu_->window_) menu_->window_->sync_menu_states();
}

MenuItem& MenuItem::Text(std::string t) {
    text_ = std::move(t);
    changed();
    return *this;
}
MenuItem& MenuItem::Shortcut(int code) {
    // The window is not told, but item_for_shortcut reads the code afresh at each lookup, so a new
    // shortcut works from the next key press.
    shortcut_ = code;
    return *this;
}
MenuItem& MenuItem::MicroHelp(std::string t) {
    microhelp_ = std::move(t);
    return *this;
}
MenuItem& MenuItem::ToolbarItemName(std::string n) {
    tb_name_ = std::move(n);
    return *this;
}
MenuItem& MenuItem::ToolbarItemText(std::string t) {
    tb_text_ = std::move(t);
    return *this;
}
MenuItem& MenuItem::ToolbarItemSpace(int s) {
    tb_space_ = s;
    return *this;
}
MenuItem& MenuItem::ToolbarItemOrder(int o) {
    tb_order_ = o;
    return *this;
}
MenuItem& MenuItem::ToolbarItemDown(bool d) {
    tb_down_ = d;
    return *this;
}
MenuItem& MenuItem::ToolbarItemDownColumns(int c) {
    tb_down_columns_ = c;
    return *this;
}
MenuItem& MenuItem::Enabled(bool e) {
    enabled_ = e;
    changed();
    return *this;
}
MenuItem& MenuItem::Visible(bool v) {
    visible_ = v;
    changed();
    return *this;
}
MenuItem& MenuItem::Checked(bool c) {
    checked_ = c;
    changed();
    return *this;
}

bool MenuItem::choosable() const {
    if (is_separator()) return false;
    // A disabled or hidden item also rules out everything below it, even where the lower items are
    // themselves enabled and visible.
    for (const MenuItem* p = this; p; p = p->parent_)
        if (!p->enabled_ || !p->visible_) return false;
    if (Window* w = ParentWindow())
        if (w->blocked()) return false;
    return true;
}

bool MenuItem::choose() {
    // Checked here as well as in the lookups, so a direct call cannot raise clicked on a disabled
    // item or in a blocked window.
    if (!choosable()) return false;
    TriggerEvent("clicked");
    return true;
}

// Unlike choose(), this works for disabled items too, so their help text still shows.
void MenuItem::highlight() {
    if (is_separator()) return;
    if (Window* w = ParentWindow()) w->SetMicroHelp(microhelp_);
    TriggerEvent("selected");
}

// Searches depth first: an item's whole subtree comes before its next sibling, and of two items
// with the same name the first in that order is returned.
MenuItem* MenuItem::find(std::string_view name) const {
    for (MenuItem* c : item_ptrs_) {
        if (same_name(c->name(), name)) return c;
        if (MenuItem* f = c->find(name)) return f;
    }
    return nullptr;
}

// ---- Menu

Menu::Menu() : root_("", "") {
    // add() copies this pointer from parent to child, so it must be set before the first item is
    // added.
    root_.menu_ = this;
}

Menu::~Menu() {
    // root_ is destroyed after this body, so from here on a changed() call from one of its items
    // no longer reaches the window.
    window_ = nullptr;
}

MenuItem* Menu::add(std::string name, std::string text) {
    return root_.add(std::move(name), std::move(text));
}

MenuItem* Menu::item(std::string_view name) const {
    return root_.find(name);
}

namespace {
// Puts each item before its own children, which is the order in which item_for_shortcut looks for
// a match.
void collect(const MenuItem& it, std::vector<MenuItem*>& out) {
    for (MenuItem* c : it.items()) {
        out.push_back(c);
        collect(*c, out);
    }
}
}  // namespace

std::vector<MenuItem*> Menu::all_items() const {
    std::vector<MenuItem*> out;
    collect(root_, out);
    return out;
}

MenuItem* Menu::item_for_shortcut(int code) const {
    // Code 0 is what key_code_from_qt and parse_key return for a key they do not know, so it must
    // not match an item that has no shortcut.
    if (code == 0) return nullptr;
    for (MenuItem* it : all_items())
        if (it->Shortcut() == code && it->choosable()) return it;
    return nullptr;
}

// ---- stock pictures

namespace {

QIcon drawn_icon(std::string_view name) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkBlue);
    p.drawRect(1, 1, 13, 13);
    // Cut after decoding, so that a multi-byte UTF-8 character is not split.
    QString label = QString::fromUtf8(name.data(), int(name.size())).left(2);
    QFont f = p.font();
    f.setPixelSize(8);
    p.setFont(f);
    p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, label);
    return QIcon(pm);
}

// A printer: paper in, body, paper out. With `setup` a small gear-like
// mark stands beside it, for printer setup.
QIcon printer_icon(bool setup) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 4);  // paper in
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(1, 5, 13, 6);  // body
    p.setBrush(Qt::white);
    p.drawRect(4, 9, 7, 5);  // paper out
    p.setPen(QColor(0, 128, 0));
    p.drawPoint(12, 7);
    if (setup) {
        p.setPen(Qt::darkBlue);
        p.setBrush(Qt::yellow);
        p.drawEllipse(QPoint(12, 12), 3, 3);
    }
    return QIcon(pm);
}

// Two heads and shoulders: the people of a team.
QIcon team_icon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    for (int x : {4, 11}) {
        p.setBrush(QColor(230, 190, 150));
        p.drawEllipse(QPoint(x, 4), 2, 2);
        p.setBrush(x == 4 ? QColor(40, 90, 170) : QColor(170, 60, 40));
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse, closed by a flat line: the shoulders.
        p.drawChord(QRect(x - 4, 8, 8, 10), 0, 180 * 16);
    }
    return QIcon(pm);
}

}  // namespace

QIcon stock_icon(std::string_view name) {
    static const std::map<std::string, std::pair<const char*, int>> table = {
        // picture name -> (theme icon, standard pixmap or -1)
        {"PRINT!", {"document-print", -1}},
        {"LAYER!", {"document-print-preview", QStyle::SP_FileDialogContentsView}},
        {"SEARCH!", {"edit-find", QStyle::SP_FileDialogContentsView}},
        {"FIND!", {"edit-find", QStyle::SP_FileDialogContentsView}},
        {"FINDNEXT!", {"go-next", QStyle::SP_ArrowForward}},
        {"REPLACE!", {"edit-find-replace", QStyle::SP_BrowserReload}},
        {"EXIT!", {"application-exit", QStyle::SP_DialogCloseButton}},
        {"SAVE!", {"document-save", QStyle::SP_DialogSaveButton}},
        {"SAVEAS!", {"document-save-as", QStyle::SP_DialogSaveButton}},
        {"NEW!", {"document-new", QStyle::SP_FileIcon}},
        {"CHECKOUT!", {"document-export", QStyle::SP_ArrowUp}},
        {"LISTVIEW!", {"view-list-details", QStyle::SP_FileDialogListView}},
        {"TREEVIEW!", {"view-list-tree", QStyle::SP_FileDialogDetailedView}},
        {"VCRFIRST!", {"go-first", QStyle::SP_MediaSkipBackward}},
        {"VCRPRIOR!", {"go-previous", QStyle::SP_MediaSeekBackward}},
        {"VCRNEXT!", {"go-next", QStyle::SP_MediaSeekForward}},
        {"VCRLAST!", {"go-last", QStyle::SP_MediaSkipForward}},
        {"QUERY!", {"system-search", QStyle::SP_FileDialogInfoView}},
        {"RETRIEVECANCEL!", {"process-stop", QStyle::SP_BrowserStop}},
        {"USEROBJECT!", {"x-office-spreadsheet", QStyle::SP_DirIcon}},
        {"TILE!", {"view-grid", QStyle::SP_TitleBarNormalButton}},
        {"HORIZONTAL!", {"view-split-top-bottom", QStyle::SP_ToolBarHorizontalExtensionButton}},
        {"CASCADE!", {"window-duplicate", QStyle::SP_TitleBarMaxButton}},
        {"HELP!", {"help-contents", QStyle::SP_DialogHelpButton}},
        {"EDITDATAGRID!", {"document-print-preview", QStyle::SP_FileDialogContentsView}},
        {"WATCOM!", {"document-export", QStyle::SP_ArrowUp}},
        {"NEWSPAPERCOLUMNS!", {"view-sort-ascending", QStyle::SP_FileDialogListView}},
    };
    // The table is searched with this form of the name, so its keys must be written as name_key
    // returns them.
    const std::string key = name_key(name);
    // Pictures with neither a theme icon nor a standard pixmap of their own.
    if (key == "PRINT!" && QIcon::fromTheme("document-print").isNull()) return printer_icon(false);
    if (key == "CUSTOM068!") return printer_icon(true);
    if (key == "CUSTOM076!") return team_icon();
    auto it = table.find(key);
    if (it != table.end()) {
        QIcon icon = QIcon::fromTheme(it->second.first);
        if (!icon.isNull()) return icon;
        // Standard icons come from the application's style; without an application, or with -1 in
        // the table, the drawn picture below is used.
        if (it->second.second >= 0 && QApplication::instance())
            return QApplication::style()->standardIcon(
                static_cast<QStyle::StandardPixmap>(it->second.second));
    }
    std::string_view shown = name;
    // The mark is dropped so that it does not take one of the two characters drawn: "A!" shows
    // "A".
    if (!shown.empty() && shown.back() == '!') shown.remove_suffix(1);
    return drawn_icon(shown);
}

// ---- keys

namespace {

// The keys known by name: the first name of a code is the one shown
// ("Esc"), the others are read as well ("Escape").
struct KeyName {
    int code;
    const char* name;
};
constexpr KeyName kKeyNames[] = {
    {key::Enter, "Enter"},
    {key::Enter, "Return"},
    {key::Tab, "Tab"},
    {key::Escape, "Esc"},
    {key::Escape, "Escape"},
    {key::Space, "Space"},
    {key::Backspace, "Backspace"},
    {key::Delete, "Del"},
    {key::Delete, "Delete"},
    {key::Insert, "Ins"},
    {key::Insert, "Insert"},
    {key::Home, "Home"},
    {key::End, "End"},
    {key::PageUp, "PgUp"},
    {key::PageUp, "PageUp"},
    {key::PageDown, "PgDn"},
    {key::PageDown, "PageDown"},
    {key::Left, "Left"},
    {key::Up, "Up"},
    {key::Right, "Right"},
    {key::Down, "Down"},
};

}  // namespace

// Reads modifiers up to the last plus sign, then the key: "Ctrl+Shift+F5" gives 256 + 1024 + 116 =
// 1396. An unknown modifier or key makes the whole result 0.
int parse_key(std::string_view text) {
    int mods = 0;
    std::string rest(text);
    for (;;) {
        // Starting at 1 keeps a leading plus as the key instead of ending an empty modifier:
        // "Ctrl++" leaves "+", which is no known key, so the result is 0.
        size_t plus = rest.find('+', 1);
        if (plus == std::string::npos) break;
        const std::string mod = rest.substr(0, plus);
        if (same_name(mod, "CTRL") || same_name(mod, "CONTROL"))
            mods |= key::Ctrl;
        else if (same_name(mod, "ALT"))
            mods |= key::Alt;
        else if (same_name(mod, "SHIFT"))
            mods |= key::Shift;
        else
            return 0;
        rest = rest.substr(plus + 1);
    }
    const std::string k = name_key(rest);
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) return mods + k[0];
    if (k.size() >= 2 && k[0] == 'F' && std::isdigit(static_cast<unsigned char>(k[1]))) {
        int n = std::atoi(k.c_str() + 1);
        // F1 to F24 are accepted, although is_function_key covers only those up to F12.
        if (n >= 1 && n <= key::F24 - key::F1 + 1) return mods + key::F(n);
        return 0;
    }
    for (const KeyName& n : kKeyNames)
        if (same_name(k, n.name)) return mods + n.code;
    return 0;
}

// Modifiers come out in a fixed order, however they were typed: "Shift+Ctrl+S" is read as 1363 and
// shown as "Ctrl+Shift+S".
std::string shortcut_text(int code) {
    std::string out;
    if (code & key::Ctrl) out += "Ctrl+";
    if (code & key::Alt) out += "Alt+";
    if (code & key::Shift) out += "Shift+";
    int base = key_base(code);
    if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9'))
        out += static_cast<char>(base);
    else if (base >= key::F1 && base <= key::F24)
        out += "F" + std::to_string(base - key::F1 + 1);
    else {
        for (const KeyName& n : kKeyNames)
            if (n.code == base) {
                out += n.name;
                break;
            }
    }
    return out;
}

int detail::key_code_from_qt(const QKeyEvent* e) {
    int k = e->key();
    int base = 0;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        base = 'A' + (k - Qt::Key_A);
    else if (k >= Qt::Key_0 && k <= Qt::Key_9)
        base = '0' + (k - Qt::Key_0);
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        base = key::F1 + (k - Qt::Key_F1);
    else {
        switch (k) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                base = key::Enter;
                break;
            case Qt::Key_Tab:
            // Qt reports Shift+Tab as a key of its own. It becomes Tab here and gets Shift below,
            // giving 9 + 1024 = 1033, the code on which press_key moves backwards.
            case Qt::Key_Backtab:
                base = key::Tab;
                break;
            case Qt::Key_Escape:
                base = key::Escape;
                break;
            case Qt::Key_Delete:
                base = key::Delete;
                break;
            case Qt::Key_Insert:
                base = key::Insert;
                break;
            default:
                // Keys not listed, such as arrows and Space, give 0, and the key filter then
                // leaves them to the focused widget.
                return 0;
        }
    }
    int code = base;
    Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ControlModifier) code += key::Ctrl;
    if (m & Qt::AltModifier) code += key::Alt;
    if ((m & Qt::ShiftModifier) || k == Qt::Key_Backtab) code += key::Shift;
    return code;
}

int detail::mnemonic_of(const std::string& text) {
    // Comparing i + 1 keeps the bound right for an empty text and passes over a lone ampersand at
    // the end.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled ampersand stands for a literal one and both are skipped: "R&&D &Move" gives
        // 'M', not 'D'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(text[i + 1]));
    }
    return 0;
}

}  // namespace rt
