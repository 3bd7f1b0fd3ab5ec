// The variable-generation window on the demo database: opening at a level
// and seeding, the keypad and field picker, "=", Execute at each level
// against separate SQL aggregates, the failures, Clear, Result and Save.

#include "runtime/ui/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "tests/common/window_fixture.h"

// Drives the window w_vargen through a test driver and compares what its controls, message boxes
// and result window show with what SQL reads from the database. The tests send clicks, picks and
// typing to controls by name through the fixture's helpers. They read values back with query() on
// the fixture's transaction and with committed() on a second connection, so a value that was only
// written can be told from one that was committed. Message boxes are recorded in the order they
// appear, and an answer has to be given before the click that raises the question. Tests start
// from a template database that is built once per process.
extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telv_qry();
extern "C" void telvane_init_telv_var();

namespace {

// The static is filled by a lambda on the first call, so the directory is created once. The
// process id in its name keeps test programs running at the same time out of each other's files.
std::filesystem::path temp_dir() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("telv_var_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The demo database, made once per test program.
const std::string& template_db() {
    // Built on first use and then reused. A failed build is reported in the test that happened to
    // come first; the path is returned all the same, and the build is not tried again.
    static const std::string path = [] {
        std::string p = (temp_dir() / "template.db").string();
        std::string error;
        telvane_data::DemoOptions opt;
        // School count and seed are fixed, so the generator gets the same input on every run.
        opt.schools = 60;
        opt.seed = 5;
        // Process ids are reused, so a file left by an earlier run may already have this name.
        std::filesystem::remove(p);
        if (!telvane_data::make_demo_database(p, opt, &error)) ADD_FAILURE() << error;
        return p;
    }();
    return path;
}

// Labels as the field list lb_1 shows them. Both belong to kavo2kv_enrolage (TOTBOYS and
// TOTGIRLS), so picking both must give one table entry and two field entries.
constexpr const char* kBoys = "Enrolment total boys";
constexpr const char* kGirls = "Enrolment total girls";

class Vargen : public telvane_test::WindowTest {
  protected:
    // Runs before each test, so a test may empty or drop tables: one drops Kavo2k_ClsVar, which
    // others need.
    void SetUp() override {
        start_on_copy(temp_dir(), template_db(),
                      {telvane_init_telvane, telvane_init_telv_qry, telvane_init_telv_var});
    }
    // Reads one value as text. On failure the database's message comes back inside the text, so a
    // comparison with a number fails and shows the reason.
    std::string query(const std::string& select) {
        rt::Value v;
        if (tran->SelectInto(select, {}, {&v}) != 0) return "<none: " + tran->SQLErrText + ">";
        return v.to_string();
    }
    // The same value read through a connection of its own: what is committed.
    std::string committed(const std::string& select) {
        // The failure texts here differ from those of query(), so an EXPECT_EQ between the two
        // helpers can not pass because both reads failed.
        rt::db::Transaction other;
        other.DBParm = "Connectstring='DSN=" + path + "'";
        if (other.Connect() != 0) return "<no connection>";
        rt::Value v;
        if (other.SelectInto(select, {}, {&v}) != 0) return "<none>";
        other.Disconnect();
        return v.to_string();
    }
    // The text of a failed query is no number, so std::stol throws and the test fails instead of
    // going on with a wrong count.
    long count(const std::string& table) {
        return std::stol(query("Select Count(*) From " + table));
    }

    // A failed open is recorded but does not stop the test. A caller that uses the returned
    // pointer has to check it first.
    rt::Window* open(const std::string& letter) {
        rt::Window* w = driver->open("w_vargen", letter);
        EXPECT_NE(w, nullptr) << driver->last_error();
        return w;
    }
    static std::string at(const std::string& ctrl) { return "w_vargen." + ctrl; }
    // A missing control gives a readable text instead of a null dereference, so the comparison in
    // the test names the control.
    std::string text(const std::string& ctrl) {
        auto* c = driver->control(at(ctrl));
        return c ? c->Text() : "<no control " + ctrl + ">";
    }
    bool enabled(const std::string& ctrl) { return driver->control(at(ctrl))->Enabled(); }
    std::vector<std::string> items(const std::string& ctrl) {
        return driver->control_as<rt::ListControl>(at(ctrl))->items();
    }
    void click(const std::string& ctrl) { EXPECT_TRUE(driver->click(at(ctrl))) << ctrl; }
    // A double click both selects the label and writes its term into the expression. driver->pick
    // on lb_1 only selects, and cb_23 then does the writing.
    void pick_field(const std::string& label) {
        EXPECT_TRUE(driver->dblclick(at("lb_1"), label)) << label << driver->last_error();
    }
    // Name, one summed field, "=", Execute, with the answer to the question.
    void compute(const std::string& name, const std::string& label, int answer = 1) {
        EXPECT_TRUE(driver->pick(at("ddlb_1"), name));
        pick_field(label);
        click("cb_22");
        // ASSERT leaves only this helper, not the test that called it. Callers therefore check the
        // number of boxes before they index into them.
        ASSERT_TRUE(enabled("cb_19"));
        // Given before the click because the question opens and is answered while the click is
        // still being handled. 1 goes ahead, 2 declines.
        driver->answer(answer);
        click("cb_19");
    }
    const std::vector<rt::testing::BoxRecord>& boxes() { return driver->boxes(); }

    // A reference, because members are initialised before SetUp runs: a copy taken here would miss
    // the file name that is set later.
    const std::string& path = db_file;
};

TEST_F(Vargen, LevelLetterSetsTitleLevelAndSeeding) {
    // One opening of the window: the parameter, the title it must give and the level number, where
    // 0 means that no level was recognised.
    struct Case {
        const char* parm;
        const char* title;
        int ilevel;
    };
    // Only the exact letter counts. Lower case, a longer word or a leading blank opens the window
    // without a level, and the title then ends after the dash.
    const Case cases[] = {
        {"D", "Variable Generation - District Level", 1},
        {"d", "Variable Generation - ", 0},
        {"District", "Variable Generation - ", 0},
        {" D", "Variable Generation - ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        // Emptied in each round, so the rows counted after opening can only come from this
        // opening.
        sql("Delete From Kavo2k_DistVar");
        rt::Window* w = open(c.parm);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Title(), c.title);
        EXPECT_EQ(w->var("ilevel").to_int(), c.ilevel);
        EXPECT_FALSE(enabled("cb_19"));
        EXPECT_FALSE(enabled("cb_21"));
        EXPECT_TRUE(enabled("cb_result"));
        // Only the district level seeds: one '0001' row per year of the master.
        EXPECT_EQ(
            count("Kavo2k_DistVar"),
            c.ilevel ? std::stol(query("Select Count(Distinct Ac_Year) From Kavo2k_Master")) : 0);
        // The same count through the second connection: the seeding is already committed when the
        // window has opened, not left for a later Save or Execute.
        EXPECT_EQ(committed("Select Count(*) From Kavo2k_DistVar"),
                  c.ilevel ? query("Select Count(Distinct Ac_Year) From Kavo2k_Master") : "0");
        EXPECT_EQ(text("st_mess"), "Ready");
        EXPECT_FALSE(items("lb_1").empty());
        EXPECT_TRUE(boxes().empty());
        click("cb_24");
        EXPECT_EQ(rt::instance("w_vargen"), nullptr);
    }
}

TEST_F(Vargen, SeedingAddsWhatIsMissingOnceAndNewYearsByLevel) {
    // With both tables empty, every row found after opening comes from seeding.
    sql("Delete From Kavo2k_BlkVar");
    sql("Delete From Kavo2k_SchVar");
    for (const char* l : {"B", "S"}) {
        open(l);
        click("cb_24");
    }
    // Block level needs one row for each pair of block and year in the master. The inner Select
    // Distinct forms the pairs, so a block present in two years counts twice.
    const long blocks = std::stol(
        query("Select Count(*) From (Select Distinct BlkCd, Ac_Year From Kavo2k_Master)"));
    EXPECT_EQ(count("Kavo2k_BlkVar"), blocks);
    EXPECT_EQ(count("Kavo2k_SchVar"),
              std::stol(query(
                  "Select Count(*) From (Select Distinct SchCode, Ac_Year From Kavo2k_Master)")));
    EXPECT_EQ(query("Select Count(*) From Kavo2k_BlkVar Where Dv1 <> 0 Or Dv20 <> 0"), "0");

    // Twice: nothing more, no message.
    open("B");
    click("cb_24");
    EXPECT_EQ(count("Kavo2k_BlkVar"), blocks);
    EXPECT_TRUE(boxes().empty());

    // A new academic year: the district gains its '0001' row; known blocks
    // gain none; a block seen for the first time gets rows for its years.
    sql("Insert Into Kavo2k_Master (SchCode, Ac_Year, BlkCd, ClCode) Select SchCode, '2001-02', "
        "BlkCd, ClCode From Kavo2k_Master Where Ac_Year = '2000-01'");
    // Block 99 occurs in this one row only, with one year and no cluster. It should therefore add
    // exactly one block row and no cluster row.
    sql("Insert Into Kavo2k_Master (SchCode, Ac_Year, BlkCd, ClCode) Values ('99990000001', "
        "'2001-02', '99', Null)");
    const long districts = count("Kavo2k_DistVar");
    open("D");
    click("cb_24");
    EXPECT_EQ(count("Kavo2k_DistVar"), districts + 1);
    EXPECT_EQ(query("Select DistCode From Kavo2k_DistVar Where Ac_Year = '2001-02'"), "0001");
    const long clusters = count("Kavo2k_ClsVar");
    open("B");
    click("cb_24");
    open("C");
    click("cb_24");
    // One more and not one per block: a block with rows for any year is passed over, even though
    // 2001-02 is new for it too. Only block 99 is unknown.
    EXPECT_EQ(count("Kavo2k_BlkVar"), blocks + 1);
    EXPECT_EQ(query("Select Ac_Year From Kavo2k_BlkVar Where BlkCd = '99'"), "2001-02");
    EXPECT_EQ(count("Kavo2k_ClsVar"), clusters);  // the new school has no cluster
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Vargen, FailedSeedingShowsTheDatabaseTextAndTheWindowGoesOn) {
    // Without its level table the seeding for clusters must fail. The window still has to fill the
    // field list and reach Ready after the one message.
    sql("Drop Table Kavo2k_ClsVar");
    open("C");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "D I R U 2 0 0 1 -  A n a l y s i s - Cluster level");
    // The database's text gives the table name in upper case, so the search does too.
    EXPECT_NE(boxes()[0].text.find("KAVO2K_CLSVAR"), std::string::npos) << boxes()[0].text;
    EXPECT_FALSE(items("lb_1").empty());
    EXPECT_EQ(text("st_mess"), "Ready");
}

TEST_F(Vargen, KeypadInsertsAtTheCaretThroughTheClipboard) {
    open("B");
    // Puts foreign text on the clipboard first, so the later checks show that the keys replaced
    // it.
    rt::Clipboard("something else");
    for (const char* k : {"cb_5", "cb_6", "cb_1", "cb_7"}) click(k);  // 1 2 + 3
    EXPECT_EQ(text("mle_1"), "12 + 3");
    // The operator key empties the display, so only the 3 typed after the plus remains, while the
    // expression keeps the whole input.
    EXPECT_EQ(text("sle_2"), "3");
    EXPECT_EQ(rt::Clipboard(), "3");
    driver->type(at("sle_2"), "99");  // the display is not typed into
    EXPECT_EQ(text("sle_2"), "3");
    click("cb_1");
    EXPECT_EQ(rt::Clipboard(), " + ");
    EXPECT_EQ(text("sle_2"), "");
    // Nine keys add nine pieces: ( 0 . 9 ) and then the operators ^ - * /. Each operator brings a
    // blank on both sides, so two in a row stand two blanks apart.
    for (const char* k :
         {"cb_17", "cb_14", "cb_15", "cb_13", "cb_18", "cb_16", "cb_2", "cb_3", "cb_4"})
        click(k);
    EXPECT_EQ(text("mle_1"), "12 + 3 + (0.9) ^  -  *  / ");
    EXPECT_EQ(text("sle_2"), "");

    // The caret counts: a key replaces the selection.
    auto* mle = driver->control_as<rt::MultiLineEdit>(at("mle_1"));
    mle->Text("1 + 2");
    // Positions count from 1: in "1 + 2" the fifth character is the 2, and the key for 8 takes its
    // place.
    mle->SelectText(5, 1);
    click("cb_12");
    EXPECT_EQ(text("mle_1"), "1 + 8");
}

TEST_F(Vargen, FieldPickerRecordsTablesAndFieldsOnce) {
    open("B");
    pick_field(kBoys);
    pick_field(kBoys);
    // Selecting and then pressing cb_23 must write the same kind of term as a double click.
    EXPECT_TRUE(driver->pick(at("lb_1"), kGirls));
    click("cb_23");
    // Above school level a term is a Sum over Nvl, so a missing value counts as 0. A field picked
    // twice is written twice, although the lists below name it once.
    EXPECT_EQ(text("mle_1"),
              " Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) )  Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 "
              ") )  Sum( Nvl( kavo2kv_enrolage.TOTGIRLS ,0 ) ) ");
    EXPECT_EQ(rt::Clipboard(), " Sum( Nvl( kavo2kv_enrolage.TOTGIRLS ,0 ) ) ");
    EXPECT_EQ(items("lb_filename"), std::vector<std::string>{"kavo2kv_enrolage"});
    EXPECT_EQ(items("lb_2"),
              (std::vector<std::string>{"kavo2kv_enrolage.TOTBOYS", "kavo2kv_enrolage.TOTGIRLS"}));
    // A table whose name begins the other's is a table of its own.
    pick_field("Enrolment class 1 boys");  // kavo2kv_enrolage too
    const auto labels = items("lb_1");
    std::string enrolage2;
    // Looks the label up at run time: each label is traced to its table in Kavo2k_Query until one
    // belongs to kavo2kv_enrolage2.
    for (const auto& l : labels)
        if (query("Select Pbc_TNam From Kavo2k_Query Where Pbc_Labl = '" + l + "'") ==
            "kavo2kv_enrolage2") {
            enrolage2 = l;
            break;
        }
    ASSERT_FALSE(enrolage2.empty());
    pick_field(enrolage2);
    EXPECT_EQ(items("lb_filename"),
              (std::vector<std::string>{"kavo2kv_enrolage", "kavo2kv_enrolage2"}));
    // Picked fields go to the expression and the clipboard, never to the keypad display.
    EXPECT_EQ(text("sle_2"), "");

    // School level writes the plain term; no level picks nothing.
    click("cb_24");
    // The window opened anew starts with an empty expression, so the check below sees this one
    // term alone.
    open("S");
    pick_field(kBoys);
    EXPECT_EQ(text("mle_1"), " Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ");
    click("cb_24");
    open("X");
    pick_field(kBoys);
    click("cb_23");
    EXPECT_EQ(text("mle_1"), "");
    EXPECT_TRUE(items("lb_2").empty());
}

TEST_F(Vargen, NamesInNumericOrderAndTheirDescriptions) {
    // Changes both case and blanks around the name. Picking Dv7 must still find this row, so the
    // lookup has to ignore both.
    sql("Update Kavo2k_TmpVar Set VarNam = '  dV7 ' Where VarNam = 'Dv7'");
    open("D");
    const auto names = items("ddlb_1");
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names[0], "Dv1");
    // Numeric order puts Dv10 at index 9; sorted as text it would follow Dv1 directly at index 1.
    EXPECT_EQ(names[9], "Dv10");
    EXPECT_EQ(names[19], "Dv20");
    driver->type(at("sle_desc"), "typed first");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv7"));
    EXPECT_EQ(text("sle_desc"), "Derived variable 7");
    // The row goes after the window has opened, so Dv8 is still offered but has no description to
    // load.
    sql("Delete From Kavo2k_TmpVar Where VarNam = 'Dv8'");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv8"));
    EXPECT_EQ(text("sle_desc"), "Derived variable 7");  // no row: kept
    // A description holds what its column holds (VARCHAR2(100)), so Save cannot fail on it.
    driver->type(at("sle_desc"), std::string(150, 'x'));
    EXPECT_EQ(text("sle_desc"), std::string(100, 'x'));
    auto* dw = driver->control_as<rt::DataWindow>(at("dw_2"));
    EXPECT_EQ(dw->DataObject(), "Dw_Var_Desc");
    EXPECT_EQ(dw->RowCount(), 20);  // as retrieved when the window opened
    // Rows count from 1. The altered '  dV7 ' now sorts ahead of Dv1 and pushes it to row 2. Dv10
    // keeps row 10, because the moved name stood before it already.
    EXPECT_EQ(dw->GetItemString(2, "varnam"), "Dv1");
    EXPECT_EQ(dw->GetItemString(10, "varnam"), "Dv10");
}

