#include "runtime/ui/window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "runtime/ui/access.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/detail.h"
#include "runtime/ui/detail/look.h"
#include "runtime/ui/detail_registry.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/key_codes.h"
#include "runtime/ui/keys.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"

namespace rt {

namespace {

struct OpenRecord {
    std::unique_ptr<Window> window;
    bool class_wide = false;
};

std::vector<OpenRecord> g_open;                    // in order of opening
std::vector<std::unique_ptr<Window>> g_graveyard;  // closed, freed when the action ends
std::function<void(Window&, bool)> g_observer;
std::function<void(Window&)> g_modal_runner;

// The Qt window: turns the close box and keys into the runtime's events.
class QtWindow : public QMainWindow {
  public:
    explicit QtWindow(Window* owner) : owner_(owner) {}
    Window* owner_;

  protected:
    // The status line shows what SetMicroHelp puts there, a highlighted menu
    // item's microhelp among it. Qt follows every highlight with a status tip
    // of its own (empty for our actions), which would wipe that text.
    // Once the menu has closed the status line shows the window's resting text.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::StatusTip) {
            if (!owner_->RestingMicroHelp().empty() && !QApplication::activePopupWidget())
                owner_->SetMicroHelp(owner_->RestingMicroHelp());
            return true;
        }
        return QMainWindow::event(e);
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        Window* w = owner_;
        if (!w->ControlMenu() || w->blocked()) return;
        run_action([w] { Close(w); });
    }
};

// Sees key presses before the focused widget, so that menu shortcuts win
// over an edit's own keys, as the platform's accelerators do.
class KeyFilter : public QObject {
  public:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(obj);
        if (!widget) return false;
        auto* top = dynamic_cast<QtWindow*>(widget->window());
        if (!top) return false;
        int code = key_code_from_qt(static_cast<QKeyEvent*>(ev));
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
        }
        return taken;
    }
};

// Windows still open when the QApplication goes away are destroyed while
// Qt still runs, not by the static destructors after it.
void install_cleanup() {
    static bool done = false;
    if (done || !QCoreApplication::instance()) return;
    done = true;
    qAddPostRoutine([] {
        while (!g_open.empty()) {
            std::unique_ptr<Window> w = std::move(g_open.back().window);
            g_open.pop_back();
            w.reset();
        }
        g_graveyard.clear();
    });
}

void install_key_filter() {
    static bool done = false;
    if (done || !QApplication::instance()) return;
    done = true;
    QApplication::instance()->installEventFilter(new KeyFilter());
}

// The windows were drawn in "MS Sans Serif" at 8 points on 96-dpi screens.
// Where that face is missing, faces of the same metrics stand in, and 8
// points are taken as the 11 pixels the layout was drawn with.
void install_fonts() {
    static bool done = false;
    if (done || !QApplication::instance()) return;
    done = true;
    const QStringList stand_ins{"Microsoft Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans",
                                "DejaVu Sans"};
    QFont::insertSubstitutions("MS Sans Serif", stand_ins);
    QFont::insertSubstitutions("Microsoft Sans Serif", stand_ins.mid(1));
    QFont f("MS Sans Serif");
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    QApplication::setFont(f);
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

OpenRecord* record_of(const Window* w) {
    for (auto& r : g_open)
        if (r.window.get() == w) return &r;
    return nullptr;
}

}  // namespace

struct WindowAccess {
    static void set_class(Window& w, const std::string& cls) {
        w.class_name_ = cls;
        if (w.name().empty()) w.set_name(cls);
    }
    static QMainWindow* qt(Window& w) { return w.qt_; }
    static void opened(Window& w) { w.open_ = true; }
    static void closed(Window& w) { w.open_ = false; }
    static void block(Window& w, bool on) {
        w.blocked_ += on ? 1 : -1;
        if (w.qt_) w.qt_->setEnabled(w.blocked_ == 0);
    }
    static std::vector<Window*>& blocked_by(Window& w) { return w.blocked_by_me_; }
    static QEventLoop*& loop(Window& w) { return w.close_loop_; }
    static void bind(Window& w) { w.bind_mnemonics(); }
};

namespace detail {
void set_window_class(Window& w, const std::string& cls) {
    WindowAccess::set_class(w, cls);
}
void free_closed_windows() {
    while (!g_graveyard.empty()) {
        auto dead = std::move(g_graveyard);
        g_graveyard.clear();
        dead.clear();
    }
}
}  // namespace detail

// ---- Window

