// The query builder as a user meets it: field lists, condition lines,
// Generate and Refresh.

#include <gtest/gtest.h>

#include "query/query_text.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"
#include "tests/query/fixtures.h"

namespace qry_test {
namespace {

using Lines = std::vector<std::string>;

class QryBuilder : public QueryFixture {
  protected:
    void SetUp() override {
        QueryFixture::SetUp();
        // The tables of the worked examples, with a row that every join finds.
        sql("CREATE TABLE Kavo2k_Master (SchCode VARCHAR2(11), schname VARCHAR2(40), "
            "AC_YEAR VARCHAR2(7), ClCode VARCHAR2(6), Enrol NUMBER(5))");
        sql("CREATE TABLE Kavo2k_Block (BlkCd VARCHAR2(2), BlkName VARCHAR2(30))");
        sql("CREATE TABLE Kavo2k_Cluster (Cl_Code VARCHAR2(6), Ac_Year VARCHAR2(7))");
        sql("CREATE TABLE Kavo2k_School (SchCode VARCHAR2(11), Ac_Year VARCHAR2(7))");
        sql("CREATE TABLE kavo2k_teacher (SchCode VARCHAR2(11), tchname VARCHAR2(40), "
            "Ac_Year VARCHAR2(7))");
        sql("CREATE TABLE Kavo2k_VMstrSch (SchCode VARCHAR2(11))");
        sql("INSERT INTO Kavo2k_VMstrSch VALUES ('01010100101')");
        sql("INSERT INTO Kavo2k_Master VALUES ('01010100101', 'D''Souza School', '1996-97', "
            "'C00001', 40)");
        sql("INSERT INTO Kavo2k_Block VALUES ('01', 'North')");
        sql("INSERT INTO Kavo2k_Cluster VALUES ('C00001', '1996-97')");
        sql("INSERT INTO kavo2k_teacher VALUES ('01010100101', 'Asha', '1996-97')");
        label("Kavo2k_Master", "schname", "C", "School name", "Name of the school");
        label("Kavo2k_Block", "BlkCd", "C", "Block code", "Two-digit block code");
        label("Kavo2k_Cluster", "Cl_Code", "C", "Cluster code");
        label("Kavo2k_Master", "AC_YEAR", "C", "Academic year");
        label("kavo2k_teacher", "tchname", "C", "Teacher name");
        label("Kavo2k_Master", "Enrol", "N", "Enrolment");
        label("Kavo2k_School", "Ac_Year", "C", "School year");
    }
};

TEST_F(QryBuilder, OpensWithSortedLabelsAndTheStartingStates) {
    rt::Window* w = open_builder();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "D I R U 2 0 0 1 - General Query");
    const Lines labels{"Academic year", "Block code",  "Cluster code", "Enrolment",
                       "School name",   "School year", "Teacher name"};
    EXPECT_EQ(items(in("lb_1")), labels);
    EXPECT_EQ(items(in("ddlb_field")), labels);
    EXPECT_EQ(list(in("lb_1"))->SelectedIndex(), 1);
    EXPECT_EQ(text(in("mle_desc")), "");  // the program's own selection shows nothing
    EXPECT_EQ(text(in("st_mess")), "Ready");
    EXPECT_TRUE(driver->control(in("lb_1"))->focused());

    for (const char* on : {"cb_move", "ddlb_field", "ddlb_op", "sle_value", "cb_par1", "cb_par2",
                           "pb_first", "pb_prior", "pb_next", "pb_last", "cb_1", "rb_srtasc"})
        EXPECT_TRUE(enabled(in(on))) << on;
    for (const char* off : {"cb_remove", "cb_removeall", "cb_new", "cb_gen1", "cb_and", "cb_or",
                            "cb_not", "cb_delete"})
        EXPECT_FALSE(enabled(in(off))) << off;
    EXPECT_TRUE(driver->control_as<rt::RadioButton>(in("rb_srtasc"))->Checked());
    for (const char* hidden : {"lb_3", "lb_filename", "cb_4", "cb_append", "ddlb_1", "sle_2"})
        EXPECT_FALSE(driver->control(in(hidden))->Visible()) << hidden;
    // The operators with a leading blank show first.
    EXPECT_EQ(list(in("ddlb_op"))->Text(1).substr(0, 1), " ");
    EXPECT_EQ(list(in("ddlb_op"))->TotalItems(), 26);

