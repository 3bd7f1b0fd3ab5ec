/*
 * Binds runtime control objects to Qt widgets and keeps the two in step: setters write through to
 * the widget, and user input on it comes back as named events such as clicked, modified and
 * selectionchanged. A shared map from widget to control traces a Qt focus change to its control,
 * whose SetFocus asks the window first. Input signals are connected in attached() and run inside
 * run_action; the user_ methods produce the same input from code, after checking that the control
 * is usable. Text, check and tab setters block or flag signals, so that changes made by the
 * program raise no user events. Tab pages and their children wait in pending lists until the tab
 * has a window to adopt them.
 */
#include "runtime/ui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "runtime/base/names.h"
#include "runtime/base/secret.h"
#include "runtime/ui/detail/access.h"
#include "runtime/ui/detail/drop_down.h"
#include "runtime/ui/detail/keys.h"
#include "runtime/ui/detail/look.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

// Runtime strings are UTF-8 and QString is UTF-16, so lengths differ outside ASCII: "é" has size 2
// in the std::string and 1 in the QString.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The map owns neither side. Control's constructor adds an entry; its destructor or the widget's
// destroyed signal removes it.
std::unordered_map<QWidget*, Control*>& widget_map() {
    static std::unordered_map<QWidget*, Control*> m;
    return m;
}

// Climbs from w to the nearest registered ancestor, so focus on an inner part of a composite
// widget still finds its control. A null w, as when the focus leaves the application, gives null.
Control* control_of(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        auto it = widget_map().find(w);
        if (it != widget_map().end()) return it->second;
    }
    return nullptr;
}

// The user moved the focus with mouse or keyboard: the runtime's focus
// events follow.
void install_focus_tracking() {
    // Set only once the connection is about to be made: a control built before the QApplication
    // exists leaves it false, and the next control tries again.
    static bool done = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (done || !app) return;
    done = true;
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) {
        Control* c = control_of(now);
        // SetFocus moves the Qt focus itself and so comes back here; the test against the window's
        // focused control ends that loop.
        if (!c || !c->window() || c->window()->focused_control() == c) return;
        run_action([c] { c->SetFocus(); });
    });
}

// Horizontal and vertical units convert separately, so x and width go through px, y and height
// through py.
int px(int units) {
    return UnitsToPixels(units, XUnitsToPixels);
}
int py(int units) {
    return UnitsToPixels(units, YUnitsToPixels);
}