Window::Window() {
    install_key_filter();
    install_fonts();
    install_cleanup();
    auto* q = new QtWindow(this);
    q->setCentralWidget(new QWidget(q));
    q->setAttribute(Qt::WA_DeleteOnClose, false);
    qt_ = q;
    qt_->resize(UnitsToPixels(width_, XUnitsToPixels), UnitsToPixels(height_, YUnitsToPixels));
}

Window::~Window() {
    focus_ = nullptr;
    // Taking the window apart raises no events: a tab control that loses its
    // pages would otherwise report a page change to handlers of controls
    // already gone.
    for (auto& c : owned_)
        if (c && c->widget()) c->widget()->blockSignals(true);
    by_name_.clear();
    order_.clear();
    // Controls go first, in reverse order of creation, while their window lives.
    while (!owned_.empty()) owned_.pop_back();
    tb_actions_.clear();
    menu_.reset();
    delete qt_;
}

void Window::X(int16_t v) {
    x_ = v;
    qt_->move(UnitsToPixels(x_, XUnitsToPixels), UnitsToPixels(y_, YUnitsToPixels));
}
void Window::Y(int16_t v) {
    y_ = v;
    qt_->move(UnitsToPixels(x_, XUnitsToPixels), UnitsToPixels(y_, YUnitsToPixels));
}
void Window::Width(int16_t v) {
    width_ = v;
    apply_size();
}
void Window::Height(int16_t v) {
    height_ = v;
    apply_size();
}
int Window::Move(int x, int y) {
    x_ = static_cast<int16_t>(x);
    Y(static_cast<int16_t>(y));
    return 1;
}
int Window::Resize(int w, int h) {
    width_ = static_cast<int16_t>(w);
    Height(static_cast<int16_t>(h));
    return 1;
}

void Window::Title(const std::string& t) {
    title_ = t;
    qt_->setWindowTitle(qs(t));
}

void Window::Visible(bool v) {
    visible_ = v;
    if (open_) qt_->setVisible(v);
}

void Window::set_window_type(WindowType t) {
    type_ = t;
    if (t == WindowType::MdiHelp) qt_->statusBar()->show();
    if (t == WindowType::Response) min_box_ = max_box_ = false;
    apply_flags();
}

void Window::apply_flags() {
    bool was_visible = qt_->isVisible();
    Qt::WindowFlags f = type_ == WindowType::Response ? Qt::Dialog
                        : type_ == WindowType::Popup  ? Qt::Tool
                                                      : Qt::Window;
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (control_menu_) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (min_box_) f |= Qt::WindowMinimizeButtonHint;
    if (max_box_ && resizable_) f |= Qt::WindowMaximizeButtonHint;
    qt_->setWindowFlags(f);
    if (was_visible) qt_->show();
}

void Window::apply_size() {
    int w = UnitsToPixels(width_, XUnitsToPixels), h = UnitsToPixels(height_, YUnitsToPixels);
    if (grows_for_toolbar_)
        for (const QToolBar* tb : qt_->findChildren<QToolBar*>()) h += tb->sizeHint().height();
    if (resizable_) {
        qt_->setMinimumSize(0, 0);
        qt_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        qt_->resize(w, h);
    } else {
        qt_->setFixedSize(w, h);
    }
}

void Window::BackColor(Color c) {
    back_color_ = c;
    QWidget* area = client();
    if (c == kDefaultColor) {
        area->setPalette(QPalette());
        area->setAutoFillBackground(false);
        return;
    }
    QPalette p = area->palette();
    p.setColor(QPalette::Window, to_qcolor(c));
    area->setPalette(p);
    area->setAutoFillBackground(true);
}

void Window::GrowsForToolbar(bool on) {
    grows_for_toolbar_ = on;
    apply_size();
}

void Window::unbound(std::string_view name) const {
    // Still in its constructor, a window has no class name yet: its title says which.
    throw std::logic_error((class_name_.empty() ? "\"" + title_ + "\"" : class_name_) +
                           ": no control " + std::string(name) + " of that kind");
}

void Window::ControlMenu(bool on) {
    control_menu_ = on;
    apply_flags();
}
void Window::MinBox(bool on) {
    min_box_ = on;
    apply_flags();
}
void Window::MaxBox(bool on) {
    max_box_ = on;
    apply_flags();
}
void Window::Resizable(bool on) {
    resizable_ = on;
    apply_flags();
    apply_size();
}

void Window::MenuName(const std::string& cls) {
    menu_name_ = cls;
    tb_actions_.clear();
    menu_.reset();
    menu_ = create_menu(cls);
    if (menu_) menu_->window_ = this;
    build_qt_menu();
}

