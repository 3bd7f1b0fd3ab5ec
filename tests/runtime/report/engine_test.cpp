// SyntaxFromSQL, retrieval, items, row states and Update through a real database.

#include <gtest/gtest.h>

#include "fixture.h"
#include "runtime/report/registry.h"
#include "runtime/report/writers.h"

using namespace rt::report;
using rt::report::testing::Db;

namespace {

// Shared data whose row counts the tests assert as plain numbers: three rows in kavo2k_query, two
// in marks. The second marks row holds null in score and name, which the null checks rely on.
// Adding or reordering rows here changes the expected results of many tests.
std::vector<std::string> school_tables() {
    return {
        "CREATE TABLE kavo2k_query (pbc_tnam VARCHAR2(35), pbc_cnam VARCHAR2(35), "
        "pbc_labl VARCHAR2(254), pbc_type CHAR(1), pbc_mnuopt NUMBER(4), pbc_cmnt VARCHAR2(254))",
        "INSERT INTO kavo2k_query VALUES ('B_GEN_MAST', 'SCHCODE', 'School code', 'C', 1, NULL)",
        "INSERT INTO kavo2k_query VALUES ('B_GEN_MAST', 'ENROL', 'Enrolment', 'N', 1, 'it''s')",
        "INSERT INTO kavo2k_query VALUES ('B_DPOPUL', 'TOT610B', 'Boys 6-10', 'N', 3, NULL)",
        "CREATE TABLE marks (id NUMBER(6), score NUMBER(6,2), taken DATE, name VARCHAR2(10))",
        "INSERT INTO marks VALUES (1, 12.5, '2001-05-17 00:00:00', 'Anu')",
        "INSERT INTO marks VALUES (2, NULL, '2002-01-02 10:30:00', NULL)"};
}

}  // namespace

TEST(ReportSyntaxFromSQL, NamesHeadersFirstThenColumnsInSelectOrder) {
    Db db(school_tables());
    std::string err;
    std::string syntax =
        SyntaxFromSQL(db.tr, "SELECT PBC_TNAM, Pbc_Cnam, pbc_mnuopt FROM kavo2k_query",
                      "style(type=tabular) ", err);
    ASSERT_EQ(err, "");
    Report r;
    ASSERT_EQ(r.Create(syntax, err), 1) << err;
    // The header texts take the column name plus "_t", and they are listed as a block before the
    // columns, not interleaved with them.
    EXPECT_EQ(r.Describe("DataWindow.Objects"),
              "pbc_tnam_t\tpbc_cnam_t\tpbc_mnuopt_t\tpbc_tnam\tpbc_cnam\tpbc_mnuopt");
    EXPECT_EQ(r.Describe("DataWindow.Column.Count"), "3");
    EXPECT_EQ(r.Describe("#2.Name"), "pbc_cnam");
    // A header's text is derived from the column name: the underscore becomes a blank and each
    // word gets a capital, so pbc_tnam gives "Pbc Tnam".
    EXPECT_EQ(r.Describe("pbc_tnam_t.Text"), "Pbc Tnam");
    EXPECT_EQ(r.Describe("pbc_tnam.coltype"), "char(35)");
    // For a number, the figure in brackets is the count of decimals, not the width: NUMBER(4)
    // becomes decimal(0). For text it is the length, so VARCHAR2(35) became char(35).
    EXPECT_EQ(r.Describe("pbc_mnuopt.coltype"), "decimal(0)");
    EXPECT_EQ(r.Describe("pbc_tnam.band") + " " + r.Describe("pbc_tnam_t.band"), "detail header");
    EXPECT_EQ(r.Describe("pbc_tnam.type") + " " + r.Describe("pbc_tnam_t.type"), "column text");
    // The generated text is itself a definition that round-trips.
    Definition d;
    ASSERT_TRUE(parse_definition(syntax, d, err));
    // The comparison is character for character, so SyntaxFromSQL and write_definition must agree
    // on order, spacing and defaults. A change to the form of one needs the same change in the
    // other.
    EXPECT_EQ(write_definition(d), syntax);
}

