// Focus rules: the focus moving between controls with its events, the Tab
// ring and the controls that labels' access keys reach.
#include <QWidget>
#include <algorithm>

#include "runtime/ui/controls.h"
#include "runtime/ui/detail/access.h"
#include "runtime/ui/detail/window_impl.h"
#include "runtime/ui/window.h"

namespace rt {

namespace detail {
bool takes_focus(const Control* c) {
    return c->usable() && !dynamic_cast<const StaticText*>(c) &&
           !dynamic_cast<const GroupBox*>(c) && !dynamic_cast<const Line*>(c);
}
}  // namespace detail

void Window::set_focus_control(Control* c) {
    Control* old = focus_;
    if (old == c) {
        // A losefocus (or modified) handler that gives the focus back keeps it.
        if (old && leaving_ == old) {
            refocused_ = true;
            redirect_ = nullptr;
        }
        return;
    }
    if (old && leaving_ == old) {
        // A move requested while the focus is leaving (a handler's SetFocus,
        // Qt handing the focus back after a message box) waits for it.
        redirect_ = c;
        refocused_ = false;
        return;
    }
    if (old) {
        struct Guard {
            Window& w;
            Control *leaving, *redirect;
            bool refocused;
            ~Guard() {
                w.leaving_ = leaving;
                w.redirect_ = redirect;
                w.refocused_ = refocused;
            }
        } guard{*this, leaving_, redirect_, refocused_};
        leaving_ = old;
        redirect_ = nullptr;
        refocused_ = false;
        old->leaving();
        if (!refocused_ && focus_ == old) old->TriggerEvent("losefocus");
        if (refocused_ || focus_ != old) {
            refused_ = c;
            if (focus_ && focus_->widget() && qt_ && qt_->isVisible())
                focus_->widget()->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (redirect_) c = redirect_;
    }
    refused_ = nullptr;
    focus_ = c;
    if (c) c->TriggerEvent("getfocus");
}

std::vector<Control*> Window::tab_ring() const {
    std::vector<Control*> ring;
    for (Control* c : order_)
        if (c->TabOrder() > 0 && detail::takes_focus(c)) ring.push_back(c);
    std::stable_sort(ring.begin(), ring.end(),
                     [](Control* a, Control* b) { return a->TabOrder() < b->TabOrder(); });
    return ring;
}

Control* Window::first_focus() const {
    std::vector<Control*> ring = tab_ring();
    if (!ring.empty()) return ring.front();
    for (Control* c : order_)
        if (c->TabOrder() > 0) return nullptr;  // numbered, none can take it now
    for (Control* c : order_)
        if (detail::takes_focus(c)) return c;
    return nullptr;
}

void Window::bind_mnemonics() {
    // The Tab key follows TabOrder; once a window numbers its controls, one
    // with TabOrder 0 is reached by mouse only.
    std::vector<Control*> ring;
    for (Control* c : order_)
        if (c->TabOrder() > 0) ring.push_back(c);
    if (!ring.empty()) {
        std::stable_sort(ring.begin(), ring.end(),
                         [](Control* a, Control* b) { return a->TabOrder() < b->TabOrder(); });
        for (Control* c : order_)
            if (c->TabOrder() == 0 && c->widget()->focusPolicy() != Qt::NoFocus)
                c->widget()->setFocusPolicy(Qt::ClickFocus);
        for (size_t i = 1; i < ring.size(); ++i)
            QWidget::setTabOrder(ring[i - 1]->widget(), ring[i]->widget());
    }

    for (size_t i = 0; i < order_.size(); ++i) {
        auto* st = dynamic_cast<StaticText*>(order_[i]);
        if (!st || !st->mnemonic()) continue;
        for (size_t j = i + 1; j < order_.size(); ++j) {
            Control* n = order_[j];
            if (dynamic_cast<StaticText*>(n) || dynamic_cast<GroupBox*>(n) ||
                dynamic_cast<Line*>(n))
                continue;
            detail::StaticTextAccess::set_buddy(*st, n);
            break;
        }
    }
}

}  // namespace rt