TEST_F(Vargen, EqualsChecksNameAndExpression) {
    open("B");
    // Name and expression are both missing here; the single box shows that the name is checked
    // first.
    click("cb_22");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Variable Generation Warning");
    EXPECT_EQ(boxes()[0].text, "Please select Variable Name to store the value.");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv3"));
    // An expression of blanks alone counts as empty.
    driver->type(at("mle_1"), "   ");
    click("cb_22");
    EXPECT_EQ(boxes().back().text, "Please select Fields to generate condition.");
    EXPECT_FALSE(enabled("cb_19"));
    driver->type(at("mle_1"), "1");
    click("cb_22");
    EXPECT_TRUE(enabled("cb_19"));
    EXPECT_TRUE(enabled("cb_21"));
    driver->type(at("mle_1"), "");
    click("cb_22");
    EXPECT_EQ(boxes().back().text, "Please select Fields to generate condition.");
    // A failed "=" does not take back an earlier success: Execute stays enabled until Clear or a
    // finished run disables it.
    EXPECT_TRUE(enabled("cb_19"));

    // Clear empties the expression, the display and both lists.
    pick_field(kBoys);
    // Puts a digit in the display, so that Clear has something to remove there as well.
    click("cb_5");
    click("cb_20");
    EXPECT_EQ(text("mle_1"), "");
    EXPECT_EQ(text("sle_2"), "");
    EXPECT_TRUE(items("lb_filename").empty());
    EXPECT_TRUE(items("lb_2").empty());
    EXPECT_FALSE(enabled("cb_19"));
    EXPECT_FALSE(enabled("cb_21"));
    EXPECT_EQ(text("ddlb_1"), "Dv3");
}

