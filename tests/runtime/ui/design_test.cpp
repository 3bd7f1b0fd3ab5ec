// Windows built from their design table: the builder's settings, binding by
// name that fails loudly, the runtime's look properties, drop-down lists at
// their layout height, the pointer scope and the key code helpers.

#include "runtime/ui/design.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPalette>
#include <QPushButton>
#include <stdexcept>

#include "runtime/testing/driver.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/key_codes.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

using K = rt::ControlKind;

// Settings for the whole window. Members not named here keep the defaults of WindowDesign, and the
// builder test relies on that for MinBox. Designated initializers must follow the order in which
// the struct declares its members, here and in the control rows below.
constexpr rt::WindowDesign kWindow{.title = "Designed",
                                   .type = rt::WindowType::Response,
                                   .x = 100,
                                   .y = 50,
                                   .width = 2000,
                                   .height = 1200,
                                   .resizable = false,
                                   .back_color = rt::kButtonFace};

// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "st_name", .kind = K::StaticText, .x = 10, .y = 20, .width = 300, .height = 60, .text = "&Name", .border = rt::BorderStyle::Lowered, .alignment = rt::Alignment::Center},
    {.name = "sle_name", .kind = K::SingleLineEdit, .x = 320, .y = 20, .width = 600, .height = 80, .tab_order = 20, .limit = 8, .password = true, .display_only = true},
    {.name = "lb_items", .kind = K::ListBox, .x = 10, .y = 120, .width = 600, .height = 400, .tab_order = 10, .sorted = false},
    {.name = "ddlb_pick", .kind = K::DropDownListBox, .x = 700, .y = 120, .width = 500, .height = 600, .tab_order = 30, .allow_edit = true},
    {.name = "gb_sort", .kind = K::GroupBox, .x = 10, .y = 600, .width = 900, .height = 300, .text = "Sort", .text_color = rt::rgb(128, 0, 0)},
    {.name = "rb_up", .kind = K::RadioButton, .x = 30, .y = 700, .width = 300, .height = 70, .text = "Up", .checked = true, .group = "gb_sort"},
    {.name = "rb_down", .kind = K::RadioButton, .x = 400, .y = 700, .width = 300, .height = 70, .text = "Down", .group = "gb_sort"},
    {.name = "cbx_all", .kind = K::CheckBox, .x = 1000, .y = 700, .width = 300, .height = 70, .text = "All", .enabled = false, .checked = true},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 1300, .y = 1000, .width = 300, .height = 100, .text = "OK", .tab_order = 40, .default_button = true},
    {.name = "cb_cancel", .kind = K::CommandButton, .x = 1650, .y = 1000, .width = 300, .height = 100, .text = "Cancel", .tab_order = 50, .cancel_button = true},
    {.name = "ln_top", .kind = K::Line, .x = 5, .y = 40, .x2 = 1900, .y2 = 40, .thickness = 9},
    {.name = "mle_hidden", .kind = K::MultiLineEdit, .visible = false, .display_only = true},
};
// clang-format on

class w_designed : public rt::Window {
  public:
    // The table has to be built first, because bind looks a control up by name and throws when it
    // is not there. The kind given to bind must match the kind in the row. gb_sort and mle_hidden
    // get no member; the tests fetch them with control().
    w_designed() {
        rt::build(*this, kWindow, kControls);
        st_name = bind<rt::StaticText>("st_name");
        sle_name = bind<rt::SingleLineEdit>("sle_name");
        lb_items = bind<rt::ListBox>("lb_items");
        ddlb_pick = bind<rt::DropDownListBox>("ddlb_pick");
        rb_up = bind<rt::RadioButton>("rb_up");
        rb_down = bind<rt::RadioButton>("rb_down");
        cbx_all = bind<rt::CheckBox>("cbx_all");
        cb_ok = bind<rt::CommandButton>("cb_ok");
        cb_cancel = bind<rt::CommandButton>("cb_cancel");
        ln_top = bind<rt::Line>("ln_top");
    }
    rt::StaticText* st_name;
    rt::SingleLineEdit* sle_name;
    rt::ListBox* lb_items;
    rt::DropDownListBox* ddlb_pick;
    rt::RadioButton *rb_up, *rb_down;
    rt::CheckBox* cbx_all;
    rt::CommandButton *cb_ok, *cb_cancel;
    rt::Line* ln_top;
};

// A menu with one entry that has a toolbar item, so that the windows using it get a toolbar to
// make room for.
class m_bar : public rt::Menu {
  public:
    m_bar() {
        add("m_file", "&File")
            ->add("m_print", "&Print")
            ->ToolbarItemName("Print!")
            .ToolbarItemText("Print");
    }
};