int Window::SetMicroHelp(const std::string& text) {
    microhelp_ = text;
    // Only a window with a microhelp area shows it (statusBar() would make one).
    if (type_ == WindowType::MdiHelp) qt_->statusBar()->showMessage(qs(text));
    return 1;
}

std::vector<ToolbarEntry> Window::toolbar_layout() const {
    std::vector<ToolbarEntry> out;
    if (!menu_) return out;
    // Items below a drop-down button appear in its drop-down, not on the bar.
    std::vector<MenuItem*> items;
    for (MenuItem* it : menu_->all_items()) {
        bool under_drop = false;
        for (MenuItem* p = it->parent_item(); p; p = p->parent_item())
            if (p->ToolbarItemDown() && !p->ToolbarItemName().empty()) under_drop = true;
        if (under_drop || it->ToolbarItemName().empty() || !it->Visible() || it->is_separator())
            continue;
        items.push_back(it);
    }
    std::stable_sort(items.begin(), items.end(), [](MenuItem* a, MenuItem* b) {
        return a->ToolbarItemOrder() < b->ToolbarItemOrder();
    });
    for (MenuItem* it : items) {
        // A space leaves a gap in front of the button, the first one included.
        if (it->ToolbarItemSpace() > 0) out.push_back(ToolbarEntry{});
        out.push_back(ToolbarEntry{it, it->ToolbarItemDown() && !it->items().empty()});
    }
    return out;
}

void Window::refresh_menu() {
    build_qt_menu();
    if (grows_for_toolbar_) apply_size();
}

namespace {

QString action_text(const MenuItem* it) {
    return qs(it->Text());
}

void fill_qmenu(QMenu* qm, MenuItem* parent, QObject* owner);

QAction* make_action(MenuItem* it, QObject* owner) {
    auto* a = new QAction(action_text(it), owner);
    a->setEnabled(it->Enabled());
    a->setVisible(it->Visible());
    a->setCheckable(it->Checked());
    a->setChecked(it->Checked());
    QObject::connect(a, &QAction::triggered, a, [it, a] {
        // Qt flips a checkable action itself; the item's own mark rules.
        a->setChecked(it->Checked());
        run_action([it] { it->choose(); });
    });
    QObject::connect(a, &QAction::hovered, [it] { run_action([it] { it->highlight(); }); });
    return a;
}

void fill_qmenu(QMenu* qm, MenuItem* parent, QObject* owner) {
    for (MenuItem* it : parent->items()) {
        if (it->is_separator()) {
            qm->addSeparator();
            continue;
        }
        if (!it->items().empty()) {
            QMenu* sub = qm->addMenu(action_text(it));
            QAction* a = sub->menuAction();
            a->setEnabled(it->Enabled());
            a->setVisible(it->Visible());
            QObject::connect(a, &QAction::hovered, [it] { run_action([it] { it->highlight(); }); });
            MenuItemAccess::set_action(*it, a);
            fill_qmenu(sub, it, owner);
        } else {
            QAction* a = make_action(it, owner);
            MenuItemAccess::set_action(*it, a);
            qm->addAction(a);
        }
    }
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
    for (MenuItem* it : menu_->items()) {
        if (it->is_separator()) continue;
        if (!it->items().empty()) {
            QMenu* qm = bar->addMenu(action_text(it));
            QAction* a = qm->menuAction();
            a->setEnabled(it->Enabled());
            a->setVisible(it->Visible());
            QObject::connect(a, &QAction::hovered, [it] { run_action([it] { it->highlight(); }); });
            MenuItemAccess::set_action(*it, a);
            fill_qmenu(qm, it, bar);
        } else {
            QAction* a = make_action(it, bar);
            MenuItemAccess::set_action(*it, a);
            bar->addAction(a);
        }
    }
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
        auto* a = new QAction(stock_icon(it->ToolbarItemName()), qs(it->ToolbarItemText()), tb);
        a->setToolTip(qs(it->ToolbarItemText()));
        a->setEnabled(it->choosable());
        QObject::connect(a, &QAction::triggered, [it] { run_action([it] { it->choose(); }); });
        if (e.drop_down) {
            auto* button = new QToolButton(tb);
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
                auto* ca = new QAction(stock_icon(child->ToolbarItemName()),
                                       qs(child->ToolbarItemText()), drop);
                ca->setToolTip(qs(child->ToolbarItemText()));
                ca->setEnabled(child->choosable());
                QObject::connect(ca, &QAction::triggered, drop, [child, drop] {
                    drop->close();
                    run_action([child] { child->choose(); });
                });
                auto* cb = new QToolButton(grid_holder);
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

void Window::sync_menu_states() {
    if (!menu_) return;
    for (MenuItem* it : menu_->all_items()) {
        if (QAction* a = it->action()) {
            a->setText(action_text(it));
            a->setEnabled(it->Enabled());
            a->setVisible(it->Visible());
            if (it->items().empty()) {
                a->setCheckable(it->Checked());
                a->setChecked(it->Checked());
            }
        }
    }
    for (auto& [it, a] : tb_actions_) a->setEnabled(it->choosable());
}

Control* Window::adopt(std::unique_ptr<Control> c, QWidget* container, std::string name,
                       std::string prefix) {
    Control* p = c.get();
    p->set_name(name);
    p->window_ = this;
    p->path_ = prefix.empty() ? name : prefix + "." + name;
    p->widget_->setParent(container ? container : client());
    p->apply_geometry();
    p->widget_->setVisible(p->visible_);
    owned_.push_back(std::move(c));
    order_.push_back(p);
    // The first control filed under a name keeps it.
    if (!by_name_.contains(p->path_)) by_name_.set(p->path_, p);
    if (!prefix.empty() && !control(name)) by_name_.set(name, p);
    p->attached();
    return p;
}

Control* Window::control(std::string_view name) const {
    Control* const* c = by_name_.find(name);
    return c ? *c : nullptr;
}

void Window::expose(std::string name, std::function<Value()> getter) {
    if (!vars_.contains(name)) vars_.set(name, std::move(getter));
}
bool Window::has_var(std::string_view name) const {
    return vars_.contains(name);
}
Value Window::var(std::string_view name) const {
    const std::function<Value()>* g = vars_.find(name);
    return g ? (*g)() : Value();
}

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
            StaticTextAccess::set_buddy(*st, n);
            break;
        }
    }
}

