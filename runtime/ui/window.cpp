#include "runtime/ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QPalette>
#include <QStatusBar>
#include <QToolBar>
#include <stdexcept>

#include "runtime/ui/controls.h"
#include "runtime/ui/detail/look.h"
#include "runtime/ui/detail/window_impl.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"

namespace rt {

using detail::QtWindow;

namespace detail {

// The status line shows what SetMicroHelp puts there, a highlighted menu
// item's microhelp among it. Qt follows every highlight with a status tip of
// its own (empty for our actions), which would wipe that text; once the menu
// has closed the status line shows the window's resting text.
bool QtWindow::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        if (!owner_->RestingMicroHelp().empty() && !QApplication::activePopupWidget())
            owner_->SetMicroHelp(owner_->RestingMicroHelp());
        return true;
    }
    return QMainWindow::event(e);
}

void QtWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    Window* w = owner_;
    if (!w->ControlMenu() || w->blocked()) return;
    run_action([w] { Close(w); });
}

}  // namespace detail

namespace {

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

}  // namespace

// ---- Window

Window::Window() {
    detail::install_key_filter();
    install_fonts();
    detail::install_window_cleanup();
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
    p.setColor(QPalette::Window, detail::to_qcolor(c));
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

bool Window::MenuChecked(std::string_view item) const {
    const MenuItem* it = menu_ ? menu_->item(item) : nullptr;
    return it && it->Checked();
}

int Window::SetMicroHelp(const std::string& text) {
    microhelp_ = text;
    // Only a window with a microhelp area shows it (statusBar() would make one).
    if (type_ == WindowType::MdiHelp) qt_->statusBar()->showMessage(qs(text));
    return 1;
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

QWidget* Window::widget() const {
    return qt_;
}
QWidget* Window::client() const {
    return qt_->centralWidget();
}

}  // namespace rt