// Tabs as narrow as their texts allow: a designed tab control leaves room
// for its captions in the platform's compact tabs, not in wide ones.
class CompactTabStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == QStyle::PM_TabBarTabHSpace) return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One style serves every tab control. QWidget::setStyle takes no ownership, so the application
// object is made its parent; the QPointer turns null when that deletes it, and the next call
// builds a new one.
QStyle* compact_tab_style() {
    static QPointer<CompactTabStyle> style;
    if (!style) {
        style = new CompactTabStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

// Red is in bits 16 to 23, green in 8 to 15, blue in the low byte: 0xFF8000 gives 255, 128, 0.
// Higher bits are dropped, so callers must handle kDefaultColor before coming here.
QColor detail::to_qcolor(Color c) {
    return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}

// Box and ShadowBox share the box shape, Raised and Lowered the panel shape; only the shadow
// differs within each pair.
void detail::apply_border(QFrame* f, BorderStyle s) {
    switch (s) {
        case BorderStyle::None:
            f->setFrameStyle(QFrame::NoFrame);
            break;
        case BorderStyle::Box:
            f->setFrameStyle(QFrame::Box | QFrame::Plain);
            break;
        case BorderStyle::ShadowBox:
            f->setFrameStyle(QFrame::Box | QFrame::Raised);
            break;
        case BorderStyle::Raised:
            f->setFrameStyle(QFrame::Panel | QFrame::Raised);
            break;
        case BorderStyle::Lowered:
            f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
    }
}

// The Qt buddy makes the label's mnemonic move the focus to c's widget. c is dereferenced, so it
// must not be null.
void detail::StaticTextAccess::set_buddy(StaticText& st, Control* c) {
    st.buddy_ = c;
    if (auto* label = qobject_cast<QLabel*>(st.widget())) label->setBuddy(c->widget());
}

// ---- Control

Control::Control(QWidget* widget) : widget_(widget) {
    install_focus_tracking();
    widget_map()[widget_] = this;
    // Covers a widget deleted by Qt, for example with its parent: its address must not stay in the
    // map as a key. The lambda uses the pointer as a key only and never dereferences it.
    QObject::connect(widget_, &QObject::destroyed, widget_,
                     [w = widget_] { widget_map().erase(w); });
}

Control::~Control() {
    // Deleting a focused widget can emit focusChanged. With the map entry gone and widget_ null
    // beforehand, nothing reached from there finds this half-destroyed control.
    QWidget* w = widget_;
    widget_ = nullptr;
    widget_map().erase(w);
    delete w;
}

QWidget* Control::widget() const {
    return widget_;
}

// Position and size stay stored in units and are converted afresh on each call, so rounding does
// not add up over repeated moves.
void Control::apply_geometry() {
    if (!widget_) return;
    int h = py(height_);
    // A drop-down's layout height includes its open list; closed, it is one
    // line high.
    if (auto* combo = dynamic_cast<detail::DropDownWidget*>(widget_)) {
        // With a layout height of 100 pixels and a size hint of 24, the closed box is 24 high and
        // the list gets 76. A layout height below the hint is kept and leaves the list 0.
        h = std::min(h, combo->sizeHint().height());
        combo->list_height = std::max(0, py(height_) - h);
    }
    widget_->setGeometry(px(x_), py(y_), px(width_), h);
}

void Control::X(int16_t v) {
    x_ = v;
    apply_geometry();
}
void Control::Y(int16_t v) {
    y_ = v;
    apply_geometry();
}
void Control::Width(int16_t v) {
    width_ = v;
    apply_geometry();
}
void Control::Height(int16_t v) {
    height_ = v;
    apply_geometry();
}
// Sets both coordinates before one geometry update, where X() and Y() would cause two. Values are
// narrowed to 16 bits, so they must lie within -32768 to 32767.
int Control::Move(int x, int y) {
    x_ = static_cast<int16_t>(x);
    y_ = static_cast<int16_t>(y);
    apply_geometry();
    return 1;
}
int Control::Resize(int w, int h) {
    width_ = static_cast<int16_t>(w);
    height_ = static_cast<int16_t>(h);
    apply_geometry();
    return 1;
}

std::string Control::Text() const {
    return text_;
}
// text_ is stored for any widget, but only buttons and group boxes show it from here. A tab page's
// caption lives in text_ alone until add_tab_page hands it to the tab bar.
void Control::Text(const std::string& t) {
    text_ = t;
    if (auto* b = qobject_cast<QAbstractButton*>(widget_)) b->setText(qs(t));
    if (auto* g = qobject_cast<QGroupBox*>(widget_)) g->setTitle(qs(t));
}

// The control's own flag, as is Visible(): inside a disabled or hidden parent it can still be
// true. usable() takes the parents into account.
bool Control::Enabled() const {
    return enabled_;
}
void Control::Enabled(bool e) {
    enabled_ = e;
    if (widget_) widget_->setEnabled(e);
}
bool Control::Visible() const {
    return visible_;
}
void Control::Visible(bool v) {
    visible_ = v;
    if (widget_) widget_->setVisible(v);
}

bool Control::usable() const {
    if (!enabled_ || !visible_ || !window_ || !widget_ || window_->blocked()) return false;
    QWidget* top = window_->widget();
    // These look at the ancestors below the window: a control on a hidden tab page or in a
    // disabled parent is refused, while the window itself need not be on screen.
    return widget_->isEnabledTo(top) && widget_->isVisibleTo(top);
}

// The window decides first, and the Qt focus follows only if it accepted this control. The result
// is 1 even when the focus stayed elsewhere; use take_focus where that matters.
int Control::SetFocus() {
    if (!window_) return -1;
    window_->set_focus_control(this);
    if (widget_ && window_->focused_control() == this) widget_->setFocus(Qt::OtherFocusReason);
    return 1;
}

bool Control::take_focus() {
    if (!usable()) return false;
    // Focus events run scripts that may destroy this control, so its life is watched from outside.
    // The expired test must come first below, before any member is touched; usable() is asked
    // again because a script may have disabled or hidden the control.
    std::weak_ptr<Object*> alive = life();
    SetFocus();
    return !alive.expired() && focused() && usable();
}

bool Control::focused() const {
    return window_ && window_->focused_control() == this;
}

// Raises the event without moving the focus; the button classes below replace this with versions
// that take the focus first.
void Control::user_click() {
    if (!usable()) return;
    TriggerEvent("clicked");
}

void Control::user_double_click() {
    if (!usable()) return;
    TriggerEvent("doubleclicked");
}

char Control::mnemonic() const {
    return static_cast<char>(detail::mnemonic_of(Text()));
}

// ---- StaticText

StaticText::StaticText() : Control(new QLabel()) {
    widget()->setAutoFillBackground(true);
}
std::string StaticText::Text() const {
    return Control::Text();
}
// The base stores the text but does not write it to a QLabel, so the label is set here.
void StaticText::Text(const std::string& t) {
    Control::Text(t);
    static_cast<QLabel*>(widget())->setText(qs(t));
}
void StaticText::BorderStyle(rt::BorderStyle b) {
    border_ = b;
    detail::apply_border(static_cast<QFrame*>(widget()), b);
}
void StaticText::Alignment(rt::Alignment a) {
    alignment_ = a;
    const Qt::Alignment h = a == rt::Alignment::Center  ? Qt::AlignHCenter
                            : a == rt::Alignment::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    static_cast<QLabel*>(widget())->setAlignment(h | Qt::AlignVCenter);
}
void StaticText::TextColor(Color c) {
    text_color_ = c;
    QPalette p = widget()->palette();
    // The default is copied group by group from the application's palette, which keeps the
    // disabled look distinct. An explicit colour goes to all groups, so a disabled text shows it
    // too.
    if (c == kDefaultColor) {
        p.setColor(QPalette::Disabled, QPalette::WindowText,
                   QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
        p.setColor(QPalette::Active, QPalette::WindowText,
                   QApplication::palette().color(QPalette::Active, QPalette::WindowText));
        p.setColor(QPalette::Inactive, QPalette::WindowText,
                   QApplication::palette().color(QPalette::Inactive, QPalette::WindowText));
    } else {
        p.setColor(QPalette::WindowText, detail::to_qcolor(c));  // every colour group
    }
    widget()->setPalette(p);
}

// ---- SingleLineEdit

SingleLineEdit::SingleLineEdit() : Control(new QLineEdit()) {}

static QLineEdit* line(const Control* c) {
    return static_cast<QLineEdit*>(c->widget());
}

std::string SingleLineEdit::Text() const {
    return line(this)->text().toStdString();
}
void SingleLineEdit::Text(const std::string& t) {
    QSignalBlocker b(widget());
    line(this)->setText(qs(t));
    // Read back rather than copied from t, because the edit cuts text at its limit: with a limit
    // of 3, "abcd" becomes "abc". Storing "abcd" would make leaving() report a change nobody made.
    committed_ = Text();
}
// 32767 is QLineEdit's own default maximum and stands for no limit, which callers see as 0.
int SingleLineEdit::Limit() const {
    int m = line(this)->maxLength();
    return m == 32767 ? 0 : m;
}
void SingleLineEdit::Limit(int n) {
    line(this)->setMaxLength(n <= 0 ? 32767 : n);
}
bool SingleLineEdit::Password() const {
    return line(this)->echoMode() == QLineEdit::Password;
}
void SingleLineEdit::Password(bool p) {
    line(this)->setEchoMode(p ? QLineEdit::Password : QLineEdit::Normal);
}
bool SingleLineEdit::DisplayOnly() const {
    return line(this)->isReadOnly();
}
void SingleLineEdit::DisplayOnly(bool d) {
    line(this)->setReadOnly(d);
}
// Replaces the selection, or inserts at the cursor if there is none. committed_ is left alone, so
// the next leaving() raises modified. The result is the byte length of the given text, even if the
// limit cut it.
int SingleLineEdit::ReplaceText(const std::string& text) {
    line(this)->insert(qs(text));
    return static_cast<int>(text.size());
}
// start counts from 1: SelectText(1, 3) on "abcdef" selects "abc". The result is the length asked
// for, not the length found.
int SingleLineEdit::SelectText(int start, int length) {
    if (start < 1) return -1;
    line(this)->setSelection(start - 1, length);
    return length;
}
std::string SingleLineEdit::SelectedText() const {
    return line(this)->selectedText().toStdString();
}
int SingleLineEdit::Paste() {
    std::string t = Clipboard();
    line(this)->insert(qs(t));
    return static_cast<int>(t.size());
}
// Stands for a whole visit to the field: the text is replaced, then committed at once as if the
// user had left. A display-only edit still takes the focus but keeps its text.
void SingleLineEdit::user_type(const std::string& text) {
    if (!take_focus() || DisplayOnly()) return;
    line(this)->setText(qs(text));
    leaving();
}
void SingleLineEdit::wipe_text() {
    QSignalBlocker b(widget());
    // Once the edit has let go of its text (setText also drops its undo
    // history; clear() would keep the text there), this is the buffer's only
    // holder and is overwritten in place.
    QString held = line(this)->text();
    line(this)->setText(QString());
    // A buffer that is still shared is skipped: the non-const data() would first detach, and only
    // the fresh copy would be overwritten. explicit_bzero is used because a plain memset before
    // release may be optimised away.
    if (held.isDetached() && !held.isEmpty())
        explicit_bzero(held.data(), size_t(held.size()) * sizeof(QChar));
    // committed_ holds a second copy of the text.
    rt::wipe(committed_);
}
void SingleLineEdit::leaving() {
    std::string now = Text();
    if (now == committed_) return;
    // Updated before the event, so that a handler which ends editing again finds no difference and
    // modified is not raised twice for one change.
    committed_ = now;
    TriggerEvent("modified");
}
// editingFinished comes on Return and again on loss of focus; the comparison in leaving() lets
// only a real change through.
void SingleLineEdit::attached() {
    QObject::connect(line(this), &QLineEdit::editingFinished, widget(),
                     [this] { run_action([this] { leaving(); }); });
}

// ---- MultiLineEdit

static QPlainTextEdit* plain(const Control* c) {
    return static_cast<QPlainTextEdit*>(c->widget());
}

MultiLineEdit::MultiLineEdit() : Control(new QPlainTextEdit()) {
    // Tab leaves the edit as in any dialog; Ctrl+Tab types a tab (key routing).
    plain(this)->setTabChangesFocus(true);
}

std::string MultiLineEdit::Text() const {
    return plain(this)->toPlainText().toStdString();
}
void MultiLineEdit::Text(const std::string& t) {
    QSignalBlocker b(widget());
    plain(this)->setPlainText(qs(t));
    // Read back because the document normalises line ends: "a\r\nb" returns as "a\nb", which would
    // otherwise look like a user's change.
    committed_ = Text();
}
int MultiLineEdit::Limit() const {
    return limit_;
}
// Zero or less means no limit. The value is only stored here, as QPlainTextEdit has no length
// limit of its own; user_type applies it.
void MultiLineEdit::Limit(int n) {
    limit_ = std::max(0, n);
}
int MultiLineEdit::ReplaceText(const std::string& text) {
    // textCursor() returns a copy, so it must be set back for the visible cursor to move behind
    // the inserted text.
    QTextCursor c = plain(this)->textCursor();
    c.insertText(qs(text));
    plain(this)->setTextCursor(c);
    return static_cast<int>(text.size());
}
int MultiLineEdit::SelectText(int start, int length) {
    if (start < 1) return -1;
    QTextCursor c = plain(this)->textCursor();
    // Positions past the end would be refused by setPosition, so both ends are clamped. On
    // "hello", SelectText(4, 10) anchors at 3 and extends to 5, selecting "lo", and still returns
    // 10.
    int end = static_cast<int>(plain(this)->toPlainText().size());
    c.setPosition(std::min(start - 1, end));
    c.setPosition(std::min(start - 1 + length, end), QTextCursor::KeepAnchor);
    plain(this)->setTextCursor(c);
    return length;
}
std::string MultiLineEdit::SelectedText() const {
    return plain(this)->textCursor().selectedText().toStdString();
}
int MultiLineEdit::Paste() {
    return ReplaceText(Clipboard());
}
bool MultiLineEdit::DisplayOnly() const {
    return plain(this)->isReadOnly();
}
void MultiLineEdit::DisplayOnly(bool d) {
    plain(this)->setReadOnly(d);
}
void MultiLineEdit::user_type(const std::string& text) {
    if (!take_focus() || DisplayOnly()) return;
    // With a limit of 3, "abcd" goes in as "abc"; a limit of 0 leaves the text whole.
    std::string t =
        limit_ > 0 && static_cast<int>(text.size()) > limit_ ? text.substr(0, limit_) : text;
    plain(this)->setPlainText(qs(t));
    plain(this)->moveCursor(QTextCursor::End);
    leaving();
}
void MultiLineEdit::leaving() {
    std::string now = Text();
    if (now == committed_) return;
    committed_ = now;
    TriggerEvent("modified");
}
void MultiLineEdit::attached() {}

// ---- buttons

CommandButton::CommandButton() : Control(new QPushButton()) {}
void CommandButton::Default(bool d) {
    default_ = d;
    static_cast<QPushButton*>(widget())->setDefault(d);
}
// The focus moves before the click, so focus handlers run first; if one keeps the focus elsewhere
// or disables the button, there is no clicked event.
void CommandButton::user_click() {
    if (!take_focus()) return;
    TriggerEvent("clicked");
}
void CommandButton::attached() {
    auto* b = static_cast<QPushButton*>(widget());
    // Inside a dialog Qt would otherwise let whichever push button has the focus act as the
    // default one; now only Default() chooses it.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        // The press already asked for the focus; a click whose focus a
        // handler kept elsewhere does nothing.
        if (window() && window()->focus_refused() == this) return;
        run_action([this] { user_click(); });
    });
}

PictureButton::PictureButton() {}
void PictureButton::PictureName(const std::string& p) {
    picture_ = p;
    static_cast<QPushButton*>(widget())->setIcon(p.empty() ? QIcon() : stock_icon(p));
}

// ---- CheckBox

CheckBox::CheckBox() : Control(new QCheckBox()) {}
bool CheckBox::Checked() const {
    return static_cast<QCheckBox*>(widget())->isChecked();
}
void CheckBox::Checked(bool c) {
    QSignalBlocker b(widget());
    static_cast<QCheckBox*>(widget())->setChecked(c);
}
// No Qt click happened here, so the box is flipped by hand. On the signal path in attached() Qt
// has already flipped it, and only the event is left to raise.
void CheckBox::user_click() {
    if (!take_focus()) return;
    Checked(!Checked());
    TriggerEvent("clicked");
}
void CheckBox::attached() {
    auto* b = static_cast<QCheckBox*>(widget());
    QObject::connect(b, &QCheckBox::clicked, b, [this, b] {
        if (window() && window()->focus_refused() == this) {
            QSignalBlocker block(b);
            // Qt toggles before it emits clicked, so a refused click has to be undone; the blocker
            // keeps the undo silent.
            b->setChecked(!b->isChecked());
            return;
        }
        run_action([this] { TriggerEvent("clicked"); });
    });
}

// ---- RadioButton

RadioButton::RadioButton() : Control(new QRadioButton()) {
    // Qt would make all radio buttons of one parent exclusive. Groups here follow radio_group()
    // instead, and Checked(true) clears the others.
    static_cast<QRadioButton*>(widget())->setAutoExclusive(false);
}
bool RadioButton::Checked() const {
    return static_cast<QRadioButton*>(widget())->isChecked();
}

namespace {
// The group a radio button belongs to: the group box set for it, else the
// group box of its parent that contains it, else its parent.
const void* radio_group(const RadioButton* r) {
    // The result serves only as an identity to compare, which is why a group box and a plain
    // parent widget can share one return type.
    if (r->group()) return r->group();
    if (!r->window()) return r->widget()->parentWidget();
    for (Control* c : r->window()->controls()) {
        auto* g = dynamic_cast<GroupBox*>(c);
        // Coordinates are relative to the parent, so a box on another parent, such as another tab
        // page, cannot be compared.
        if (!g || g->widget()->parentWidget() != r->widget()->parentWidget()) continue;
        // Only the button's top left corner counts, and the far edges are excluded: a box at X 100
        // with width 200 takes 100 to 299. Where boxes overlap, the first in the window's control
        // order wins.
        if (r->X() >= g->X() && r->X() < g->X() + g->Width() && r->Y() >= g->Y() &&
            r->Y() < g->Y() + g->Height())
            return g;
    }
    return r->widget()->parentWidget();
}
}  // namespace

// Switching on clears the rest of the group first; switching off touches only this button, so a
// group may have none checked. Without a window there is no control list, and the others stay as
// they are.
void RadioButton::Checked(bool c) {
    if (c && window()) {
        const void* g = radio_group(this);
        for (Control* other : window()->controls()) {
            auto* r = dynamic_cast<RadioButton*>(other);
            if (!r || r == this || radio_group(r) != g) continue;
            QSignalBlocker b(r->widget());
            static_cast<QRadioButton*>(r->widget())->setChecked(false);
        }
    }
    QSignalBlocker b(widget());
    static_cast<QRadioButton*>(widget())->setChecked(c);
}
void RadioButton::user_click() {
    if (!take_focus()) return;
    Checked(true);
    TriggerEvent("clicked");
}
void RadioButton::attached() {
    auto* b = static_cast<QRadioButton*>(widget());
    QObject::connect(b, &QRadioButton::clicked, b, [this, b] {
        if (window() && window()->focus_refused() == this) {
            QSignalBlocker block(b);
            b->setChecked(!b->isChecked());
            return;
        }
        run_action([this] {
            // Without auto-exclusion Qt's click toggles, so clicking a button that was already on
            // has just switched it off. This switches it on again and clears its group.
            Checked(true);
            TriggerEvent("clicked");
        });
    });
}

// ---- GroupBox, Line

GroupBox::GroupBox() : Control(new QGroupBox()) {
    TextColor(kDefaultColor);
}

void GroupBox::TextColor(Color c) {
    text_color_ = c;
    // The caption over the middle of the frame's top line, in a gap of it,
    // with the frame etched as the layouts were drawn.
    std::string title =
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0 2px;";
    // The title rule is still open at this point and is closed by the final brace below. For
    // 0x0000FF this adds " color: #0000ff;"; the default colour adds nothing and leaves it to the
    // style.
    if (c != kDefaultColor) title += " color: " + detail::to_qcolor(c).name().toStdString() + ";";
    widget()->setStyleSheet(
        qs("QGroupBox { border: 2px groove palette(mid); margin-top: 0.5em; padding-top: 0; }" +
           title + " }"));
}

void GroupBox::attached() {
    // The controls inside a group box are its siblings, not its children. It must lie beneath them
    // and let the mouse through, or it could cover them and take their clicks.
    widget()->lower();
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

Line::Line() : Control(new QFrame()) {
    auto* f = static_cast<QFrame*>(widget());
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
}
// Equal x values make the line vertical; anything else is drawn horizontal at y1. The ends may
// come in either order: (100, 300) to (100, 50) with thickness 4 moves to (100, 50) and sizes to 4
// by 250.
void Line::set_line(int x1, int y1, int x2, int y2, int thickness) {
    auto* f = static_cast<QFrame*>(widget());
    bool vertical = x1 == x2;
    f->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    if (vertical)
        Move(x1, std::min(y1, y2)), Resize(thickness, std::abs(y2 - y1));
    else
        Move(std::min(x1, x2), y1), Resize(std::abs(x2 - x1), thickness);
}
void Line::attached() {
    widget()->lower();
}

// ---- Tab

TabPage::TabPage() : Control(new QWidget()) {}

// The window adopts the control with the page's widget as parent, so its position is relative to
// the page. Before the tab has a window the control is queued, and add_tab_page passes it on
// later.
void TabPage::add_control(std::unique_ptr<Control> c, std::string name) {
    if (tab_ && tab_->window()) {
        tab_->window()->adopt(std::move(c), widget(), std::move(name), path());
        return;
    }
    pending_.emplace_back(std::move(c), std::move(name));
}

void TabPage::PowerTipText(const std::string& tip) {
    tip_ = tip;
    if (tab_) tab_->show_tip(this);
}

Tab::Tab() : Control(new QTabWidget()) {
    tabs()->tabBar()->setStyle(compact_tab_style());
}

void Tab::PowerTips(bool on) {
    power_tips_ = on;
    for (TabPage* p : pages_) show_tip(p);
}

// Relies on pages_ having the same order as Qt's tabs. A page still queued is not in pages_ and is
// skipped; it gets its tip when add_tab_page adds it.
void Tab::show_tip(TabPage* page) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    tabs()->setTabToolTip(static_cast<int>(it - pages_.begin()),
                          power_tips_ ? qs(page->tip_) : QString());
}

QTabWidget* Tab::tabs() const {
    return static_cast<QTabWidget*>(widget());
}

void Tab::add_tab_page(std::unique_ptr<TabPage> p, std::string name, const std::string& text) {
    if (!window()) {
        p->tab_ = this;
        p->Control::Text(text);
        pending_.emplace_back(std::move(p), std::move(name));
        return;
    }
    TabPage* page = p.get();
    page->tab_ = this;
    page->Control::Text(text);
    window()->adopt(std::move(p), tabs(), std::move(name), path());
    // Adding the first tab makes Qt select it and emit currentChanged; the flag keeps that from
    // becoming a selectionchanged event.
    syncing_ = true;
    tabs()->addTab(page->widget(), qs(text));
    syncing_ = false;
    pages_.push_back(page);
    show_tip(page);
    // The page's tab now has a window, so add_control adopts these instead of queuing them again.
    // The list is moved out first, so the loop does not walk a member that add_control can append
    // to.
    auto pending = std::move(page->pending_);
    page->pending_.clear();
    for (auto& [c, n] : pending) page->add_control(std::move(c), std::move(n));
}

// index counts from 1. The change is silent because of syncing_; user_select_tab raises the events
// itself.
int Tab::SelectTab(int index) {
    if (index < 1 || index > page_count()) return -1;
    syncing_ = true;
    tabs()->setCurrentIndex(index - 1);
    syncing_ = false;
    return index;
}

int Tab::SelectedTab() const {
    return page_count() ? tabs()->currentIndex() + 1 : 0;
}

TabPage* Tab::page(int index) const {
    return index >= 1 && index <= page_count() ? pages_[index - 1] : nullptr;
}

// Follows the order of a real click: going from page 1 to 3 raises clicked(3), changes the page,
// then raises selectionchanged(1, 3). Choosing the page already shown raises only clicked. The old
// page is read before the clicked handler can change it.
void Tab::user_select_tab(int index) {
    if (!usable() || index < 1 || index > page_count()) return;
    int old = SelectedTab();
    TriggerEvent("clicked", {Value(index)});
    SelectTab(index);
    if (old != index) TriggerEvent("selectionchanged", {Value(old), Value(index)});
}

void Tab::attached() {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [p, n] : pending) {
        // Copied out first, because p is moved away in the very call that needs its caption.
        std::string text = p->Control::Text();
        add_tab_page(std::move(p), std::move(n), text);
    }
    // A click on a tab, the one shown included; the page changes after it.
    QObject::connect(tabs(), &QTabWidget::tabBarClicked, tabs(), [this](int i) {
        // Qt reports -1 for a click on the bar beside the tabs.
        if (i < 0 || !usable()) return;
        run_action([this, i] { TriggerEvent("clicked", {Value(i + 1)}); });
    });
    // Qt passes only the new index, so the previous page is remembered in the handler. It is read
    // after the queued pages are in, so it starts at the page then shown.
    int last = SelectedTab();
    QObject::connect(tabs(), &QTabWidget::currentChanged, tabs(), [this, last](int i) mutable {
        if (syncing_) {
            // A silent change must still be remembered: from page 1, SelectTab(3) and then a
            // user's change to 2 has to report 3 and 2, not 1 and 2.
            last = i + 1;
            return;
        }
        int old = last;
        last = i + 1;
        run_action([this, old, i] {
            TriggerEvent("selectionchanged", {Value(old), Value(i + 1)});
        });
    });
}

}  // namespace rt