namespace {
// Static texts, group boxes and lines never take the focus, whatever their tab order.
bool takes_focus(Control* c) {
    return c->usable() && !dynamic_cast<StaticText*>(c) && !dynamic_cast<GroupBox*>(c) &&
           !dynamic_cast<Line*>(c);
}
}  // namespace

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
                if (mnemonic_of(it->Text()) == base && it->choosable()) {
                    if (it->items().empty()) it->choose();
                    return true;
                }
            }
        }
    }
    if (key_modifiers(code) == key::Alt && std::isalnum(base)) {
        for (Control* c : order_) {
            if (c->mnemonic() != base || !c->usable()) continue;
            if (auto* st = dynamic_cast<StaticText*>(c)) {
                if (Control* b = StaticTextAccess::buddy(*st)) b->SetFocus();
            } else if (dynamic_cast<GroupBox*>(c)) {
                // A group box's access key moves the focus to the first
                // control after it, as a static text's does.
                auto at = std::find(order_.begin(), order_.end(), c);
                for (auto n = at + 1; n != order_.end(); ++n)
                    if (takes_focus(*n)) {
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
            ControlAccess::leave(*focus_);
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
        std::vector<Control*> ring;
        for (Control* c : order_)
            if (c->TabOrder() > 0 && takes_focus(c)) ring.push_back(c);
        std::stable_sort(ring.begin(), ring.end(),
                         [](Control* a, Control* b) { return a->TabOrder() < b->TabOrder(); });
        if (ring.empty()) return false;
        auto pos = std::find(ring.begin(), ring.end(), focus_);
        size_t i = pos == ring.end() ? 0 : size_t(pos - ring.begin());
        size_t n = ring.size();
        size_t next =
            pos == ring.end() ? (back ? n - 1 : 0) : (back ? (i + n - 1) % n : (i + 1) % n);
        ring[next]->SetFocus();
        return true;
    }
    return false;
}

QWidget* Window::widget() const {
    return qt_;
}
QWidget* Window::client() const {
    return qt_->centralWidget();
}

// ---- opening and closing

namespace {

Window* open_window(std::string_view cls, bool class_wide, const std::function<void()>& set_parm) {
    if (class_wide) {
        if (Window* w = instance(cls)) {
            set_parm();
            QMainWindow* q = WindowAccess::qt(*w);
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                q->raise();
                q->activateWindow();
            }
            return w;
        }
    }
    std::unique_ptr<Window> made = create_window(cls);
    if (!made) return nullptr;
    Window* w = made.get();
    set_parm();
    if (class_wide)
        for (auto& r : g_open)
            if (same_name(r.window->class_name(), w->class_name())) r.class_wide = false;
    g_open.push_back(OpenRecord{std::move(made), class_wide});
    WindowAccess::opened(*w);
    QMainWindow* q = WindowAccess::qt(*w);
    q->move(UnitsToPixels(w->X(), XUnitsToPixels), UnitsToPixels(w->Y(), YUnitsToPixels));
    WindowAccess::bind(*w);
    bool response = w->window_type() == WindowType::Response;
    std::weak_ptr<Object*> life = w->life();
    run_action([&] {
        for (Control* c : std::vector<Control*>(w->controls())) {
            if (life.expired()) return;
            c->call_event("constructor");
        }
        if (life.expired() || !w->is_open()) return;
        if (w->Visible()) {
            q->show();
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                q->raise();
                q->activateWindow();
            }
        }
        if (g_observer) g_observer(*w, true);
        if (response) {
            // The opener and every other open window take no input until it
            // closes; windows it opens itself stay usable.
            for (auto& r : g_open) {
                Window* o = r.window.get();
                if (o == w) continue;
                WindowAccess::block(*o, true);
                WindowAccess::blocked_by(*w).push_back(o);
            }
        }
        w->call_event("open");
        if (!response || life.expired() || !w->is_open()) return;
        detail::NestedLoop nested;
        if (g_modal_runner) {
            g_modal_runner(*w);
        } else if (QApplication::instance()) {
            QEventLoop loop;
            WindowAccess::loop(*w) = &loop;
            loop.exec();
            if (!life.expired()) WindowAccess::loop(*w) = nullptr;
        }
    });
    if (life.expired() || !w->is_open()) return nullptr;
    return w;
}

}  // namespace

