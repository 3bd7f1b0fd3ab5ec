// Key routing: menu shortcuts and access keys, Enter and Esc for the default
// and cancel buttons, Tab along the tab order.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <cctype>

#include "runtime/ui/controls.h"
#include "runtime/ui/detail/access.h"
#include "runtime/ui/detail/keys.h"
#include "runtime/ui/detail/window_impl.h"
#include "runtime/ui/key_codes.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

// Sees key presses before the focused widget, so that menu shortcuts win
// over an edit's own keys, as the platform's accelerators do.
class KeyFilter : public QObject {
  public:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(obj);
        if (!widget) return false;
        auto* top = dynamic_cast<detail::QtWindow*>(widget->window());
        if (!top) return false;
        int code = detail::key_code_from_qt(static_cast<QKeyEvent*>(ev));
        if (code == 0) return false;
        Window* w = top->owner_;
        bool taken = false;
        int base = key_base(code);
        bool menu_key = (code & (key::Ctrl | key::Alt)) || is_function_key(code);
        if (menu_key && w->menu() && w->menu()->item_for_shortcut(code)) {
            run_action([&] { taken = w->press_key(code); });
        } else if (base == key::Enter || base == key::Escape) {
            // Enter in a multi-line edit is a line break.
            if (base == key::Enter && widget->inherits("QPlainTextEdit")) return false;
            run_action([&] { taken = w->press_key(code); });
        } else if (base == key::Tab && (key_modifiers(code) == 0 || code == shift(key::Tab))) {
            // Tab follows the window's tab order, as in a dialog, whatever
            // widget Qt's own focus chain would pick (a multi-line edit
            // included, which would insert the tab).
            run_action([&] { taken = w->press_key(code); });
        } else if (code == ctrl(key::Tab)) {
            // Ctrl+Tab is how a tab character gets into a multi-line edit.
            auto* edit = qobject_cast<QPlainTextEdit*>(widget);
            if (!edit || edit->isReadOnly()) return false;
            edit->insertPlainText(QStringLiteral("\t"));
            return true;
        }
        return taken;
    }
};

}  // namespace

namespace detail {
void install_key_filter() {
    static bool done = false;
    if (done || !QApplication::instance()) return;
    done = true;
    QApplication::instance()->installEventFilter(new KeyFilter());
}
}  // namespace detail

bool Window::press_key(int code) {
    if (blocked()) return false;
    int base = key_base(code);
    if (menu_) {
        if (MenuItem* it = menu_->item_for_shortcut(code)) {
            it->choose();
            return true;
        }
        if (code == alt(base) && std::isalnum(base)) {
            for (MenuItem* it : menu_->items()) {
                if (detail::mnemonic_of(it->Text()) == base && it->choosable()) {
                    if (it->items().empty()) it->choose();
                    return true;
                }
            }
        }
    }
    if (key_modifiers(code) == key::Alt && std::isalnum(base)) {
        for (Control* c : order_) {
            if (c->mnemonic() != base) continue;
            auto* st = dynamic_cast<StaticText*>(c);
            // A label is often disabled only to keep the focus off it; its
            // access key still leads to its control while it shows.
            if (st ? !st->Visible() || !st->widget()->isVisibleTo(widget()) || blocked()
                   : !c->usable())
                continue;
            if (st) {
                // A disabled or hidden control cannot take the focus, by key
                // as by mouse.
                Control* b = detail::StaticTextAccess::buddy(*st);
                if (b && detail::takes_focus(b)) b->SetFocus();
            } else if (dynamic_cast<GroupBox*>(c)) {
                // A group box's access key moves the focus to the first
                // control after it, as a static text's does.
                auto at = std::find(order_.begin(), order_.end(), c);
                for (auto n = at + 1; n != order_.end(); ++n)
                    if (detail::takes_focus(*n)) {
                        (*n)->SetFocus();
                        return true;
                    }
                continue;
            } else {
                c->SetFocus();
                c->user_click();
            }
            return true;
        }
        return false;
    }
    if (code == key::Enter || code == key::Escape) {
        if (focus_ && code == key::Enter) {
            // Enter commits an edit first (its modified event).
            detail::ControlAccess::leave(*focus_);
        }
        for (Control* c : order_) {
            auto* b = dynamic_cast<CommandButton*>(c);
            if (!b || !b->usable()) continue;
            if ((code == key::Enter && b->Default()) || (code == key::Escape && b->Cancel())) {
                // Enter and Esc click the button where the focus is.
                b->Control::user_click();
                return true;
            }
        }
        return code == key::Enter && focus_;
    }
    const bool back = key_modifiers(code) == key::Shift;
    if (base == key::Tab && (key_modifiers(code) == 0 || back)) {
        std::vector<Control*> ring = tab_ring();
        if (ring.empty()) return false;
        auto pos = std::find(ring.begin(), ring.end(), focus_);
        size_t i = pos == ring.end() ? 0 : size_t(pos - ring.begin());
        size_t n = ring.size();
        size_t next =
            pos == ring.end() ? (back ? n - 1 : 0) : (back ? (i + n - 1) % n : (i + 1) % n);
        // As after Qt's own Tab: the style draws the keyboard focus frame.
        if (qt_) qt_->setAttribute(Qt::WA_KeyboardFocusChange);
        ring[next]->SetFocus();
        return true;
    }
    return false;
}

}  // namespace rt
