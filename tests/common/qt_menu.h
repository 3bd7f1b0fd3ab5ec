#pragma once
// Chooses a window's menu item or toolbar button the way Qt does for a user:
// through the item's own QAction inside its drop-down menu (Return on the
// highlighted entry) or the toolbar's QToolButton, so that the Qt code that
// runs after the handler (and may touch the window's widgets) runs as well.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QObject>
#include <QToolButton>
#include <QWidget>
#include <string>

#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace telvane_test {

// Opens the drop-down holding the item and presses Return on it, or clicks
// it on the menu bar. False when the item has no action on screen.
inline bool choose_in_qt_menu(rt::Window& w, const std::string& item) {
    rt::MenuItem* it = w.menu() ? w.menu()->item(item) : nullptr;
    QAction* a = it ? it->action() : nullptr;
    if (!a) return false;
    w.widget()->show();
    QMenu* holder = nullptr;
    for (QObject* o : a->associatedObjects()) {
        if (auto* m = qobject_cast<QMenu*>(o)) holder = m;
        if (auto* bar = qobject_cast<QMenuBar*>(o)) {
            const QPointF at = bar->actionGeometry(a).center();
            const QPointF global = bar->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(bar, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &release);
            return true;
        }
    }
    if (!holder) return false;
    holder->popup(w.widget()->mapToGlobal(QPoint(10, 10)));
    holder->setActiveAction(a);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(holder, &press);
    return true;
}

// Clicks the toolbar button whose tip is `tip`. False when there is none.
inline bool click_qt_toolbar(rt::Window& w, const std::string& tip) {
    w.widget()->show();
    for (QToolButton* b : w.widget()->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->toolTip() == QString::fromStdString(tip)) {
            b->click();
            return true;
        }
    return false;
}

}  // namespace telvane_test