    ASSERT_TRUE(driver->pick(in("lb_1"), "Block code"));
    EXPECT_EQ(text(in("mle_desc")), "Two-digit block code");
    ASSERT_TRUE(driver->pick(in("lb_1"), "Cluster code"));  // no comment: the box empties
    EXPECT_EQ(text(in("mle_desc")), "");
}

TEST_F(QryBuilder, DictionaryThatCannotBeReadLeavesWorkingAndEmptyLists) {
    sql("DROP TABLE Kavo2k_Query");
    open_builder();
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Error in Opening Query cursor");
    EXPECT_FALSE(driver->boxes()[0].text.empty());
    EXPECT_EQ(text(in("st_mess")), "Working...");
    EXPECT_TRUE(items(in("lb_1")).empty());
    driver->click(in("cb_move"));
    EXPECT_FALSE(enabled(in("cb_new")));
}

TEST_F(QryBuilder, EmptyDictionaryEndsReadyAndMoveEnablesNothing) {
    sql("DELETE FROM Kavo2k_Query");
    open_builder();
    EXPECT_TRUE(driver->boxes().empty());
    EXPECT_EQ(text(in("st_mess")), "Ready");
    EXPECT_TRUE(items(in("lb_1")).empty());
    EXPECT_TRUE(items(in("ddlb_field")).empty());
    driver->click(in("cb_move"));
    EXPECT_TRUE(items(in("lb_2")).empty());
    for (const char* off : {"cb_remove", "cb_removeall", "cb_new", "cb_gen1"})
        EXPECT_FALSE(enabled(in(off))) << off;
}

TEST_F(QryBuilder, SelectedFieldsFollowThePrefixRuleAndSortChoicesStaySorted) {
    label("T", "A", "N", "Enrol");
    label("T", "B", "N", "Enrol boys");
    open_builder();
    move_field("Teacher name");
    move_field("Enrol boys");
    move_field("Enrol");         // the beginning of a selected label: not added
    move_field("Teacher name");  // already there
    EXPECT_EQ(items(in("lb_2")), (Lines{"Teacher name", "Enrol boys"}));
    EXPECT_EQ(items(in("ddlb_srtby")), (Lines{"Enrol boys", "Teacher name"}));
    for (const char* on : {"cb_remove", "cb_removeall", "cb_new", "cb_gen1"})
        EXPECT_TRUE(enabled(in(on))) << on;

    // The shorter label first lets the longer one in after it.
    driver->click(in("cb_removeall"));
    move_field("Enrol");
    move_field("Enrol boys");
    EXPECT_EQ(items(in("lb_2")), (Lines{"Enrol", "Enrol boys"}));
}

TEST_F(QryBuilder, RemovingTheSortFieldLeavesNoOrderingAndTheLastFieldDisablesTheSeven) {
    open_builder();
    move_field("School name");
    move_field("Block code");
    ASSERT_TRUE(driver->pick(in("ddlb_srtby"), "School name"));
    condition("Enrolment", " >", "10");
    ASSERT_TRUE(driver->dblclick(in("lb_2"), "School name"));
    EXPECT_EQ(items(in("lb_2")), (Lines{"Block code"}));
    EXPECT_EQ(items(in("ddlb_srtby")), (Lines{"Block code"}));
    EXPECT_EQ(text(in("ddlb_srtby")), "");

    driver->click(in("cb_gen1"));
    EXPECT_EQ(statement().find("Order"), std::string::npos) << statement();

    ASSERT_TRUE(driver->pick(in("lb_2"), "Block code"));
    driver->click(in("cb_remove"));
    for (const char* off :
         {"cb_remove", "cb_removeall", "cb_new", "cb_gen1", "ddlb_field", "ddlb_op", "sle_value"})
        EXPECT_FALSE(enabled(in(off))) << off;
    // Conditions and their buttons are left as they are.
    EXPECT_EQ(items(in("lb_cond")).size(), 1u);
    EXPECT_TRUE(enabled(in("cb_and")));
}

// The condition table of the builder, step by step, with T1/T2 standing for
// a numeric and a character field.
TEST_F(QryBuilder, ConditionLinesFollowTheWorkedExample) {
    label("T1", "C1", "N", "L1");
    label("T2", "C2", "C", "L2");
    open_builder();
    struct Step {
        const char* action;  // a button, or "L1"/"L2" with op and value
        const char* op;
        const char* value;
        Lines display;
        Lines sql;
    };
    const Step steps[] = {
        {"L1", " >", "10", {"L1   >  10"}, {"T1.C1   >  10"}},
        {"cb_and", "", "", {"L1   >  10 And "}, {"T1.C1   >  10 And "}},
        {"cb_par1", "", "", {"L1   >  10 And  ( "}, {"T1.C1   >  10 And  ( "}},
        {"L2",
         "Like",
         "A%",
         {"L1   >  10 And  ( ", "L2  Like  A%"},
         {"T1.C1   >  10 And  ( ", "T2.C2  Like  'A%'"}},
        {"cb_or",
         "",
         "",
         {"L1   >  10 And  ( ", "L2  Like  A% Or "},
         {"T1.C1   >  10 And  ( ", "T2.C2  Like  'A%'  Or "}},
        {"L2",
         " =",
         "B",
         {"L1   >  10 And  ( ", "L2  Like  A% Or ", "L2   =  B"},
         {"T1.C1   >  10 And  ( ", "T2.C2  Like  'A%'  Or ", "T2.C2   =  'B'"}},
        {"cb_par2",
         "",
         "",
         {"L1   >  10 And  ( ", "L2  Like  A% Or ", "L2   =  B ) "},
         {"T1.C1   >  10 And  ( ", "T2.C2  Like  'A%'  Or ", "T2.C2   =  'B'  ) "}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        if (s.action[0] == 'L')
            condition(s.action, s.op, s.value);
        else
            driver->click(in(s.action));
        EXPECT_EQ(items(in("lb_cond")), s.display);
        EXPECT_EQ(items(in("lb_3")), s.sql);
    }
    EXPECT_EQ(items(in("lb_filename")), (Lines{"T1", "T2"}));
    EXPECT_EQ(driver->window("w_genral_qry_in")->var("yr_flag").to_int(), 0);
    for (const char* on : {"cb_and", "cb_or", "cb_not", "cb_delete"}) EXPECT_TRUE(enabled(in(on)));
    EXPECT_FALSE(enabled(in("cb_gen1")));
    // The entry boxes are emptied after every condition.
    EXPECT_EQ(text(in("ddlb_field")), "");
    EXPECT_EQ(text(in("ddlb_op")), "");
    EXPECT_EQ(text(in("sle_value")), "");
}

TEST_F(QryBuilder, ConditionEntryEdgeCases) {
    label("Testfile", "Dv12", "N", "Dv12 derived");
    open_builder();
    // A blank value is refused and adds nothing.
    condition("Enrolment", " >", "   ");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Validation Error");
    EXPECT_EQ(driver->boxes()[0].text, "This field can't be a blank");
    EXPECT_TRUE(items(in("lb_cond")).empty());
    EXPECT_TRUE(items(in("lb_filename")).empty());
    EXPECT_TRUE(driver->control(in("sle_value"))->focused());

    // "(" on an empty list, a typed operator, a value with blanks kept.
    driver->click(in("cb_par1"));
    ASSERT_TRUE(driver->pick(in("ddlb_field"), "Enrolment"));
    driver->control_as<rt::DropDownListBox>(in("ddlb_op"))->user_type("=");
    driver->type(in("sle_value"), " 5 ");
    EXPECT_EQ(items(in("lb_cond")), (Lines{" ( ", "Enrolment  =   5 "}));
    EXPECT_EQ(items(in("lb_3")), (Lines{" ( ", "Kavo2k_Master.Enrol  =   5 "}));

    // A "Dv" label names the work table, unquoted, and lists no table.
    condition("Dv12 derived", " <", "3");
    EXPECT_EQ(list(in("lb_3"))->Text(3), "Testfile.Dv12   <  3");
    EXPECT_EQ(items(in("lb_filename")), (Lines{"Kavo2k_Master"}));

    // No field chosen: the lines start with blanks and with ".".
    condition("", " =", "7");
    EXPECT_EQ(list(in("lb_cond"))->Text(4), "   =  7");
    EXPECT_EQ(list(in("lb_3"))->Text(4), ".   =  7");
}

// A value on a number field goes into the query as SQL: lists and
// subqueries are fine, a comment or a statement end would cut the query.
TEST_F(QryBuilder, PastedValueWithACommentOrStatementEndIsRefused) {
    label("T1", "C1", "N", "L1");
    label("T2", "C2", "C", "L2");
    open_builder();
    for (const char* bad : {"1 --", "1 -- and the rest", "1 /* x */", "1; DELETE FROM T1", "1;"}) {
        SCOPED_TRACE(bad);
        driver->dialogs().clear();
        condition("L1", " >", bad);
        ASSERT_EQ(driver->boxes().size(), 1u);
        EXPECT_EQ(driver->boxes()[0].caption, "Validation Error");
        EXPECT_EQ(driver->boxes()[0].text,
                  "This value can't hold a comment (-- or /*) or a statement end (;): it goes "
                  "into the query as written.");
        EXPECT_TRUE(items(in("lb_cond")).empty());
        EXPECT_TRUE(items(in("lb_3")).empty());
        EXPECT_TRUE(items(in("lb_filename")).empty());
    }
    driver->dialogs().clear();
    condition("L1", " =", "(1 + 2)");
    condition("L1", " >", "(Select Max(C1) From T1 Where C1 < 5) - 1");
    condition("L2", " =", "a -- b; c");  // a character value is one literal
    EXPECT_TRUE(driver->boxes().empty());
    EXPECT_EQ(items(in("lb_3")),
              (Lines{"T1.C1   =  (1 + 2)", "T1.C1   >  (Select Max(C1) From T1 Where C1 < 5) - 1",
                     "T2.C2   =  'a -- b; c'"}));
    EXPECT_EQ(telv_qry::pasted_value_error("'x--y' || ';'"), "");
}

// Each pasted value must be complete in itself: a quote or parenthesis one
// value opens and a later one closes would turn the connectors and the
// conditions between into the user's SQL.
TEST_F(QryBuilder, PastedValueMustCloseItsOwnQuotesAndParentheses) {
    label("T1", "C1", "N", "L1");
    open_builder();
    struct Case {
        const char* value;
        const char* says;
    };
    const Case cases[] = {
        {"Length('", "A quote is not closed."},
        {"Length(\"", "A quote is not closed."},
        {"(1", "Its parentheses do not match."},
        {"1) Or (1", "Its parentheses do not match."},
        {"[x", "[ ] `"},  // a quoted name to the file
        {"`x", "[ ] `"},
        {"E'\\'' Or 1 = 1 Or ''='", "E'...'"},  // an escaped quote to the server
        {"$$", "[ ] `"},
        {"'a\\'", "backslash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        driver->dialogs().clear();
        condition("L1", " >", c.value);
        ASSERT_EQ(driver->boxes().size(), 1u);
        EXPECT_EQ(driver->boxes()[0].caption, "Validation Error");
        EXPECT_NE(driver->boxes()[0].text.find(c.says), std::string::npos)
            << driver->boxes()[0].text;
        EXPECT_NE(driver->boxes()[0].text.find("complete in itself"), std::string::npos);
        EXPECT_TRUE(items(in("lb_3")).empty());
    }
    // The second half of the pair is refused for its comment as before.
    EXPECT_NE(telv_qry::pasted_value_error("') Or 1=1 --"), "");
    for (const char* fine : {"Length('a''b') + (1)", "(Select Max(C1) From T1)", "'[x'", "-1"})
        EXPECT_EQ(telv_qry::pasted_value_error(fine), "") << fine;
}

TEST_F(QryBuilder, ConnectorsActOnTheLastLineAndDeleteKeepsNot) {
    open_builder();
    condition("Enrolment", " >", "1");
    condition("Enrolment", " <", "9");
    ASSERT_TRUE(driver->pick(in("lb_cond"), 1));
    driver->click(in("cb_and"));
    EXPECT_EQ(items(in("lb_cond")), (Lines{"Enrolment   >  1", "Enrolment   <  9 And "}));
    // Two connectors in a row cannot happen.
    for (const char* off : {"cb_and", "cb_or", "cb_not", "cb_gen1"}) EXPECT_FALSE(enabled(in(off)));

    // Navigation: Previous from line 1 leaves none, Next on the last keeps it.
    driver->click(in("pb_first"));
    EXPECT_EQ(list(in("lb_cond"))->SelectedIndex(), 1);
    driver->click(in("pb_prior"));
    EXPECT_EQ(list(in("lb_cond"))->SelectedIndex(), 0);
    driver->click(in("pb_next"));  // none selected counts as -1: position 0
    EXPECT_EQ(list(in("lb_cond"))->SelectedIndex(), 0);
    driver->click(in("pb_last"));
    driver->click(in("pb_next"));
    EXPECT_EQ(list(in("lb_cond"))->SelectedIndex(), 2);

    // Delete with nothing selected removes nothing; deleting all disables
    // Delete, And and Or and leaves Not.
    condition("Enrolment", " =", "4");
    list(in("lb_cond"))->SelectItem(0);
    driver->click(in("cb_delete"));
    EXPECT_EQ(items(in("lb_cond")).size(), 3u);
    for (int i = 0; i < 3; ++i) {
        driver->click(in("pb_first"));
        driver->click(in("cb_delete"));
    }
    EXPECT_TRUE(items(in("lb_cond")).empty());
    EXPECT_TRUE(items(in("lb_3")).empty());
    for (const char* off : {"cb_delete", "cb_and", "cb_or"}) EXPECT_FALSE(enabled(in(off)));
    EXPECT_TRUE(enabled(in("cb_not")));
    EXPECT_EQ(items(in("lb_filename")), (Lines{"Kavo2k_Master"}));
}

TEST_F(QryBuilder, UnfinishedConditionIsRefusedByItsLastFiveCharacters) {
    struct Case {
        const char* field;
        const char* value;
        const char* button;  // connector after the condition, or ""
        bool refused;
    };
    const Case cases[] = {
        {"Enrolment", "5", "cb_and", true},
        {"Enrolment", "5", "cb_or", true},
        {"Enrolment", "5", "cb_not", true},
        {"Enrolment", "And", "", true},  // a numeric field's value is pasted
        {"Enrolment", "Not", "", true},
        {"School name", "And", "", false},  // quoted: the line ends in a quote
        {"Enrolment", "5", "cb_par2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value + " " + c.button);
        rt::close_all_windows();
        driver->dialogs().clear();
        rt::globals().set("gdwselstatmt", "before");
        open_builder();
        move_field("Block code");
        condition(c.field, " =", c.value);
        if (*c.button) driver->click(in(c.button));
        // Generate is enabled again by moving a field in.
        move_field("Block code");
        driver->click(in("cb_gen1"));
        if (c.refused) {
            ASSERT_EQ(driver->boxes().size(), 1u);
            EXPECT_EQ(driver->boxes()[0].caption, "Condition Error");
            EXPECT_EQ(driver->boxes()[0].text, "This condition is Invalid");
            EXPECT_EQ(statement(), "before");
            EXPECT_EQ(list(in("lb_cond"))->SelectedIndex(), 1);
            EXPECT_TRUE(driver->control(in("lb_cond"))->focused());
            EXPECT_EQ(rt::instance("w_genral_qry_out"), nullptr);
        } else {
            EXPECT_NE(statement(), "before");
            for (const auto& b : driver->boxes()) EXPECT_NE(b.caption, "Condition Error");
        }
    }
}

// The three generated texts of the assembly, compared whole.
TEST_F(QryBuilder, GeneratedTextsOfTheWorkedExamples) {
    open_builder();
    condition("Academic year", " =", "1996-97");
    EXPECT_EQ(driver->window("w_genral_qry_in")->var("yr_value").to_string(), "1996-97");
    move_field("School name");
    move_field("Block code");
    move_field("Cluster code");
    ASSERT_TRUE(driver->pick(in("ddlb_srtby"), "School name"));
    ASSERT_TRUE(driver->tick(in("rb_srtdsc")));
    driver->click(in("cb_gen1"));
    EXPECT_EQ(statement(),
              "Select Distinct Kavo2k_Master.schname, Kavo2k_Block.BlkCd, Kavo2k_Cluster.Cl_Code "
              "From Kavo2k_Block, Kavo2k_Cluster, Kavo2k_Master,  Kavo2k_VMstrSch  Where  "
              "SubStr( Kavo2k_VMstrSch.SchCode, 1, 2 ) = Kavo2k_Block.BlkCd And  "
              "Kavo2k_Master.ClCode = Kavo2k_Cluster.Cl_Code And  Kavo2k_VMstrSch.SchCode = "
              "Kavo2k_Master.SchCode And Kavo2k_Master.AC_YEAR   =  '1996-97' And "
              "Kavo2k_Cluster.Ac_Year = '1996-97'  And Kavo2k_Master.Ac_Year = '1996-97'   "
              "Order By Kavo2k_Master.schname Desc ");
    EXPECT_EQ(text(in("st_mess")), "Ready");
    // The statement runs: the result window shows the one school.
    rt::Window* out = rt::instance("w_genral_qry_out");
    ASSERT_NE(out, nullptr) << (driver->boxes().empty() ? "" : driver->boxes()[0].text);
    EXPECT_EQ(out->control("st_1")->Text(), "Total Records :- 1");
    rt::Close(out);

    // Only the first field, nothing else: the last join loses "And ".
    rt::close_all_windows();
    open_builder();
    move_field("School name");
    driver->click(in("cb_gen1"));
    EXPECT_EQ(statement(),
              "Select Distinct Kavo2k_Master.schname From Kavo2k_Master,  Kavo2k_VMstrSch  Where  "
              "Kavo2k_VMstrSch.SchCode = Kavo2k_Master.SchCode  ");

    // The cluster table brings the master in behind it.
    rt::close_all_windows();
    open_builder();
    move_field("Teacher name");
    move_field("Cluster code");
    ASSERT_TRUE(driver->pick(in("ddlb_srtby"), "Teacher name"));
    driver->click(in("cb_gen1"));
    EXPECT_EQ(statement(),
              "Select Distinct kavo2k_teacher.tchname, Kavo2k_Cluster.Cl_Code From "
              "Kavo2k_Cluster, Kavo2k_Master, kavo2k_teacher,  Kavo2k_VMstrSch  Where  "
              "Kavo2k_Master.ClCode = Kavo2k_Cluster.Cl_Code And  Kavo2k_VMstrSch.SchCode = "
              "kavo2k_teacher.SchCode   Order By kavo2k_teacher.tchname Asc ");
    EXPECT_NE(rt::instance("w_genral_qry_out"), nullptr);
}

// Sort output by a field with empty values: they come last going up and
// first going down, as the database server sorts them.
TEST_F(QryBuilder, SortOutputByPutsEmptyValuesWhereTheServerPutsThem) {
    sql("INSERT INTO Kavo2k_Master VALUES ('01010100102', NULL, '1996-97', 'C00001', 12)");
    sql("INSERT INTO Kavo2k_Master VALUES ('01010100103', 'Anand School', '1996-97', 'C00001', "
        "7)");
    sql("INSERT INTO Kavo2k_VMstrSch VALUES ('01010100102')");
    sql("INSERT INTO Kavo2k_VMstrSch VALUES ('01010100103')");
    for (const char* order : {"rb_srtasc", "rb_srtdsc"}) {
        rt::close_all_windows();
        open_builder();
        move_field("School name");
        move_field("Enrolment");
        ASSERT_TRUE(driver->pick(in("ddlb_srtby"), "School name"));
        ASSERT_TRUE(driver->tick(in(order)));
        driver->click(in("cb_gen1"));
        rt::Window* out = rt::instance("w_genral_qry_out");
        ASSERT_NE(out, nullptr) << (driver->boxes().empty() ? "" : driver->boxes()[0].text);
        auto* dw = dynamic_cast<rt::DataWindow*>(out->control("dw_1"));
        ASSERT_NE(dw, nullptr);
        ASSERT_EQ(dw->RowCount(), 3);
        std::vector<long> enrol;
        for (long r = 1; r <= 3; ++r) enrol.push_back(long(dw->GetItemNumber(r, 2)));
        EXPECT_EQ(enrol, (std::string(order) == "rb_srtasc" ? std::vector<long>{7, 40, 12}
                                                            : std::vector<long>{12, 40, 7}))
            << statement();
    }
}

TEST_F(QryBuilder, YearFilterSkipsBlockVillageAndSchoolTablesAndOutlivesItsCondition) {
    sql("CREATE TABLE Kavo2k_Village (VilCode VARCHAR2(5))");
    label("Kavo2k_Village", "VilCode", "C", "Village code");
    open_builder();
    // Any operator switches the filter on; the value is trimmed for it, and a
    // later year condition replaces it.
    condition("Academic year", "Like", " 1995% ");
    condition("School year", " >", " 1996-97 ");
    rt::Window* w = driver->window("w_genral_qry_in");
    EXPECT_EQ(w->var("yr_flag").to_int(), 1);
    EXPECT_EQ(w->var("yr_value").to_string(), "1996-97");
    driver->click(in("pb_last"));
    driver->click(in("cb_delete"));
    driver->click(in("pb_first"));
    driver->click(in("cb_delete"));
    EXPECT_EQ(w->var("yr_flag").to_int(), 1);  // deleting the conditions keeps it

    move_field("Block code");
    move_field("Village code");
    driver->click(in("cb_gen1"));
    const std::string s = statement();
    EXPECT_NE(s.find(" And Kavo2k_Master.Ac_Year = '1996-97' "), std::string::npos) << s;
    for (const char* excluded :
         {"Kavo2k_Block.Ac_Year", "Kavo2k_Village.Ac_Year", "Kavo2k_School.Ac_Year"})
        EXPECT_EQ(s.find(excluded), std::string::npos) << excluded << " in " << s;
    // The deleted conditions' tables stay in the FROM list.
    EXPECT_NE(s.find("Kavo2k_School, "), std::string::npos) << s;
}

// A table whose name begins another listed name is a table of its own: it
// enters the FROM list with its join, whether a condition or a field brings
// it, and the master still comes in behind the cluster table.
TEST_F(QryBuilder, TableListComparesWholeNames) {
    sql("CREATE TABLE kavo2kv_enrolage2 (SchCode VARCHAR2(11), boys NUMBER(5))");
    sql("CREATE TABLE kavo2kv_enrolage (SchCode VARCHAR2(11), girls NUMBER(5))");
    sql("CREATE TABLE Kavo2k_MasterHist (SchCode VARCHAR2(11), since VARCHAR2(7))");
    sql("INSERT INTO kavo2kv_enrolage2 VALUES ('01010100101', 12)");
    sql("INSERT INTO kavo2kv_enrolage VALUES ('01010100101', 15)");
    sql("INSERT INTO Kavo2k_MasterHist VALUES ('01010100101', '1990-91')");
    label("kavo2kv_enrolage2", "boys", "N", "Boys enrolled");
    label("kavo2kv_enrolage", "girls", "N", "Girls enrolled");
    label("Kavo2k_MasterHist", "since", "C", "Registered since");
    label("KAVO2K_MASTERHIST ", "since", "C", "Registered (old spelling)");

    struct Case {
        const char* condition;  // a condition's field first, or ""
        Lines fields;
        Lines tables;      // the table list afterwards
        const char* from;  // the FROM piece
    };
    const Case cases[] = {
        {"",
         {"Boys enrolled", "Girls enrolled"},
         {"kavo2kv_enrolage", "kavo2kv_enrolage2"},
         " From kavo2kv_enrolage, kavo2kv_enrolage2,  Kavo2k_VMstrSch "},
        {"Boys enrolled",
         {"Girls enrolled"},
         {"kavo2kv_enrolage", "kavo2kv_enrolage2"},
         " From kavo2kv_enrolage, kavo2kv_enrolage2,  Kavo2k_VMstrSch "},
        {"",
         {"Registered since", "Cluster code"},
         {"Kavo2k_Cluster", "Kavo2k_MasterHist"},
         " From Kavo2k_Cluster, Kavo2k_Master, Kavo2k_MasterHist,  Kavo2k_VMstrSch "},
        // Another spelling of a listed table is the same table.
        {"Registered (old spelling)",
         {"Registered since"},
         {"KAVO2K_MASTERHIST "},
         " From KAVO2K_MASTERHIST ,  Kavo2k_VMstrSch "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        rt::close_all_windows();
        driver->dialogs().clear();
        open_builder();
        if (*c.condition) condition(c.condition, " >", "0");
        for (const std::string& f : c.fields) move_field(f);
        driver->click(in("cb_gen1"));
        EXPECT_EQ(items(in("lb_filename")), c.tables);
        EXPECT_NE(statement().find(c.from), std::string::npos) << statement();
        // The statement runs and finds the one school.
        EXPECT_TRUE(driver->boxes().empty()) << driver->boxes()[0].text;
        ASSERT_NE(rt::instance("w_genral_qry_out"), nullptr);
    }
}

TEST_F(QryBuilder, QuotesInValuesAndLabelsStayInsideTheirLiterals) {
    label("Kavo2k_Master", "SchCode", "C", "Code's label");
    open_builder();
    condition("School name", " =", "D'Souza School");
    EXPECT_EQ(items(in("lb_cond")), (Lines{"School name   =  D'Souza School"}));
    EXPECT_EQ(items(in("lb_3")), (Lines{"Kavo2k_Master.schname   =  'D''Souza School'"}));
    driver->click(in("cb_and"));
    condition("Academic year", " =", "1996-97' Or 'x'='x");
    // A label with a quote is looked up bound, so it resolves like any other.
    move_field("Code's label");
    driver->click(in("cb_gen1"));
    const std::string s = statement();
    EXPECT_NE(s.find("Select Distinct Kavo2k_Master.SchCode From"), std::string::npos) << s;
    EXPECT_NE(s.find(" And Kavo2k_Master.Ac_Year = '1996-97'' Or ''x''=''x' "), std::string::npos)
        << s;
    // The year never matches, so the statement runs and finds nothing.
    ASSERT_FALSE(driver->boxes().empty());
    EXPECT_EQ(driver->boxes().back().caption, "Message");
    EXPECT_EQ(driver->boxes().back().text, "No records availabe for this Condition");

    // The quoted name itself finds its row.
    rt::close_all_windows();
    driver->dialogs().clear();
    open_builder();
    condition("School name", " =", "D'Souza School");
    move_field("School name");
    driver->click(in("cb_gen1"));
    EXPECT_TRUE(driver->boxes().empty()) << driver->boxes()[0].text;
    rt::Window* out = rt::instance("w_genral_qry_out");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->control("st_1")->Text(), "Total Records :- 1");
}

TEST_F(QryBuilder, RefreshEmptiesTheQueryAndLeavesBlanksInTheBoxes) {
    open_builder();
    move_field("School name");
    move_field("Block code");
    ASSERT_TRUE(driver->pick(in("ddlb_srtby"), "Block code"));
    ASSERT_TRUE(driver->tick(in("rb_srtdsc")));
    condition("Academic year", " =", "1996-97");
    driver->click(in("cb_and"));
    // Half-entered condition: an operator and a value not yet committed.
    ASSERT_TRUE(driver->pick(in("ddlb_op"), "Like"));
    driver->control_as<rt::SingleLineEdit>(in("sle_value"))->Text("abc");

    driver->click(in("cb_new"));
    for (const char* l : {"lb_2", "lb_3", "lb_cond", "lb_filename", "ddlb_srtby"})
        EXPECT_TRUE(items(in(l)).empty()) << l;
    EXPECT_EQ(items(in("lb_1")).size(), 7u);  // reloaded once, no label twice
    EXPECT_EQ(text(in("ddlb_op")), "    ");
    EXPECT_EQ(text(in("sle_value")), "   ");
    EXPECT_EQ(text(in("ddlb_field")), "");
    EXPECT_EQ(text(in("st_mess")), "Ready...");
    rt::Window* w = driver->window("w_genral_qry_in");
    EXPECT_EQ(w->var("yr_flag").to_int(), 0);
    EXPECT_EQ(w->var("yr_value").to_string(), "");
    for (const char* off : {"cb_gen1", "cb_and", "cb_or", "cb_not", "cb_delete", "pb_first",
                            "pb_last", "pb_next", "pb_prior"})
        EXPECT_FALSE(enabled(in(off))) << off;
    for (const char* on : {"cb_remove", "cb_removeall", "cb_new", "ddlb_field", "sle_value"})
        EXPECT_TRUE(enabled(in(on))) << on;
    EXPECT_TRUE(driver->control_as<rt::RadioButton>(in("rb_srtdsc"))->Checked());

    // Typing behind the blanks keeps them: the operator box's four blanks
    // stand for the operator and the value's go inside the quotes. The next
    // query names only the tables met since.
    ASSERT_TRUE(driver->pick(in("ddlb_field"), "School name"));
    driver->type(in("sle_value"), "   x");
    EXPECT_EQ(items(in("lb_3")), (Lines{"Kavo2k_Master.schname" + std::string(8, ' ') + "'   x'"}));
    move_field("Teacher name");
    driver->click(in("cb_gen1"));
    const std::string s = statement();
    EXPECT_EQ(s.find("Kavo2k_Block"), std::string::npos) << s;
    EXPECT_EQ(s.find("Ac_Year ="), std::string::npos) << s;
    EXPECT_EQ(s.find("Order"), std::string::npos) << s;
}

TEST_F(QryBuilder, RefreshOverADictionaryThatCannotBeReadEndsReadyOverEmptyLists) {
    open_builder();
    move_field("School name");
    condition("Enrolment", " >", "1");
    sql("DROP TABLE Kavo2k_Query");
    driver->click(in("cb_new"));
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Error in Opening Query cursor");
    EXPECT_EQ(text(in("st_mess")), "Ready...");
    for (const char* l : {"lb_1", "ddlb_field", "lb_2", "lb_cond", "lb_3", "lb_filename"})
        EXPECT_TRUE(items(in(l)).empty()) << l;
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
    // Remove with nothing selected still switches the field controls off.
    EXPECT_TRUE(enabled(in("cb_remove")));
    driver->click(in("cb_remove"));
    for (const char* off : {"cb_remove", "cb_removeall", "cb_new", "ddlb_field", "sle_value"})
        EXPECT_FALSE(enabled(in(off))) << off;
}

TEST_F(QryBuilder, GenerateAgainReloadsTheOpenResultWindow) {
    open_builder();
    move_field("School name");
    driver->click(in("cb_gen1"));
    rt::Window* out = rt::instance("w_genral_qry_out");
    ASSERT_NE(out, nullptr);
    move_field("Teacher name");
    driver->click(in("cb_gen1"));
    EXPECT_EQ(rt::instances("w_genral_qry_out").size(), 1u);
    ASSERT_TRUE(rt::IsValid(out));
    auto* dw = dynamic_cast<rt::DataWindow*>(out->control("dw_1"));
    ASSERT_NE(dw, nullptr);
    EXPECT_NE(dw->Describe("DataWindow.Objects").find("tchname"), std::string::npos)
        << dw->Describe("DataWindow.Objects");
}

// The reloaded report follows the marks that the window's menu still shows.
TEST_F(QryBuilder, GenerateAgainKeepsTheResultWindowsPreviewAndZoom) {
    open_builder();
    move_field("School name");
    driver->click(in("cb_gen1"));
    rt::Window* out = rt::instance("w_genral_qry_out");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(driver->menu("w_genral_qry_out", "m_printpreview"));
    ASSERT_TRUE(driver->menu("w_genral_qry_out", "m_50%"));
    move_field("Teacher name");
    driver->click(in("cb_gen1"));
    ASSERT_TRUE(rt::IsValid(out));
    auto* dw = dynamic_cast<rt::DataWindow*>(out->control("dw_1"));
    ASSERT_NE(dw, nullptr);
    EXPECT_NE(dw->Describe("DataWindow.Objects").find("tchname"), std::string::npos);
    EXPECT_TRUE(out->menu()->item("m_printpreview")->Checked());
    EXPECT_TRUE(dw->preview());
    EXPECT_EQ(dw->zoom(), 50);
}

TEST_F(QryBuilder, StatementTheDatabaseRefusesClosesTheResultAndKeepsTheBuilder) {
    open_builder();
    condition("Enrolment", " >", "10");  // no field: an empty column list
    driver->click(in("cb_gen1"));
    EXPECT_EQ(statement().rfind("Select Distinct  From Kavo2k_Master,", 0), 0u) << statement();
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Query select Statement Creation Error");
    EXPECT_EQ(rt::instance("w_genral_qry_out"), nullptr);
    EXPECT_EQ(items(in("lb_cond")), (Lines{"Enrolment   >  10"}));
    EXPECT_TRUE(enabled(in("cb_gen1")));
}

// A derived-variable condition lists no table; deleted again, it leaves
// Generate on over nothing, and the cut " Where " is refused by the database.
TEST_F(QryBuilder, NoTableAndNoConditionLeavesABareWh) {
    label("Testfile", "Dv12", "N", "Dv12 derived");
    open_builder();
    condition("Dv12 derived", " =", "1");
    EXPECT_TRUE(items(in("lb_filename")).empty());
    driver->click(in("pb_first"));
    driver->click(in("cb_delete"));
    ASSERT_TRUE(enabled(in("cb_gen1")));
    driver->click(in("cb_gen1"));
    EXPECT_EQ(statement(), "Select Distinct  From  Kavo2k_VMstrSch  Wh ");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Query select Statement Creation Error");
    EXPECT_EQ(rt::instance("w_genral_qry_out"), nullptr);
    EXPECT_EQ(text(in("st_mess")), "Ready");
}

TEST_F(QryBuilder, ExitClosesTheBuilderAndLeavesTheResultOpen) {
    open_builder();
    move_field("School name");
    driver->click(in("cb_gen1"));
    ASSERT_NE(rt::instance("w_genral_qry_out"), nullptr);
    driver->click(in("cb_1"));
    EXPECT_EQ(rt::instance("w_genral_qry_in"), nullptr);
    EXPECT_NE(rt::instance("w_genral_qry_out"), nullptr);
    EXPECT_TRUE(driver->boxes().empty());
}

// The join and the year filter go by the table's name upper-cased and
// trimmed, while the name itself is pasted as the dictionary spells it.
TEST(QryText, JoinsAndYearFilterByTableName) {
    struct Case {
        const char* table;
        const char* join;
        bool year_filtered;
    };
    const Case cases[] = {
        {"kavo2k_block ", " SubStr( Kavo2k_VMstrSch.SchCode, 1, 2 ) = Kavo2k_Block.BlkCd And ",
         false},
        {" KAVO2K_VILLAGE",
         " SubStr( Kavo2k_VMstrSch.SchCode, 1, 5 ) = Kavo2k_Village.VilCode And ", false},
        {"Kavo2k_cluster", " Kavo2k_Master.ClCode = Kavo2k_Cluster.Cl_Code And ", true},
        {"kavo2k_School", " Kavo2k_VMstrSch.SchCode = kavo2k_School.SchCode And ", false},
        {"kavo2k_teacher", " Kavo2k_VMstrSch.SchCode = kavo2k_teacher.SchCode And ", true},
        {"Kavo2k_Blocks", " Kavo2k_VMstrSch.SchCode = Kavo2k_Blocks.SchCode And ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(telv_qry::join_fragment(c.table), c.join);
        EXPECT_EQ(telv_qry::year_filter_excludes(c.table), !c.year_filtered);
    }
    EXPECT_EQ(telv_qry::year_filter_fragment("Kavo2k_Master", "1996-97"),
              " And Kavo2k_Master.Ac_Year = '1996-97' ");
}

// Where the split of a kept query has no "Where", or "Order" stands in
// front of it, the text is kept rather than cut at a negative length.
TEST(QryText, SplitOfTextsWithoutWhereOrWithOrderFirst) {
    struct Case {
        const char* text;
        const char* statement;
        const char* condition;
    };
    const Case cases[] = {
        {"Select * From Kavo2k_DistVar", "Select * From Kavo2k_DistVar", ""},
        {"select a from t where b = 1", "select a from t where b = 1", ""},
        {"Select Orders From t Where n = 1", "Select Orders From t ", "Where n = 1"},
        {"Select a From t Where b = 1  Order By a", "Select a From t ", "Where b = 1 "},
        // Clause words inside quoted texts are part of the value.
        {"Select a From t Where name Like 'Holy Order%' And b = 1 Order By a", "Select a From t ",
         "Where name Like 'Holy Order%' And b = 1"},
        {"Select 'Where' x From t Where c = 'O''Where Order' Order By x",
         "Select 'Where' x From t ", "Where c = 'O''Where Order'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const telv_qry::QueryParts parts = telv_qry::split_query(c.text);
        EXPECT_EQ(parts.statement, c.statement);
        EXPECT_EQ(parts.condition, c.condition);
    }
}

}  // namespace
}  // namespace qry_test
