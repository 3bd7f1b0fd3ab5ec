// The menu bar and the toolbar of a window, built from its menu's items.
#include <QAction>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <type_traits>

#include "runtime/ui/detail/access.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

// Walks the items in menu order, keeps those with a visible button of their own, sorts them and
// turns them into entries. An entry without an item stands for a gap, and build_qt_menu relies on
// that. Without a menu the layout is empty.
std::vector<ToolbarEntry> Window::toolbar_layout() const {
    std::vector<ToolbarEntry> out;
    if (!menu_) return out;
    // Items below a drop-down button appear in its drop-down, not on the bar.
    std::vector<MenuItem*> items;
    for (MenuItem* it : menu_->all_items()) {
        // The whole chain of parents is checked, not just the nearest one. A parent marked as
        // drop-down but without a picture name has no button, so it does not count.
        bool under_drop = false;
        for (MenuItem* p = it->parent_item(); p; p = p->parent_item())
            if (p->ToolbarItemDown() && !p->ToolbarItemName().empty()) under_drop = true;
        if (under_drop || it->ToolbarItemName().empty() || !it->Visible() || it->is_separator())
            continue;
        items.push_back(it);
    }
    // The sort must be stable so that equal orders keep menu order. Items left at 0 come ahead of
    // positive ones: orders 0, 2, 0, 1 give the first, third, fourth and second item.
    std::stable_sort(items.begin(), items.end(), [](MenuItem* a, MenuItem* b) {
        return a->ToolbarItemOrder() < b->ToolbarItemOrder();
    });
    for (MenuItem* it : items) {
        // A space leaves a gap in front of the button, the first one included.
        if (it->ToolbarItemSpace() > 0) out.push_back(ToolbarEntry{});
        // An item marked as drop-down that has no children gets an ordinary button.
        out.push_back(ToolbarEntry{it, it->ToolbarItemDown() && !it->items().empty()});
    }
    return out;
}

void Window::refresh_menu() {
    build_qt_menu();
    // The rebuild may have added or removed the toolbar, so a window that grows for it has its
    // size applied again.
    if (grows_for_toolbar_) apply_size();
}

namespace {

QString action_text(const MenuItem* it) {
    return qs(it->Text());
}

// The action is checkable only while the item is checked, so Qt has nothing to flip on an unmarked
// item. The connections hold the bare item pointer, so the item must live as long as the action
// can fire.
QAction* make_action(MenuItem* it, QObject* owner) {
    auto* a = new QAction(action_text(it), owner);
    a->setEnabled(it->Enabled());
    a->setVisible(it->Visible());
    a->setCheckable(it->Checked());
    a->setChecked(it->Checked());
    QObject::connect(a, &QAction::triggered, a, [it, a] {
        // Qt flips a checkable action itself; the item's own mark rules.
        a->setChecked(it->Checked());
        // run_action catches a runtime error here, before it could pass up into Qt's signal code.
        run_action([it] { it->choose(); });
    });
    QObject::connect(a, &QAction::hovered, [it] { run_action([it] { it->highlight(); }); });
    return a;
}

// Fills the menu bar or a drop-down menu with the items, the submenus
// below them in turn. The menu bar shows no separators.
template <class Target>
void fill(Target* target, const std::vector<MenuItem*>& items, QObject* owner) {
    for (MenuItem* it : items) {
        if (it->is_separator()) {
            if constexpr (std::is_same_v<Target, QMenu>) target->addSeparator();
            continue;
        }
        if (!it->items().empty()) {
            QMenu* sub = target->addMenu(action_text(it));
            // The entry of a submenu only opens it, so it gets the highlight connection but none
            // for choosing.
            QAction* a = sub->menuAction();
            a->setEnabled(it->Enabled());
            a->setVisible(it->Visible());
            QObject::connect(a, &QAction::hovered, [it] { run_action([it] { it->highlight(); }); });
            detail::MenuItemAccess::set_action(*it, a);
            fill(sub, it->items(), owner);
        } else {
            QAction* a = make_action(it, owner);
            detail::MenuItemAccess::set_action(*it, a);
            target->addAction(a);
        }
    }
}

// A toolbar button's action: the item's picture and toolbar text.
QAction* toolbar_action(MenuItem* it, QObject* owner) {
    auto* a = new QAction(stock_icon(it->ToolbarItemName()), qs(it->ToolbarItemText()), owner);
    a->setToolTip(qs(it->ToolbarItemText()));
    // A button stands apart from its menu, so it must also be disabled when a parent item is
    // disabled or hidden; Enabled() alone would miss that.
    a->setEnabled(it->choosable());
    return a;
}

}  // namespace