// The same layout with and without the room for its toolbar.
template <bool kGrows>
class w_toolbar : public rt::Window {
  public:
    // The menu is given by name, so m_bar must be registered before such a window is opened. The
    // last argument is an empty control table. kGrows is a template parameter so that the two
    // variants are distinct types, which SetUp registers under two names.
    w_toolbar() {
        rt::build(*this,
                  {.title = "Toolbar",
                   .width = 1500,
                   .height = 900,
                   .menu = "m_bar",
                   .resizable = false,
                   .grows_for_toolbar = kGrows},
                  {});
    }
};

class DesignTest : public ::testing::Test {
  protected:
    void SetUp() override {
        telvane_test::qt_app();
        rt::register_window<w_designed>("w_designed");
        rt::register_menu<m_bar>("m_bar");
        rt::register_window<w_toolbar<true>>("w_toolbar_room");
        rt::register_window<w_toolbar<false>>("w_toolbar_plain");
    }
    // Closes the windows a test opened through the driver. Those a test makes as local variables
    // have already ended with the test body.
    void TearDown() override { rt::close_all_windows(); }
    rt::testing::Driver driver;
};

TEST_F(DesignTest, BuilderMakesTheTableInOrderWithEachKindsSettings) {
    // Made directly and not opened through the driver, so the checks see what the builder set.
    w_designed w;
    EXPECT_EQ(w.Title(), "Designed");
    EXPECT_EQ(w.window_type(), rt::WindowType::Response);
    EXPECT_EQ(w.X(), 100);
    EXPECT_EQ(w.Y(), 50);
    EXPECT_EQ(w.Width(), 2000);
    EXPECT_FALSE(w.Resizable());
    EXPECT_FALSE(w.MinBox());  // unset: as the window type has it
    EXPECT_EQ(w.BackColor(), rt::kButtonFace);
    // kButtonFace stands for a colour of the runtime; on the Qt side it has to arrive as the grey
    // 192, 192, 192.
    EXPECT_EQ(w.client()->palette().color(QPalette::Window), QColor(192, 192, 192));

    std::vector<std::string> order;
    for (rt::Control* c : w.controls()) order.push_back(c->name());
    // Fatal, because the loop below uses the same index for the window's controls and the table
    // and would run past the end of kControls if the window had more.
    ASSERT_EQ(order.size(), std::size(kControls));
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], kControls[i].name);

    EXPECT_EQ(w.st_name->Text(), "&Name");
    EXPECT_EQ(w.st_name->BorderStyle(), rt::BorderStyle::Lowered);
    auto* label = static_cast<QLabel*>(w.st_name->widget());
    EXPECT_EQ(label->frameShape(), QFrame::Panel);
    // alignment() holds the vertical flag too; the mask leaves only the horizontal part to
    // compare.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(w.sle_name->X(), 320);
    EXPECT_EQ(w.sle_name->Height(), 80);
    EXPECT_EQ(w.sle_name->TabOrder(), 20);
    EXPECT_EQ(w.sle_name->Limit(), 8);
    EXPECT_TRUE(w.sle_name->Password());
    EXPECT_TRUE(w.sle_name->DisplayOnly());
    EXPECT_FALSE(w.lb_items->Sorted());
    // The row of ddlb_pick does not set sorted, so this checks the default, against lb_items,
    // which switches it off.
    EXPECT_TRUE(w.ddlb_pick->Sorted());
    EXPECT_TRUE(w.ddlb_pick->AllowEdit());
    EXPECT_TRUE(w.rb_up->Checked());
    // The row names its group as text, and the builder turns that into a pointer to the box made
    // from the earlier row.
    EXPECT_EQ(w.rb_up->group(), w.control("gb_sort"));
    auto* sort_box = static_cast<rt::GroupBox*>(w.control("gb_sort"));
    EXPECT_EQ(sort_box->TextColor(), rt::rgb(128, 0, 0));
    // 128 is 0x80, so rgb(128, 0, 0) has to appear as #800000 in the style sheet. indexOf answers
    // -1 when the text is missing.
    EXPECT_NE(sort_box->widget()->styleSheet().indexOf("color: #800000"), -1);
    // The table ticked rb_up. Ticking rb_down must switch it off, which works only if both rows
    // ended up in the same group.
    w.rb_down->Checked(true);
    EXPECT_FALSE(w.rb_up->Checked());  // one group
    EXPECT_TRUE(w.cbx_all->Checked());
    EXPECT_FALSE(w.cbx_all->Enabled());
    EXPECT_TRUE(w.cb_ok->Default());
    EXPECT_FALSE(w.cb_ok->Cancel());
    EXPECT_TRUE(w.cb_cancel->Cancel());
    // A line from its end points and thickness.
    EXPECT_EQ(w.ln_top->X(), 5);
    EXPECT_EQ(w.ln_top->Y(), 40);
    // The row runs from x 5 to x2 1900, so the width is 1900 - 5 = 1895. Both ends have y 40, so
    // the height comes from the thickness, 9.
    EXPECT_EQ(w.ln_top->Width(), 1895);
    EXPECT_EQ(w.ln_top->Height(), 9);
    // Never shown, and with the default size.
    rt::Control* hidden = w.control("mle_hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->Visible());
    EXPECT_EQ(hidden->Width(), 100);
    EXPECT_TRUE(dynamic_cast<rt::MultiLineEdit*>(hidden)->DisplayOnly());
}