// Every level computes a summed enrolment field; the level table then holds
// the separate aggregate of the same rows, and the result window shows it.
TEST_F(Vargen, EachLevelComputesTheSumOfAnEnrolmentField) {
    // One level: its letter, its table, the name shown in the message and the query that checks
    // the result. The query refers to the level row by the alias v.
    struct Case {
        const char* letter;
        const char* table;
        const char* level_name;
        const char* expected;  // the same value by separate SQL, per level row
    };
    // The district query has no Coalesce: a district year without any value other than 0 is
    // expected to hold Null, where the other levels expect 0.
    const Case cases[] = {
        {"D", "Kavo2k_DistVar", "District Level",
         "Select Sum(e.TotBoys) From kavo2kv_enrolage e Where SubStr(e.SchCode, 1, 4) = "
         "v.DistCode And e.Ac_Year = v.Ac_Year And e.TotBoys <> 0"},
        {"B", "Kavo2k_BlkVar", "Block Level",
         "Select Coalesce(Sum(e.TotBoys), 0) From kavo2kv_enrolage e Where SubStr(e.SchCode, 1, "
         "2) = v.BlkCd And e.Ac_Year = v.Ac_Year"},
        {"C", "Kavo2k_ClsVar", "Cluster Level",
         "Select Coalesce(Sum(e.TotBoys), 0) From kavo2kv_enrolage e Where e.ClCode = v.ClCode "
         "And e.Ac_Year = v.Ac_Year"},
        {"S", "Kavo2k_SchVar", "School Level",
         "Select Coalesce(Sum(e.TotBoys), 0) From kavo2kv_enrolage e Where e.SchCode = v.SchCode "
         "And e.Ac_Year = v.Ac_Year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        // Removes the boxes of the round before, so index 0 is again the question and index 1 the
        // closing message.
        driver->dialogs().clear();
        // No sum of pupils gives -1, so a row that still holds it afterwards was not reached by
        // the update.
        sql(std::string("Update ") + c.table + " Set Dv5 = -1");
        open(c.letter);
        EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv5"));
        // Typed after the pick, because picking a name loads its stored description. compute()
        // picks Dv5 once more, and the message must still carry this text, with its outer blanks
        // removed.
        driver->type(at("sle_desc"), " Boys enrolled ");
        compute("Dv5", kBoys);
        ASSERT_GE(boxes().size(), 2u);
        EXPECT_EQ(boxes()[0].caption, "Variable Generation");
        EXPECT_EQ(boxes()[0].text, "Are you sure to generate the selected Computation.");
        const auto& done = boxes()[1];
        EXPECT_TRUE(std::regex_match(
            done.caption, std::regex(R"(Variable Generation - Time Elapsed : \d+(\.\d+)? Sec\.)")))
            << done.caption;
        EXPECT_EQ(done.text,
                  std::string("Variable \"Boys enrolled\" Generated at ") + c.level_name + ".");
        const std::string table = c.table;
        // Counts the rows that differ from the separate aggregate. Is Not treats two Nulls as
        // equal; with <> a Null on either side would drop the row from the count and hide a
        // difference.
        EXPECT_EQ(
            query("Select Count(*) From " + table + " v Where Dv5 Is Not (" + c.expected + ")"),
            "0");
        // Guards against a match in which every value is merely 0 or Null.
        EXPECT_NE(query("Select Count(*) From " + table + " Where Dv5 > 0"), "0");
        EXPECT_EQ(committed("Select Count(*) From " + table + " Where Dv5 = -1"), "0");

        rt::Window* out = rt::instance("w_genral_qry_out");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(rt::globals().text("gdwselstatmt"), "Select * From " + table);
        auto* dw = dynamic_cast<rt::DataWindow*>(out->control("dw_1"));
        EXPECT_EQ(dw->RowCount(), count(table));
        double shown = 0;
        for (long r = 1; r <= dw->RowCount(); ++r) shown += dw->GetItemNumber(r, "dv5");
        EXPECT_EQ(shown, std::stod(query("Select Sum(Dv5) From " + table)));
        EXPECT_GT(shown, 0);
        EXPECT_EQ(text("st_mess"), "Ready");
        EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
        EXPECT_TRUE(enabled("cb_result"));
        // District, block, cluster start the next variable afresh; school keeps all.
        const bool school = std::string(c.letter) == "S";
        EXPECT_EQ(text("mle_1").empty(), !school);
        EXPECT_EQ(enabled("cb_19"), school);
        // Closed before the next round, so that rt::instance finds the result window of that
        // round.
        rt::Close(out);
        click("cb_24");
    }
}

// The time shown is the time the work took, waits included: here the
// UPDATE waits for another user's write, which costs the program no
// processor time at all.
TEST_F(Vargen, TimeElapsedIsTheWallClockTimeOfTheWork) {
    open("S");
    rt::db::Transaction other;
    other.DBParm = "Connectstring='DSN=" + path + "'";
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
    // Changes no value, but it is a write left uncommitted, so it holds up the window's own UPDATE
    // until the commit below.
    ASSERT_EQ(other.ExecuteImmediate("Update Kavo2k_TmpVar Set VarDesc = VarDesc"), 0)
        << other.SQLErrText;
    // launch::async is needed: a deferred task would start only at release.wait(), after
    // compute(), and the UPDATE would have nothing to release it.
    auto release = std::async(std::launch::async, [&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        other.Commit();
    });
    compute("Dv6", kBoys);
    // The task still uses the other transaction, so it has to finish before the disconnect.
    release.wait();
    other.Disconnect();
    ASSERT_GE(boxes().size(), 2u);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(boxes()[1].caption, m,
                         std::regex(R"(Variable Generation - Time Elapsed : ([0-9.]+) Sec\.)")))
        << boxes()[1].caption;
    // The lock is held for 0.7 seconds from the start of the task, and compute() spends a little
    // of that on its picks before Execute; hence 0.6. The upper bound would catch a time given in
    // milliseconds.
    EXPECT_GE(std::stod(m[1]), 0.6);
    EXPECT_LT(std::stod(m[1]), 5.0);
}