void Window::build_qt_menu() {
    QMenuBar* bar = qt_->menuBar();
    bar->clear();
    for (auto* tb : qt_->findChildren<QToolBar*>()) delete tb;
    tb_actions_.clear();
    if (!menu_) {
        bar->hide();
        return;
    }
    bar->show();
    fill(bar, menu_->items(), bar);
    std::vector<ToolbarEntry> layout = toolbar_layout();
    if (layout.empty()) return;
    auto* tb = new QToolBar(qt_);
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Toolbar pictures are 16 pixels square; larger theme icons would stand
    // beside drawn ones of that size.
    tb->setIconSize(QSize(16, 16));
    qt_->addToolBar(tb);
    for (const ToolbarEntry& e : layout) {
        if (!e.item) {
            auto* gap = new QWidget(tb);
            gap->setFixedWidth(12);
            tb->addWidget(gap);
            continue;
        }
        MenuItem* it = e.item;
        QAction* a = toolbar_action(it, tb);
        QObject::connect(a, &QAction::triggered, [it] { run_action([it] { it->choose(); }); });
        if (e.drop_down) {
            auto* button = new QToolButton(tb);
            // Toolbar buttons stay out of the Tab order, as the bar's others do.
            button->setFocusPolicy(Qt::NoFocus);
            button->setDefaultAction(a);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            // The children's buttons drop down in the item's number of columns.
            auto* drop = new QMenu(button);
            auto* grid_holder = new QWidget(drop);
            auto* grid = new QGridLayout(grid_holder);
            grid->setContentsMargins(2, 2, 2, 2);
            grid->setSpacing(1);
            int columns = std::max(1, it->ToolbarItemDownColumns());
            int n = 0;
            for (MenuItem* child : it->items()) {
                if (child->is_separator() || child->ToolbarItemName().empty()) continue;
                QAction* ca = toolbar_action(child, drop);
                QObject::connect(ca, &QAction::triggered, drop, [child, drop] {
                    drop->close();
                    run_action([child] { child->choose(); });
                });
                auto* cb = new QToolButton(grid_holder);
                cb->setFocusPolicy(Qt::NoFocus);
                cb->setDefaultAction(ca);
                cb->setAutoRaise(true);
                grid->addWidget(cb, n / columns, n % columns);
                ++n;
                tb_actions_.emplace_back(child, ca);
            }
            auto* holder_action = new QWidgetAction(drop);
            holder_action->setDefaultWidget(grid_holder);
            drop->addAction(holder_action);
            button->setMenu(drop);
            tb->addWidget(button);
        } else {
            tb->addAction(a);
        }
        tb_actions_.emplace_back(it, a);
    }
}

// Updates the existing actions in place. Which toolbar buttons exist, their pictures and their
// order are settled in build_qt_menu; here they only get a new enabled state.
void Window::sync_menu_states() {
    if (!menu_) return;
    for (MenuItem* it : menu_->all_items()) {
        if (QAction* a = it->action()) {
            a->setText(action_text(it));
            a->setEnabled(it->Enabled());
            a->setVisible(it->Visible());
            // Only items without children carry a check mark, as in fill.
            if (it->items().empty()) {
                a->setCheckable(it->Checked());
                a->setChecked(it->Checked());
            }
        }
    }
    for (auto& [it, a] : tb_actions_) a->setEnabled(it->choosable());
}

}  // namespace rt