TEST_F(DesignTest, NamesThatReachNoControlOfTheKindFailLoudly) {
    w_designed w;
    // A failed bind throws and does not return null, so a wrong name shows when the window is
    // constructed and not at a later use of the pointer.
    EXPECT_THROW(w.bind<rt::ListBox>("lb_nothing"), std::logic_error);
    EXPECT_THROW(w.bind<rt::ListBox>("sle_name"), std::logic_error);  // another kind
    // Asking for the base class Control accepts a control of another, derived kind.
    EXPECT_EQ(w.bind<rt::Control>("SLE_NAME"), w.sle_name);           // names ignore case
    try {
        w.bind<rt::CheckBox>("cbx_none");
        // Reached only if bind did not throw. The message has to contain the name, so that whoever
        // reads it can find the wrong row or member.
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("cbx_none"), std::string::npos);
    }

    rt::Window other;
    const rt::ControlDesign orphan[] = {
        {.name = "rb_1", .kind = K::RadioButton, .group = "gb_later"},
        {.name = "gb_later", .kind = K::GroupBox},
    };
    // The table is built from top to bottom, so gb_later does not exist yet when rb_1 asks for it.
    // A group box must stand above its radio buttons.
    EXPECT_THROW(rt::build_controls(other, orphan), std::logic_error);
    rt::Window twice;
    const rt::ControlDesign same[] = {
        {.name = "cb_1", .kind = K::CommandButton},
        {.name = "CB_1", .kind = K::CommandButton},
    };
    // Names are compared without case, so cb_1 and CB_1 are the same name and the second row is
    // refused. Each wrong table gets a window of its own, so that rows left by one cannot affect
    // the other.
    EXPECT_THROW(rt::build_controls(twice, same), std::logic_error);
}

TEST_F(DesignTest, TabPagesAndTheirControlsComeFromTheTable) {
    rt::Window w;
    // clang-format off
    const rt::ControlDesign rows[] = {
        {.name = "tab_1", .kind = K::Tab, .x = 10, .y = 10, .width = 1500, .height = 900, .tab_order = 10},
        {.name = "tabpage_1", .kind = K::TabPage, .text = "Pre-defined", .parent = "tab_1"},
        {.name = "tabpage_2", .kind = K::TabPage, .text = "User-defined", .parent = "tab_1"},
        {.name = "lb_1", .kind = K::ListBox, .x = 20, .y = 30, .width = 600, .height = 400, .tab_order = 10, .parent = "tabpage_2"},
        {.name = "cb_1", .kind = K::CommandButton, .x = 20, .y = 500, .width = 300, .height = 100, .text = "&Go", .parent = "tabpage_1"},
    };
    // clang-format on
    rt::build_controls(w, rows);
    auto* tab = w.bind<rt::Tab>("tab_1");
    // Fatal, because the next lines use page 1 and page 2, counted from 1.
    ASSERT_EQ(tab->page_count(), 2);
    EXPECT_EQ(tab->page(2), w.control("tabpage_2"));
    EXPECT_EQ(tab->page(1)->Text(), "Pre-defined");
    // A control on a page is reached by its own name and by its path.
    auto* lb = w.bind<rt::ListBox>("lb_1");
    EXPECT_EQ(w.control("tab_1.tabpage_2.lb_1"), lb);
    // The list's widget is a child of the page's widget, so its X of 20 counts from the page and
    // not from the window.
    EXPECT_EQ(lb->widget()->parentWidget(), tab->page(2)->widget());
    EXPECT_EQ(lb->X(), 20);
    EXPECT_EQ(w.bind<rt::CommandButton>("cb_1")->Text(), "&Go");

    const rt::ControlDesign no_tab[] = {
        {.name = "tabpage_9", .kind = K::TabPage, .parent = "lb_1"},
    };
    // These tables go into the window already filled above, so lb_1 does exist and it is its kind
    // that is refused: a list box can be the parent of neither a tab page nor a button.
    EXPECT_THROW(rt::build_controls(w, no_tab), std::logic_error);
    const rt::ControlDesign no_page[] = {
        {.name = "cb_2", .kind = K::CommandButton, .parent = "lb_1"},
    };
    EXPECT_THROW(rt::build_controls(w, no_page), std::logic_error);
    const rt::ControlDesign later[] = {
        {.name = "cb_3", .kind = K::CommandButton, .parent = "tabpage_later"},
    };
    // A parent must exist before the row that names it, as with groups.
    EXPECT_THROW(rt::build_controls(w, later), std::logic_error);
}