TEST_F(Vargen, NoAtTheQuestionRunsNothing) {
    for (const char* l : {"D", "S"}) {
        SCOPED_TRACE(l);
        const std::string table = l[0] == 'D' ? "Kavo2k_DistVar" : "Kavo2k_SchVar";
        // Taken before the window opens and compared as text afterwards, so any change to the
        // column's sum shows.
        const std::string before = query("Select Sum(Dv6) From " + table);
        open(l);
        compute("Dv6", kBoys, 2);
        EXPECT_EQ(query("Select Sum(Dv6) From " + table), before);
        EXPECT_EQ(rt::instance("w_genral_qry_out"), nullptr);
        EXPECT_EQ(text("st_mess"), "Ready");
        const bool school = l[0] == 'S';
        // Declining tidies up just as a finished run does: expression and Execute are reset,
        // except at school level, where both stay.
        EXPECT_EQ(text("mle_1").empty(), !school);
        EXPECT_EQ(enabled("cb_19"), school);
        EXPECT_EQ(items("lb_2").size(), 1u);  // the lists stay until Clear
        click("cb_24");
    }
}

TEST_F(Vargen, SchoolLevelRefusesThePopulationTable) {
    open("S");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv4"));
    pick_field(kBoys);
    // The enrolment field picked before it is allowed; one population field among the picks is
    // enough for the refusal.
    pick_field("Population all aged 6-10: boys");
    click("cb_22");
    const std::string before = query("Select Sum(Dv4) From Kavo2k_SchVar");
    click("cb_19");
    // One box only: the refusal comes in place of the question, so no answer is prepared.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Variable Generation...");
    EXPECT_EQ(boxes()[0].text,
              "Population Data can not be selected in School Level Variable generation.");
    EXPECT_EQ(query("Select Sum(Dv4) From Kavo2k_SchVar"), before);
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
}