TEST(ReportSyntaxFromSQL, RepeatedNamesAndExpressions) {
    Db db(school_tables());
    Report r;
    // A repeated column name gets a suffix, here id and id_1. Expressions are numbered by a
    // counter of their own and not by their place in the select list, so count(*) in third place
    // is compute_0001.
    db.load(r, "SELECT id, id, count(*), SUBSTR(name, 1, 2) FROM marks GROUP BY id, name");
    EXPECT_EQ(r.Describe("DataWindow.Objects"),
              "id_t\tid_1_t\tcompute_0001_t\tcompute_0002_t\tid\tid_1\tcompute_0001\tcompute_0002");
    // Grouping by id and name leaves one source row in each group, hence a count of 1.
    EXPECT_EQ(r.GetItemNumber(1, "compute_0001"), 1);
    EXPECT_EQ(r.GetItemString(1, "compute_0002"), "An");
}

TEST(ReportSyntaxFromSQL, GeneratedGridPrintsToPdf) {
    rt::report::testing::app();
    Db db(school_tables());
    Report r;
    db.load(r, "SELECT pbc_tnam, pbc_cnam, pbc_mnuopt FROM kavo2k_query ORDER BY pbc_cnam",
            " Style( Type = Grid ) ");
    std::string path = rt::report::testing::temp_path("grid.pdf");
    ASSERT_EQ(save_as(r, path, SaveAsType::PDF, true), SaveResult::Success);
    // With -layout the extracted text keeps the page arrangement, and the final "-" sends it to
    // standard output. Character offsets in the result can therefore stand for positions on the
    // page: earlier means higher up, or further left on the same line.
    std::string text = rt::report::testing::run("pdftotext -layout '" + path + "' -");
    // Presence is checked before order. A text that is not found gives npos, the largest offset,
    // which as the right side of EXPECT_LT would satisfy the comparison.
    for (const char* s : {"Pbc Tnam", "Pbc Cnam", "Pbc Mnuopt", "B_GEN_MAST", "ENROL", "TOT610B"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    // Header texts stand above the rows, in SELECT order from left to right.
    EXPECT_LT(text.find("Pbc Tnam"), text.find("Pbc Cnam"));
    EXPECT_LT(text.find("Pbc Mnuopt"), text.find("B_GEN_MAST"));
    EXPECT_LT(text.find("ENROL"), text.find("SCHCODE"));
}

TEST(ReportSyntaxFromSQL, TypeTexts) {
    Db db(school_tables());
    Report r;
    db.load(r, "SELECT id, score, taken, name FROM marks");
    // One Describe call can ask for several properties separated by blanks; the answers come back
    // in the same order, one to a line. NUMBER(6) gives decimal(0) and NUMBER(6,2) gives
    // decimal(2).
    EXPECT_EQ(r.Describe("id.coltype score.coltype taken.coltype name.coltype"),
              "decimal(0)\ndecimal(2)\ndate\nchar(10)");
}

TEST(ReportSyntaxFromSQL, PresentationClauses) {
    Db db(school_tables());
    // Each case pairs a presentation string with the property texts Describe must return for it.
    // The strings vary letter case, blanks around brackets and gaps between clauses, down to none
    // at all, because the parser has to accept all these spellings. An absent clause leaves its
    // property at "0".
    struct Case {
        std::string presentation;
        std::string style, units, column_border, text_border, column_color;
    } cases[] = {
        {"  ", "0", "0", "0", "0", "0"},
        {"", "0", "0", "0", "0", "0"},
        {" Style( Type = Grid )   Column( Border = 5 )  Column(Color = 255,0,0 ) ", "1", "0", "5",
         "0", "255"},
        {" Style( Type = Tabular ) Column( Border = 2 ) Column(Color = 65288 ) ", "0", "0", "2",
         "0", "65288"},
        {" style(type = tabular) column(border = 5) text(border = 6) ", "0", "0", "5", "6", "0"},
        {" style(type = grid) DataWindow(Units=2) ", "1", "2", "0", "0", "0"},
        {"Style( Type = Grid )", "1", "0", "0", "0", "0"},
        {" Style( Type = Form )  Column( Border = 0 )  Column(Color = 0,0,0 ) ", "0", "0", "0", "0",
         "0"},
        {"STYLE(TYPE=GRID)COLUMN(BORDER=1)", "1", "0", "1", "0", "0"},
    };
    for (const auto& c : cases) {
        std::string err;
        std::string syntax =
            SyntaxFromSQL(db.tr, "SELECT id, name FROM marks", c.presentation, err);
        ASSERT_EQ(err, "") << c.presentation;
        Report r;
        ASSERT_EQ(r.Create(syntax, err), 1) << err;
        EXPECT_EQ(r.Describe("DataWindow.Processing"), c.style) << c.presentation;
        EXPECT_EQ(r.Describe("DataWindow.Units"), c.units) << c.presentation;
        EXPECT_EQ(r.Describe("name.Border"), c.column_border) << c.presentation;
        // Column(...) and Text(...) are separate: a border set for columns leaves the header text
        // at 0, and with column(border = 5) text(border = 6) each keeps its own value.
        EXPECT_EQ(r.Describe("name_t.Border"), c.text_border) << c.presentation;
        // A colour may be written as one number or as three parts with red in the lowest byte, so
        // 255,0,0 reads back as 255.
        EXPECT_EQ(r.Describe("name.Color"), c.column_color) << c.presentation;
    }
    // The form style puts each label beside its value in the detail band.
    std::string err;
    Report form;
    form.Create(SyntaxFromSQL(db.tr, "SELECT id, name FROM marks", " Style( Type = Form ) ", err),
                err);
    EXPECT_EQ(form.Describe("name_t.band"), "detail");
    // DataWindow.Processing is "0" for both the form and the tabular style, so the style is read
    // from the definition itself to tell them apart.
    EXPECT_EQ(form.definition().style, Style::Freeform);
    // Different Y values show that the columns are stacked, one below the other, and not set side
    // by side as in a row.
    EXPECT_NE(form.Describe("id.Y"), form.Describe("name.Y"));
}

TEST(ReportSyntaxFromSQL, ErrorsComeBackAsTextAndCreateRefusesTheResult) {
    Db db(school_tables());
    // error_part is a fragment to be found anywhere in the message, so the wording around it may
    // change without breaking a case. The cases mix selects that cannot be described with
    // presentation strings that cannot be parsed.
    struct Case {
        std::string select, presentation, error_part;
    } cases[] = {
        {"SELECT nothere FROM marks", "", "ORA-00904: invalid identifier: NOTHERE"},
        {"SELECT * FROM no_such_table", "",
         "ORA-00942: table or view does not exist: NO_SUCH_TABLE"},
        {"3dw_mstrpivot", "", "3dw_mstrpivot"},
        {"SELECT id FROM marks", " Style( Type = Fancy ) ", "unknown style 'Fancy'"},
        {"SELECT id FROM marks", " Colour( x = 1 ) ", "unknown clause 'colour'"},
        {"SELECT id FROM marks", " Column( Border = 9 ) ", "border must be 0 to 6"},
        {"SELECT id FROM marks", " Style( Type = Grid ", "')' expected"},
    };
    for (const auto& c : cases) {
        std::string err;
        std::string syntax = SyntaxFromSQL(db.tr, c.select, c.presentation, err);
        EXPECT_EQ(syntax, "") << c.select;
        EXPECT_NE(err.find(c.error_part), std::string::npos) << c.select << " -> " << err;
        // On failure the syntax is empty, and Create answers -1 to an empty definition. A caller
        // that passes the result straight on without looking at err is still stopped there.
        Report r;
        std::string create_err;
        EXPECT_EQ(r.Create(syntax, create_err), -1);
    }
}

TEST(ReportRetrieve, ValuesNullsAndTypes) {
    Db db(school_tables());
    Report r;
    db.load(r, "SELECT id, score, taken, name FROM marks ORDER BY id");
    ASSERT_EQ(r.RowCount(), 2);
    EXPECT_EQ(r.GetItemNumber(1, "score"), 12.5);
    // Items can be addressed by column name or by column number counted from 1; 4 is name, the
    // fourth in the select list.
    EXPECT_EQ(r.GetItemString(1, 4), "Anu");
    EXPECT_EQ(r.GetItemDate(2, "taken"), (rt::DateTime{2002, 1, 2, 10, 30, 0}));
    EXPECT_TRUE(r.GetItem(2, "score").is_null());
    EXPECT_TRUE(r.GetItem(2, "name").is_null());
    // GetItemString turns null into an empty string, so only is_null on the GetItem result can
    // tell a null from a text that is really empty.
    EXPECT_EQ(r.GetItemString(2, "name"), "");
    // Out of range gives nothing, never a crash.
    EXPECT_TRUE(r.GetItem(0, 1).is_null());
    // With two rows and four columns, the valid numbers are 1 to 2 and 1 to 4. Row 0, row 3,
    // column 9 and an unknown name each read as null, while writing out of range is answered with
    // -1.
    EXPECT_TRUE(r.GetItem(3, 1).is_null());
    EXPECT_TRUE(r.GetItem(1, 9).is_null());
    EXPECT_TRUE(r.GetItem(1, "nope").is_null());
    EXPECT_EQ(r.GetRow(), 1);
    EXPECT_EQ(r.SetItem(5, 1, 3), -1);
}

// Every way of failing lands in the one status, with the same text the
// platform-shaped answer carries, and the next success clears it.
TEST(ReportStatus, EachFailingOperationRecordsItsCodeAndText) {
    Db db(school_tables());
    Report r;
    db.load(r, "SELECT id, name FROM marks");
    EXPECT_TRUE(r.status().ok());

    std::string err;
    // A failed Create leaves the earlier definition and transaction in place: the calls below go
    // on using this report and end with a successful Retrieve, without another Create.
    EXPECT_EQ(r.Create("release 9; nonsense(", err), -1);
    EXPECT_EQ(r.status().code, StatusCode::BadDefinition);
    EXPECT_EQ(r.status().text, err);
    EXPECT_FALSE(err.empty());

    EXPECT_EQ(r.SetSort("nothere A"), -1);
    EXPECT_EQ(r.status().code, StatusCode::BadCriterion);
    EXPECT_NE(r.status().text.find("Sort criteria are not valid"), std::string::npos);
    EXPECT_EQ(r.SetFilter(std::nullopt), -1);  // no prompt: nothing asked, nothing to say
    EXPECT_EQ(r.status().code, StatusCode::Cancelled);
    EXPECT_EQ(r.status().text, "");

    std::string answer = r.Modify("id.nothing=1");
    // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
    // test for a prefix. Modify reports failure through its returned text, and the status must
    // hold that same text.
    EXPECT_EQ(answer.rfind("Line 1 Column ", 0), 0u) << answer;
    EXPECT_EQ(r.status().code, StatusCode::BadProperty);
    EXPECT_EQ(r.status().text, answer);

    std::string reason;
    EXPECT_EQ(save_as(r, "/nonexistent-folder/x.csv", SaveAsType::CSV, true, &reason),
              SaveResult::FileError);
    EXPECT_EQ(r.status().code, StatusCode::FileError);
    EXPECT_EQ(r.status().text, reason);

    // SetSQLSelect answers 1 even though the table does not exist. The statement meets the
    // database at Retrieve, which is where the error appears.
    ASSERT_EQ(r.SetSQLSelect("SELECT id, name FROM gone_table"), 1);
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_EQ(r.status().code, StatusCode::Database);
    EXPECT_EQ(r.last_error(), r.status().text);

    ASSERT_EQ(r.SetSQLSelect("SELECT id, name FROM marks"), 1);
    EXPECT_EQ(r.Retrieve(), 2);
    EXPECT_TRUE(r.status().ok());
    EXPECT_EQ(r.last_error(), "");

    // This report has neither a definition nor a transaction; the missing definition is the one
    // reported.
    Report bare;
    EXPECT_EQ(bare.Retrieve(), -1);
    EXPECT_EQ(bare.status().code, StatusCode::NoDefinition);
}

TEST(ReportRetrieve, FailureGivesMinusOneWithTheDatabaseText) {
    Db db(school_tables());
    Report r;
    db.load(r, "SELECT id FROM marks");
    ASSERT_EQ(r.RowCount(), 2);
    ASSERT_EQ(r.SetSQLSelect("SELECT id FROM gone_table"), 1);
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_NE(r.last_error().find("GONE_TABLE"), std::string::npos) << r.last_error();
    // A failed Retrieve does not keep the previous result: the two rows loaded above are gone, so
    // old rows cannot be mistaken for the answer to the new select.
    EXPECT_EQ(r.RowCount(), 0);
    Report none;
    EXPECT_EQ(none.Retrieve(), -1);
}

TEST(ReportRetrieve, SetSQLSelectTakesColumnsByPosition) {
    Db db(school_tables());
    Report r;
    db.load(r, "SELECT id, name FROM marks");
    // The definition keeps its own names and the new select fills them by position: pbc_mnuopt
    // lands in id and pbc_cnam in name. Descending order puts the row with 3, TOT610B, first.
    ASSERT_EQ(
        r.SetSQLSelect("SELECT pbc_mnuopt, pbc_cnam FROM kavo2k_query ORDER BY pbc_mnuopt DESC"),
        1);
    ASSERT_EQ(r.Retrieve(), 3);
    EXPECT_EQ(r.GetItemNumber(1, "id"), 3);
    EXPECT_EQ(r.GetItemString(1, "name"), "TOT610B");
}

TEST(ReportRetrieve, ArgumentsAreBoundNotPasted) {
    Db db(school_tables());
    Definition d;
    // One argument serves both placeholders, and :TName and :tname match tname whatever their
    // case. The ':TName' inside quotes is a literal and must stay as it is, not count as a
    // placeholder.
    d.source.select =
        "SELECT pbc_cnam FROM kavo2k_query WHERE pbc_tnam = :TName AND pbc_cnam <> ':TName' "
        "AND pbc_tnam IN (SELECT pbc_tnam FROM kavo2k_query WHERE pbc_tnam = :tname) ORDER BY 1";
    d.source.arguments = {{"tname", "string"}};
    d.columns = {{"pbc_cnam", "char(35)"}};
    register_definition("d_column_list_test", write_definition(d));
    Report r;
    // The definition was registered in lower case and is found by its upper case name, so the
    // lookup ignores case.
    ASSERT_EQ(r.SetDataObject("D_COLUMN_LIST_TEST"), 1);
    r.SetTransObject(&db.tr);
    ASSERT_EQ(r.Retrieve({"B_GEN_MAST"}), 2) << r.last_error();
    EXPECT_EQ(r.GetItemString(1, 1), "ENROL");
    // Bound as a value, the whole string including its quotes is compared with pbc_tnam and equals
    // none. Pasted into the text, it would have changed the condition and returned rows.
    EXPECT_EQ(r.Retrieve({"x' OR '1'='1"}), 0);
    EXPECT_EQ(r.Retrieve({"NO_SUCH"}), 0);
}

TEST(ReportUpdate, WritesChangedNewAndDeletedRows) {
    Db db(school_tables());
    Definition d;
    d.source.select = "SELECT id, name, score FROM marks ORDER BY id";
    d.source.update_table = "marks";
    d.columns = {{"id", "decimal(0)", "", true}, {"name", "char(10)"}, {"score", "decimal(2)"}};
    std::string err;
    Report r;
    ASSERT_EQ(r.Create(write_definition(d), err), 1);
    r.SetTransObject(&db.tr);
    ASSERT_EQ(r.Retrieve(), 2);
    EXPECT_EQ(r.GetItemStatus(1), RowStatus::NotModified);
    r.SetItem(1, "name", "O'Brien");
    EXPECT_EQ(r.GetItemStatus(1), RowStatus::DataModified);
    // InsertRow(0) appends after the last row and returns the new row's number.
    long added = r.InsertRow(0);
    EXPECT_EQ(added, 3);
    EXPECT_TRUE(r.IsRowNew(3));
    EXPECT_EQ(r.evaluate("isrownew()", 3).to_int(), 1);
    EXPECT_EQ(r.evaluate("isrownew()", 1).to_int(), 0);
    r.SetItem(3, "id", 7);
    r.SetItem(3, "score", 1.25);
    // Inserting before row 1 moves the others down. The rows are now the empty one, id 1, id 2 and
    // id 7, so from here on id 1 is row 2 and id 2 is row 3.
    r.InsertRow(1);  // an untouched new row is not written
    ASSERT_EQ(r.RowCount(), 4);
    ASSERT_EQ(r.DeleteRow(3), 1);  // id 2
    // A deleted row leaves the visible rows at once but is kept in a separate count until Update
    // has sent its deletion; then the count falls back to 0.
    EXPECT_EQ(r.DeletedCount(), 1);
    ASSERT_EQ(r.Update(), 1) << r.last_error();
    EXPECT_EQ(r.DeletedCount(), 0);
    // The changed row is clean again before Commit is called, so the status follows Update and not
    // the end of the transaction.
    EXPECT_EQ(r.GetItemStatus(2), RowStatus::NotModified);
    db.tr.Commit();

    Report check;
    db.load(check, "SELECT id, name, score FROM marks ORDER BY id");
    // Two rows remain: id 1 with its new name and the inserted id 7. Id 2 was deleted and the
    // untouched new row left no trace.
    ASSERT_EQ(check.RowCount(), 2);
    EXPECT_EQ(check.GetItemString(1, "name"), "O'Brien");
    EXPECT_EQ(check.GetItemNumber(2, "id"), 7);
    EXPECT_EQ(check.GetItemNumber(2, "score"), 1.25);

    Report no_table;
    db.load(no_table, "SELECT id FROM marks");
    // Update answers -1 here although no row has been changed, so the refusal does not depend on
    // there being something to write.
    EXPECT_EQ(no_table.Update(), -1);
}

// Names go into the statement text: the same rule as every other pasted
// name, so one beginning with '_' or holding '#' runs nothing.
TEST(ReportUpdate, ANameThatCannotStandInAStatementRunsNothing) {
    Db db(school_tables());
    for (const char* table : {"_marks", "marks#1", "marks x"}) {
        Definition d;
        d.source.select = "SELECT id, name FROM marks ORDER BY id";
        d.source.update_table = table;
        d.columns = {{"id", "decimal(0)", "", true}, {"name", "char(10)"}};
        std::string err;
        Report r;
        // Create and Retrieve both accept the unusable table name; it is Update that refuses it.
        // The SetItem below makes sure that Update has a change to write.
        ASSERT_EQ(r.Create(write_definition(d), err), 1) << err;
        r.SetTransObject(&db.tr);
        ASSERT_EQ(r.Retrieve(), 2);
        r.SetItem(1, "name", "changed");
        EXPECT_EQ(r.Update(), -1) << table;
        // BadName, not Database, shows that the refusal comes from the name check and not from an
        // error the database returned.
        EXPECT_EQ(r.status().code, StatusCode::BadName) << table << ": " << r.last_error();
    }
}

// A described column whose name could not stand in a statement gets a
// computed name, by the same rule.
TEST(ReportSyntaxFromSQL, ColumnNamesFollowTheRuleForPastedNames) {
    Db db(school_tables());
    Report r;
    // _x begins with an underscore and is replaced by compute_0001, while a$b is kept, since a
    // dollar sign inside a name is allowed.
    db.load(r, "SELECT id AS _x, id AS a$b FROM marks");
    EXPECT_EQ(r.Describe("DataWindow.Objects"), "compute_0001_t\ta$b_t\tcompute_0001\ta$b");
}

TEST(ReportUpdate, AFailedStatementKeepsTheChanges) {
    Db db(school_tables());
    Definition d;
    d.source.select = "SELECT id, name FROM marks ORDER BY id";
    d.source.update_table = "marks";
    d.columns = {{"id", "decimal(0)", "", true}, {"name", "char(10)"}};
    std::string err;
    Report r;
    r.Create(write_definition(d), err);
    r.SetTransObject(&db.tr);
    ASSERT_EQ(r.Retrieve(), 2);
    // The text has 26 characters and the table column takes 10. SetItem accepts it without cutting
    // it, so the failure comes at Update.
    r.SetItem(1, "name", "a text far longer than ten");
    EXPECT_EQ(r.Update(), -1);
    EXPECT_FALSE(r.last_error().empty());
    // The row stays marked as changed, so a later Update will try it again.
    EXPECT_EQ(r.GetItemStatus(1), RowStatus::DataModified);
}

// A row changed twice is found by the values it had before the first change;
// after Update its values then are the ones a later change starts from. Rows
// inserted after others were changed or selected start new and unselected.
TEST(ReportUpdate, TheFirstOriginalFindsTheRowUntilUpdate) {
    Db db(school_tables());
    Definition d;
    d.source.select = "SELECT id, name FROM marks ORDER BY id";
    d.source.update_table = "marks";
    d.columns = {{"id", "decimal(0)", "", true}, {"name", "char(10)"}};
    std::string err;
    Report r;
    ASSERT_EQ(r.Create(write_definition(d), err), 1);
    r.SetTransObject(&db.tr);
    ASSERT_EQ(r.Retrieve(), 2);
    r.SelectRow(2, true);
    r.SetItem(1, "id", 10);
    // The row in the table still has id 1. The second change must not replace that remembered
    // value with 10, or Update would look for a row that does not exist.
    r.SetItem(1, "id", 11);
    EXPECT_EQ(r.GetItemStatus(2), RowStatus::NotModified);
    long added = r.InsertRow(0);
    // A new row is New until a value is set and then NewModified. This difference lets Update skip
    // rows nobody has filled in.
    EXPECT_EQ(r.GetItemStatus(added), RowStatus::New);
    EXPECT_FALSE(r.IsSelected(added));
    EXPECT_EQ(r.GetSelectedRow(2), 0);
    r.SetItem(added, "id", 3);
    EXPECT_EQ(r.GetItemStatus(added), RowStatus::NewModified);
    ASSERT_EQ(r.Update(), 1) << r.last_error();
    // The first Update stored 11, so this change must look for id 11. Had the remembered value
    // stayed at 1, the second Update would miss the row.
    r.SetItem(1, "id", 12);
    ASSERT_EQ(r.Update(), 1) << r.last_error();
    EXPECT_EQ(r.GetItemStatus(1), RowStatus::NotModified);
    EXPECT_TRUE(r.IsSelected(2));
    db.tr.Commit();

    Report check;
    db.load(check, "SELECT id, name FROM marks ORDER BY id");
    ASSERT_EQ(check.RowCount(), 3);
    EXPECT_EQ(check.GetItemNumber(1, "id"), 2);
    EXPECT_EQ(check.GetItemNumber(2, "id"), 3);
    EXPECT_EQ(check.GetItemNumber(3, "id"), 12);
    // The name survived all the id changes, which shows the same row was updated throughout.
    // Sorted by id, it now comes last, after 2 and 3.
    EXPECT_EQ(check.GetItemString(3, "name"), "Anu");
}

TEST(ReportRows, CurrentRowColumnAndSelection) {
    Db db(school_tables());
    Report r;
    db.load(r, "SELECT pbc_tnam, pbc_cnam FROM kavo2k_query");
    EXPECT_EQ(r.GetColumn(), 1);
    EXPECT_EQ(r.GetColumnName(), "pbc_tnam");
    EXPECT_EQ(r.SetColumn("pbc_cnam"), 1);
    EXPECT_EQ(r.GetColumn(), 2);
    EXPECT_EQ(r.SetColumn(3), -1);
    EXPECT_EQ(r.SetRow(3), 1);
    EXPECT_EQ(r.SetRow(4), -1);
    // A refused SetRow leaves the current row where it was, at 3.
    EXPECT_EQ(r.GetRow(), 3);
    r.SelectRow(2, true);
    r.SelectRow(3, true);
    // The search starts after the given row: 0 searches from the top, 2 finds row 3, and 0 as the
    // answer means no further row is selected.
    EXPECT_EQ(r.GetSelectedRow(0), 2);
    EXPECT_EQ(r.GetSelectedRow(2), 3);
    EXPECT_EQ(r.GetSelectedRow(3), 0);
    // Row 0 stands for all rows, so this clears both selections at once.
    r.SelectRow(0, false);
    EXPECT_EQ(r.GetSelectedRow(0), 0);
    ASSERT_EQ(r.DeleteRow(0), 1);  // the current row, the last one
    // When the last row is deleted while current, the current row moves to the new last one. With
    // no rows left, as after Reset, it is 0.
    EXPECT_EQ(r.GetRow(), 2);
    EXPECT_EQ(r.Reset(), 1);
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_EQ(r.GetRow(), 0);
}