Window* Open(std::string_view cls) {
    return open_window(cls, true, [] {});
}
Window* OpenWithParm(std::string_view cls, const std::string& parm) {
    return open_window(cls, true, [&] { message().StringParm = parm; });
}
Window* OpenWithParm(std::string_view cls, double parm) {
    return open_window(cls, true, [&] { message().DoubleParm = parm; });
}
Window* OpenWithParm(std::string_view cls, Object* parm) {
    return open_window(cls, true, [&] { message().PowerObjectParm = parm; });
}
Window* OpenNew(std::string_view cls) {
    return open_window(cls, false, [] {});
}
Window* OpenNew(std::string_view cls, const std::string& parm) {
    return open_window(cls, false, [&] { message().StringParm = parm; });
}

namespace {
void unlink(Window* w) {
    for (Window* o : WindowAccess::blocked_by(*w))
        if (record_of(o)) WindowAccess::block(*o, false);
    WindowAccess::blocked_by(*w).clear();
    WindowAccess::closed(*w);
    for (auto it = g_open.begin(); it != g_open.end(); ++it) {
        if (it->window.get() == w) {
            std::unique_ptr<Window> dead = std::move(it->window);
            g_open.erase(it);
            WindowAccess::qt(*w)->hide();
            if (QEventLoop* loop = WindowAccess::loop(*w)) loop->exit(0);
            WindowAccess::loop(*w) = nullptr;
            g_graveyard.push_back(std::move(dead));
            return;
        }
    }
}
}  // namespace

int Close(Window* w) {
    if (!IsValid(w)) return -1;
    int result = -1;
    run_action([&] {
        std::weak_ptr<Object*> life = w->life();
        Value q = w->call_event("closequery");
        if (q.is_number() && q.to_int() == 1) return;
        if (!IsValid(w)) return;
        w->call_event("close");
        if (life.expired() || !IsValid(w)) return;
        if (g_observer) g_observer(*w, false);
        unlink(w);
        result = 1;
    });
    return result;
}

int CloseWithReturn(Window* w, const std::string& text) {
    if (!IsValid(w)) return -1;
    message().StringParm = text;
    return Close(w);
}

Window* instance(std::string_view cls) {
    for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
        if (it->class_wide && same_name(it->window->class_name(), cls)) return it->window.get();
    return nullptr;
}

std::vector<Window*> instances(std::string_view cls) {
    std::vector<Window*> r;
    for (auto& rec : g_open)
        if (same_name(rec.window->class_name(), cls)) r.push_back(rec.window.get());
    return r;
}

std::vector<Window*> open_windows() {
    std::vector<Window*> r;
    for (auto& rec : g_open) r.push_back(rec.window.get());
    return r;
}

bool IsValid(const Window* w) {
    return w && record_of(w);
}

void close_all_windows(bool notify) {
    while (!g_open.empty()) {
        Window* w = g_open.back().window.get();
        if (notify && g_observer) g_observer(*w, false);
        unlink(w);
    }
    if (!in_action()) detail::free_closed_windows();
}

void set_window_observer(std::function<void(Window&, bool)> fn) {
    g_observer = std::move(fn);
}
void set_modal_runner(std::function<void(Window&)> runner) {
    g_modal_runner = std::move(runner);
}

}  // namespace rt