TEST_F(Vargen, PopulationAndSchoolFieldsInOneAggregateAreRefused) {
    open("B");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv4"));
    // The picks enter both tables in the lists. The text typed below then replaces the expression,
    // while the lists stay as they are.
    pick_field(kBoys);
    pick_field("Population all aged 6-10: boys");
    const std::string before = query("Select Sum(Dv4) From Kavo2k_BlkVar");
    // Block level does take population fields; what is refused is dividing a field of one table by
    // a field of the other within a single Sum.
    driver->type(at("mle_1"), " Sum( kavo2kv_enrolage.TOTBOYS / KAVO2K_POPULATION.TOT610B ) ");
    click("cb_22");
    click("cb_19");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Variable Generation...");
    EXPECT_EQ(boxes()[0].text,
              "Population fields and fields of other tables can not be combined inside one "
              "aggregate: each aggregate is computed over the rows of its own table.");
    EXPECT_EQ(query("Select Sum(Dv4) From Kavo2k_BlkVar"), before);
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
}

TEST_F(Vargen, FailingStatementCommitsNothingAndDisablesResult) {
    const std::string before = query("Select Sum(Dv1) From Kavo2k_BlkVar");
    open("B");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv1"));
    driver->type(at("mle_1"), "1 + 2");  // no field picked: an empty FROM list
    click("cb_22");
    driver->answer(1);
    click("cb_19");
    // The question, answered with 1, and then the database error.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "Error in Execute Immediacte");
    EXPECT_FALSE(boxes()[1].text.empty());
    EXPECT_FALSE(enabled("cb_result"));
    EXPECT_EQ(query("Select Sum(Dv1) From Kavo2k_BlkVar"), before);
    // Checked on both connections: the window's transaction holds no half-done change, and nothing
    // reached the file.
    EXPECT_EQ(committed("Select Sum(Dv1) From Kavo2k_BlkVar"), before);
    EXPECT_EQ(rt::instance("w_genral_qry_out"), nullptr);
    EXPECT_EQ(text("st_mess"), "Ready");
}