TEST_F(DesignTest, LinesLieBehindControlsAndStaticTextsPaintTheirBackground) {
    w_designed w;
    // Qt keeps child widgets in this list in stacking order, so a lower index lies further back.
    const QObjectList& stack = w.client()->children();  // back to front
    const auto at = [&](rt::Control* c) { return stack.indexOf(c->widget()); };
    // st_name is the first row and ln_top comes near the end. In plain creation order the line
    // would lie in front, so this holds only because lines are moved to the back.
    EXPECT_LT(at(w.ln_top), at(w.st_name));  // the line was made after the text
    // Without a filled background, a line behind the text would show through it.
    EXPECT_TRUE(w.st_name->widget()->autoFillBackground());
}

TEST_F(DesignTest, TextColourHoldsWhileDisabled) {
    w_designed w;
    w.st_name->TextColor(rt::rgb(10, 20, 30));
    w.st_name->Enabled(false);
    // A Qt palette keeps separate colours for enabled and disabled widgets, and by default the
    // disabled text is drawn greyed. The colour must therefore be set in both groups.
    const QPalette p = w.st_name->widget()->palette();
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), QColor(10, 20, 30));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), QColor(10, 20, 30));
}

TEST_F(DesignTest, WindowGrowsByItsToolbarOnlyWhenTheLayoutLeavesRoomForIt) {
    rt::Window* room = driver.open("w_toolbar_room");
    rt::Window* plain = driver.open("w_toolbar_plain");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(plain, nullptr);
    // Without the setting, the widget's height is just the designed 900 units in pixels. Both
    // windows have the same design height, so any extra in the other one is the room for the
    // toolbar.
    EXPECT_EQ(plain->widget()->height(), rt::UnitsToPixels(900, rt::YUnitsToPixels));
    EXPECT_GT(room->widget()->height(), plain->widget()->height());
    room->refresh_menu();  // rebuilding the toolbar keeps the room
    EXPECT_GT(room->widget()->height(), plain->widget()->height());
}

TEST_F(DesignTest, DropDownListOpensAtItsLayoutHeightWithAScrollBar) {
    rt::Window* w = driver.open("w_designed");
    ASSERT_NE(w, nullptr);
    auto* ddlb = static_cast<rt::DropDownListBox*>(w->control("ddlb_pick"));
    // Adding 1000 gives each number four digits, 1001 to 1200, so the sorted list keeps them in
    // numeric order. 200 entries are far more than the layout height can show.
    for (int i = 1; i <= 200; ++i) ddlb->AddItem("entry " + std::to_string(1000 + i));
    auto* combo = static_cast<QComboBox*>(ddlb->widget());
    const int layout = rt::UnitsToPixels(ddlb->Height(), rt::YUnitsToPixels);
    EXPECT_LT(combo->height(), layout);  // closed: one line
    // The popup has to be open before its height is measured.
    combo->showPopup();
    const int row = combo->view()->sizeHintForRow(0);
    // The layout height covers the closed control and its list together, so the list gets what the
    // closed line leaves. The division below then counts whole rows only.
    const int list = layout - combo->height();
    EXPECT_EQ(combo->maxVisibleItems(), list / row);
    // The real height may differ from the computed one through partial rows and frames, so the
    // test accepts anything above two rows less and up to one row more.
    EXPECT_LE(combo->view()->height(), list + row);
    EXPECT_GT(combo->view()->height(), list - 2 * row);
    combo->hidePopup();
}