TEST_F(Vargen, ExpressionThatLeavesItsValueIsRefusedBeforeTheDatabase) {
    // Row count and sum that the attempts below would change if one of them ran.
    const std::string masters = query("Select Count(*) From Kavo2k_Master");
    const std::string dv10 = query("Select Sum(Dv10) From Kavo2k_SchVar");
    open("S");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv2"));
    pick_field(kBoys);
    // Each text reaches beyond a plain value: a second statement, a comment that swallows the rest
    // of the statement, a subselect, a quoted name that covers a quote, and a function that runs
    // SQL handed to it as a string.
    const char* attempts[] = {
        " Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ; Delete From Kavo2k_Master",
        " Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) -- ",
        " (Select Count(*) From Kavo2k_Master) ",
        // To the file [...] is a quoted name: the quote inside it would have
        // hidden the rest from a check that knows only '...' and "...".
        " Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) + CAST(0 AS [']) , 0) From kavo2kv_enrolage), Dv10 "
        "= (Select Count(*) From Kavo2k_CustomQry) --'])",
        " Length( Query_To_Xml( 'select * from kavo2k_master', true, true, '' ) ) ",
    };
    for (const char* e : attempts) {
        SCOPED_TRACE(e);
        driver->dialogs().clear();
        driver->type(at("mle_1"), e);
        click("cb_22");
        click("cb_19");
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].caption, "Variable Generation Warning");
        EXPECT_EQ(text("mle_1"), e);  // kept, to be mended
    }
    EXPECT_EQ(query("Select Count(*) From Kavo2k_Master"), masters);
    EXPECT_EQ(query("Select Sum(Dv10) From Kavo2k_SchVar"), dv10);
    // Arithmetic still runs.
    driver->dialogs().clear();
    // Execute is still enabled from the earlier "=", so it can be clicked directly. With 10 boys a
    // school must get 10 * 2 + 1 = 21.
    driver->type(at("mle_1"), " Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) * 2 + 1");
    driver->answer(1);
    click("cb_19");
    ASSERT_EQ(boxes().size(), 2u);
    // No description was typed, so the message shows the one that was loaded when Dv2 was picked.
    EXPECT_EQ(boxes()[1].text, "Variable \"Derived variable 2\" Generated at School Level.");
    EXPECT_EQ(query("Select Count(*) From Kavo2k_SchVar v, kavo2kv_enrolage e Where e.SchCode = "
                    "v.SchCode And e.Ac_Year = v.Ac_Year And v.Dv2 <> e.TotBoys * 2 + 1"),
              "0");
}

TEST_F(Vargen, ResultShowsTheLevelTableOrSaysThereIsNoLevel) {
    open("C");
    // Result needs no computation first: it shows the level table as the database holds it.
    click("cb_result");
    rt::Window* out = rt::instance("w_genral_qry_out");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(rt::globals().text("gdwselstatmt"), "Select * From Kavo2k_ClsVar");
    auto* dw = dynamic_cast<rt::DataWindow*>(out->control("dw_1"));
    EXPECT_EQ(dw->RowCount(), count("Kavo2k_ClsVar"));
    // Again while it is open: the same window shows the table as it is now.
    sql("Update Kavo2k_ClsVar Set Dv11 = 7");
    click("cb_result");
    EXPECT_EQ(rt::instances("w_genral_qry_out").size(), 1u);
    dw = dynamic_cast<rt::DataWindow*>(out->control("dw_1"));
    EXPECT_EQ(dw->GetItemNumber(1, "dv11"), 7);
    rt::Close(out);
    click("cb_24");
    open("Z");
    click("cb_result");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "K AV O 2 0 0 1 - Variable generation");
    EXPECT_EQ(boxes()[0].text, "Invalid level selection for result.");
    EXPECT_EQ(rt::instance("w_genral_qry_out"), nullptr);
    // No level: "=" still enables Execute, which then does nothing.
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv1"));
    driver->type(at("mle_1"), "1");
    click("cb_22");
    EXPECT_TRUE(enabled("cb_19"));
    click("cb_19");
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(Vargen, SaveWritesTheReportAndTheDescription) {
    open("D");
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv3"));
    // The leading blanks matter below: the question shows the text without them, while the table
    // stores it exactly as typed.
    driver->type(at("sle_desc"), "  Girls enrolled");
    auto* dw = driver->control_as<rt::DataWindow>(at("dw_2"));
    // An edit in the description list, apart from the one in sle_desc. Row 5 belongs to Dv5, so
    // the two ways of saving can be told apart.
    ASSERT_TRUE(dw->user_edit_cell(5, 2, "Fifth"));
    driver->type(at("mle_1"), "1");
    click("cb_22");
    // Declining the report still stores the description of the selected name, but not the edit in
    // the list. Only the second click, answered with 1, writes "Fifth".
    driver->answer(2);
    click("cb_21");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Do you want to save output to 'Girls enrolled'");
    EXPECT_EQ(committed("Select VarDesc From Kavo2k_TmpVar Where VarNam = 'Dv3'"),
              "  Girls enrolled");
    EXPECT_EQ(committed("Select VarDesc From Kavo2k_TmpVar Where VarNam = 'Dv5'"),
              "Derived variable 5");
    EXPECT_EQ(text("st_mess"), "Ready...");
    driver->answer(1);
    click("cb_21");
    EXPECT_EQ(committed("Select VarDesc From Kavo2k_TmpVar Where VarNam = 'Dv5'"), "Fifth");
    EXPECT_EQ(text("st_mess"), "Ready...");
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
}

TEST_F(Vargen, SaveSaysWhenTheDescriptionWasNotStored) {
    sql("Delete From Kavo2k_TmpVar Where VarNam = 'Dv7'");
    // Makes the deletion final, so that no later rollback can bring the row back.
    sql("Commit");
    open("D");
    // The name is still offered without its row, so the list of names does not depend on
    // Kavo2k_TmpVar.
    EXPECT_TRUE(driver->pick(at("ddlb_1"), "Dv7"));
    driver->type(at("sle_desc"), "Teachers");
    driver->type(at("mle_1"), "1");
    click("cb_22");
    driver->answer(2);
    click("cb_21");
    // First the question about the output, then the notice. It appears although the report was
    // declined, because the description is stored on either answer.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "Variable Generation");
    EXPECT_EQ(boxes()[1].text,
              "The description of Dv7 was not saved: Kavo2k_TmpVar holds no row for that name.");
    EXPECT_EQ(text("st_mess"), "Ready...");
}

}  // namespace