TEST_F(DesignTest, AccessKeyOfALabelNeverFocusesADisabledControl) {
    auto* w = static_cast<w_designed*>(driver.open("w_designed"));
    ASSERT_NE(w, nullptr);
    w->lb_items->SetFocus();
    // N comes from the "&Name" of st_name. A label takes no focus itself, so it goes to sle_name,
    // the next row in the table, which takes it although it is display-only.
    EXPECT_TRUE(w->press_key(rt::alt('N')));
    EXPECT_EQ(w->focused_control(), w->sle_name);
    // The focus is put back on the list so that the final check can tell a refused key from one
    // that worked. With sle_name disabled it must stay there and not move on to another control.
    w->lb_items->SetFocus();
    w->sle_name->Enabled(false);
    w->press_key(rt::alt('N'));
    EXPECT_EQ(w->focused_control(), w->lb_items);
}

TEST_F(DesignTest, AccessKeyOfADisabledLabelStillFocusesItsControlWhileItShows) {
    auto* w = static_cast<w_designed*>(driver.open("w_designed"));
    ASSERT_NE(w, nullptr);
    w->st_name->Enabled(false);
    w->lb_items->SetFocus();
    EXPECT_TRUE(w->press_key(rt::alt('N')));
    EXPECT_EQ(w->focused_control(), w->sle_name);
    // Hiding the label ends its access key although sle_name itself is still enabled and visible.
    // Disabling the label, as above, does not.
    w->st_name->Visible(false);
    w->lb_items->SetFocus();
    w->press_key(rt::alt('N'));
    EXPECT_EQ(w->focused_control(), w->lb_items);
}

TEST_F(DesignTest, PointerScopePutsThePreviousPointerBack) {
    // The pointer is global state, so the test starts from a known value and puts Arrow back at
    // its end for the tests that follow.
    rt::SetPointer(rt::Pointer::Arrow);
    {
        // Without an argument the scope sets the hourglass; it remembers Arrow. The inner scope
        // remembers the hourglass and brings it back when it ends.
        rt::PointerScope busy;
        EXPECT_EQ(rt::current_pointer(), rt::Pointer::HourGlass);
        {
            rt::PointerScope beam(rt::Pointer::Beam);
            EXPECT_EQ(rt::current_pointer(), rt::Pointer::Beam);
        }
        EXPECT_EQ(rt::current_pointer(), rt::Pointer::HourGlass);
        busy.restore();  // early, before a message box
        EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
        // Set after the early restore and while busy is still alive. If the destructor restored a
        // second time, Cross would be overwritten with Arrow.
        rt::SetPointer(rt::Pointer::Cross);
    }
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Cross);  // restored once only
    rt::SetPointer(rt::Pointer::Arrow);
}

TEST(KeyCodeHelpers, HelpersSpellTheCodesMenusAndScenariosUse) {
    // Ctrl adds 256 to the upper-case letter: 'G' is 71, and 71 + 256 = 327. The small letter
    // gives the same code. As static_asserts these checks fail at compile time, so the helpers
    // must stay constexpr.
    static_assert(rt::ctrl('G') == 327 && rt::ctrl('g') == 327);
    // Alt adds 512, so 'V', 86, gives 598. Shift adds 1024, so F1, 112, gives 1136.
    static_assert(rt::alt('V') == 598 && rt::shift(rt::key::F1) == 1136);
    static_assert(rt::ctrl(rt::shift('S')) == 256 + 1024 + 'S');
    // The two functions split a code again: 327 is 71 for the key and 256 for the modifier.
    static_assert(rt::key_base(rt::ctrl('G')) == 'G' && rt::key_modifiers(rt::ctrl('G')) == 256);
    static_assert(rt::is_function_key(rt::key::F(12)) && !rt::is_function_key('P'));
    const std::pair<const char*, int> cases[] = {
        {"Ctrl+G", rt::ctrl('G')},
        {"Alt+V", rt::alt('V')},
        {"Shift+F1", rt::shift(rt::key::F1)},
        {"Enter", rt::key::Enter},
        {"Esc", rt::key::Escape},
        {"Shift+Tab", rt::shift(rt::key::Tab)},
        {"Down", rt::key::Down},
        {"Ctrl+Shift+S", rt::ctrl(rt::shift('S'))},
    };
    for (const auto& [text, code] : cases) {
        EXPECT_EQ(rt::parse_key(text), code) << text;
        // Goes from the code to text and back. The text need not be spelled like the one in the
        // table, as long as parse_key reads the same code from it.
        EXPECT_EQ(rt::parse_key(rt::shortcut_text(code)), code) << text;
    }
}

}  // namespace
