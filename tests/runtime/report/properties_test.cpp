// Describe and Modify with the property texts the windows use.

#include <gtest/gtest.h>

#include "fixture.h"
#include "runtime/base/text.h"

using namespace rt::report;
using rt::report::testing::Db;

namespace {

// GoogleTest builds a new fixture object for each test, so a property changed in one test is gone
// in the next. The single row keeps per-row answers easy to follow, and the tabular style gives a
// heading object with an _t suffix beside a column, such as code_t beside code.
class ReportProperties : public ::testing::Test {
  protected:
    ReportProperties()
        : db({"CREATE TABLE t (code VARCHAR2(15), enrol NUMBER(8), rate NUMBER(6,2))",
              "INSERT INTO t VALUES ('A', 10, 1.5)"}) {
        db.load(r, "SELECT code, enrol, rate FROM t", "style(type=tabular) ");
    }
    // Must stay declared before r: members are built in this order, the constructor body fills r
    // through db, and r is destroyed first, while the database is still there.
    Db db;
    Report r;
};

}  // namespace

// The cases run in order on one report, so a later row sees the changes of the earlier ones. The
// three TabSequence rows rely on this: 3, then 0, then 2 must each replace the value before it.
TEST_F(ReportProperties, ModifyThenDescribe) {
    // The describe text often differs in case from the modify text, because names match without
    // regard to case. Blanks around the equals sign are dropped, enclosing quotes are not part of
    // the value, and #2 means the second column, so #2.Width is read back as enrol.Width.
    struct Case {
        std::string modify, describe, answer;
    } cases[] = {
        {"code.Width=420", "code.Width", "420"},
        {"enrol_t.X=1234", "enrol_t.X", "1234"},
        {"code.Y = 7", "code.Y", "7"},
        {"code.Height=99", "code.Height", "99"},
        {"code_t.BORDER='6'", "code_t.Border", "6"},
        {"code.BORDER ='5'", "code.border", "5"},
        {"enrol.TabSequence = 3", "enrol.TabSequence", "3"},
        {"enrol.TabSequence = 0 ", "enrol.TabSequence", "0"},
        {"enrol.TabSequence =2", "enrol.TabSequence", "2"},
        {"code.Protect=1", "code.Protect", "1"},
        {"code.Visible=0", "code.Visible", "0"},
        {"code.Color=255", "code.Color", "255"},
        {"code.Background.Color=65535", "code.Background.Color", "65535"},
        {"code.Font.Face='Times New Roman'", "code.Font.Face", "Times New Roman"},
        {"code.Alignment=2", "code.Alignment", "2"},
        {"rate.Format='#,##0.00'", "rate.Format", "#,##0.00"},
        {"code_t.Text='Fre'", "code_t.Text", "Fre"},
        {"code_t.Text=\"It's ~\"here~\"\"", "code_t.Text", "It's \"here\""},
        {"#2.Width=77", "enrol.Width", "77"},
        {"DataWindow.Color=12632256", "DataWindow.Color", "12632256"},
        {"DataWindow.Print.Preview = Yes", "DataWindow.Print.Preview", "yes"},
        {"DataWindow.Print.Preview = No", "DataWindow.Print.Preview", "no"},
        {"DataWindow.Print.Preview.Zoom = 25", "DataWindow.Print.Preview.Zoom", "25"},
        {"DataWindow.Print.Preview.Zoom = 300", "DataWindow.Print.Preview.Zoom", "300"},
        {"DataWindow.Print.Margin.Top=200", "DataWindow.Print.Margin.Top", "200"},
        {"DataWindow.Print.Margin.Left=1000", "DataWindow.Print.Margin.Left", "1000"},
        {"DataWindow.Print.Paper.Size=1", "DataWindow.Print.Paper.Size", "1"},
        {"DataWindow.Print.Orientation=1", "DataWindow.Print.Orientation", "1"},
        {"DataWindow.Units=2", "DataWindow.Units", "2"},
        {"datawindow.header.height=150", "DataWindow.Header.Height", "150"},
        {"code.border='0~tif(isrownew(), 5, 0)'", "code.Border", "0~tif(isrownew(), 5, 0)"},
    };
    // An empty answer from Modify means success. The value is then read back through Describe,
    // which returns text even for numbers, and Yes comes back as lower-case yes.
    for (const auto& c : cases) {
        EXPECT_EQ(r.Modify(c.modify), "") << c.modify;
        EXPECT_EQ(r.Describe(c.describe), c.answer) << c.modify;
    }
}

TEST_F(ReportProperties, SeveralAssignmentsInOneText) {
    // One or more blanks separate assignments, hence the double blank before code.X.
    EXPECT_EQ(
        r.Modify("DataWindow.Print.Margin.Top=500 DataWindow.Print.Margin.Left=750  code.X=5"), "");
    // Several names in one text give one answer each, in the order asked, joined by newlines with
    // none at the end.
    EXPECT_EQ(r.Describe("DataWindow.Print.Margin.Top DataWindow.Print.Margin.Left code.X"),
              "500\n750\n5");
}

// A text is applied as a whole or not at all. In the first case code.Width=100 is valid by itself,
// yet the unknown object after it must keep the width from changing too.
TEST_F(ReportProperties, ABadTextIsRefusedAndChangesNothing) {
    std::string before = r.syntax();
    // Columns count from 1. The text "code.Width=100 " has 15 characters, so the assignment after
    // it starts at column 16. In "code.Width 100" the missing equals sign is noticed at the 1,
    // column 12, and "code.Width=" ends after 11 characters, so the missing value is also reported
    // at column 12.
    struct Case {
        std::string modify, error;
    } cases[] = {
        {"code.Width=100 nothere.Width=5", "Line 1 Column 16: unknown object 'nothere.Width'."},
        {"code.Width=100 code.Wide=5", "Line 1 Column 16: unknown property 'code.Wide'."},
        {"code.Width=abc", "Line 1 Column 1: bad value for 'code.Width'."},
        {"code.Border=9", "Line 1 Column 1: bad value for 'code.Border'."},
        {"DataWindow.Print.Preview.Zoom = 0",
         "Line 1 Column 1: bad value for 'DataWindow.Print.Preview.Zoom'."},
        {"code.Width 100", "Line 1 Column 12: incorrect syntax."},
        {"code.Width=", "Line 1 Column 12: incorrect syntax."},
        {"code_t.Text='open", "Line 1 Column 1: incorrect syntax."},
        {"", "Line 1 Column 1: incorrect syntax."},
        {"code.coltype=char(3)", "Line 1 Column 1: property 'code.coltype' cannot be changed."},
        {"code.Border='0~tif(, 5, 0)'", "Line 1 Column 1: Expression is not valid"},
    };
    for (const auto& c : cases) {
        std::string err = r.Modify(c.modify);
        // Only the beginning is compared, because the message for a bad expression may go on after
        // the part given in the table.
        EXPECT_EQ(err.substr(0, c.error.size()), c.error) << c.modify << " -> " << err;
        EXPECT_EQ(r.syntax(), before) << c.modify;
    }
}

// The answer "!" stands for a name or property that does not exist, while "?" stands for a known
// property without a value, such as the format of code.
TEST_F(ReportProperties, DescribeAnswersForUnknownAndEmpty) {
    EXPECT_EQ(r.Describe("nothere.Width"), "!");
    EXPECT_EQ(r.Describe("code.Wide"), "!");
    EXPECT_EQ(r.Describe("code_t.coltype"), "!");
    EXPECT_EQ(r.Describe("#9.Name"), "!");
    EXPECT_EQ(r.Describe("DataWindow.Nonsense"), "!");
    EXPECT_EQ(r.Describe("code.Format"), "?");
    EXPECT_EQ(r.Describe(""), "!");
    // An unknown name takes its own place in the answer and does not spoil the valid ones beside
    // it.
    EXPECT_EQ(r.Describe("code.Width nothere.X"), r.Describe("code.Width") + "\n!");
    for (const char* odd : {"#", "#x.Name", "#0.Name", ".Width", "code.", "code..Width",
                            "DataWindow.", "=", "'", "~"})
        EXPECT_EQ(r.Describe(odd), "!") << odd;
    for (const char* odd : {"=", "'", "=5", "code.Width==5", ".=.", "#.Width=1", "a b c", "x='~"})
        EXPECT_NE(r.Modify(odd), "") << odd;
    // Without a definition the object list is empty text rather than "!", but asking for or
    // changing a named object still fails.
    Report empty;
    EXPECT_EQ(empty.Describe("DataWindow.Objects"), "");
    EXPECT_EQ(empty.Describe("code.Width"), "!");
    EXPECT_NE(empty.Modify("code.Width=3"), "");
}

// The part before ~t is the plain value and the part after it is an expression worked out for one
// row. Row 1 was retrieved, so isrownew() gives border 0, and its enrol of 10 is above 5, so
// protect is 1.
TEST_F(ReportProperties, PerRowPropertyExpressions) {
    ASSERT_EQ(
        r.Modify("code.Border='0~tif(isrownew(), 5, 0)' rate.Protect='0~tif(enrol > 5, 1, 0)'"),
        "");
    int code = r.definition().object_index("code");
    int rate = r.definition().object_index("rate");
    EXPECT_EQ(r.object_property(code, "border", 1).to_int(), 0);
    EXPECT_EQ(r.object_property(rate, "protect", 1).to_int(), 1);
    // InsertRow returns the number of the row it made, which the checks below need. That row is
    // new, so its border is 5; its enrol was not set, so enrol > 5 does not hold and protect is 0.
    long added = r.InsertRow(0);
    EXPECT_EQ(r.object_property(code, "border", added).to_int(), 5);
    EXPECT_EQ(r.object_property(rate, "protect", added).to_int(), 0);
    // A plain value drops the expression.
    ASSERT_EQ(r.Modify("code.Border=2"), "");
    EXPECT_EQ(r.object_property(code, "border", added).to_int(), 2);
}

// A code table holds pairs of shown text and stored value, split by ~t and each closed by a slash.
// The stored 10 shows as Ten; 30 has no pair and shows as itself.
TEST_F(ReportProperties, CodeTableShowsTheTextOfAValue) {
    ASSERT_EQ(r.Modify("enrol.Values='Ten~t10/Twenty~t20/'"), "");
    EXPECT_EQ(r.Describe("enrol.Values"), "Ten~t10/Twenty~t20/");
    int enrol = r.definition().object_index("enrol");
    EXPECT_EQ(r.object_text(enrol, 1), "Ten");
    r.SetItem(1, "enrol", 30);
    EXPECT_EQ(r.object_text(enrol, 1), "30");
    // An entry without ~t is refused, and the table set before stays in force.
    EXPECT_NE(r.Modify("enrol.Values='no tab here'"), "");
    EXPECT_EQ(r.Describe("enrol.Values"), "Ten~t10/Twenty~t20/");
}

// The pairing layout that the analysis windows apply to a generated table,
// written with exactly their property texts.
TEST_F(ReportProperties, HeaderColumnPairLayout) {
    r.Modify("code_t.Width=300 code.Width=250 enrol_t.Width=100 enrol.Width=180");
    // Object names come back separated by tabs, with the headings first and then the columns in
    // the same order. The pairing of names[k] with names[k + m] below depends on that order.
    std::string objects = r.Describe("DataWindow.Objects");
    std::vector<std::string> names;
    // The last name has no tab after it, so npos both takes the rest of the text and ends the
    // loop.
    for (size_t s = 0, t;; s = t + 1) {
        t = objects.find('\t', s);
        names.push_back(objects.substr(s, t == std::string::npos ? std::string::npos : t - s));
        if (t == std::string::npos) break;
    }
    ASSERT_EQ(names.size(), 6u);
    size_t m = names.size() / 2;
    for (size_t k = 0; k < m; ++k) {
        long wh = rt::Long(r.Describe(names[k] + ".Width"));
        long wc = rt::Long(r.Describe(names[k + m] + ".Width"));
        long w = std::max(wh, wc);
        // The narrower of the two is widened to w. For code the heading has 300 against 250, so
        // the column grows to 300; for enrol the column has 180 against 100, so the heading grows
        // to 180.
        if (wh > wc)
            r.Modify(names[k + m] + ".Width=" + std::to_string(wh));
        else
            r.Modify(names[k] + ".Width=" + std::to_string(wc));
        r.Modify(names[k] + ".BORDER='6'");
        r.Modify(names[k + m] + ".BORDER ='5'");
        // The last pair has no successor. For k = m - 1, names[k + 1] would already be the first
        // column, not a heading.
        if (k + 1 < m) {
            // The next pair starts 20 units after the wider of this one: enrol at x1 + 300 + 20,
            // then rate another 180 + 20 further on.
            long x = rt::Long(r.Describe(names[k] + ".X")) + w + 20;
            r.Modify(names[k + 1] + ".X=" + std::to_string(x));
            r.Modify(names[k + 1 + m] + ".X=" + std::to_string(x));
        }
        // k counts from 0 but the tab order starts at 1, since a sequence of 0 is a value of its
        // own.
        r.Modify(names[k + m] + ".TabSequence = " + std::to_string(k + 1));
    }
    r.Modify("DataWindow.Color=12632256");
    EXPECT_EQ(r.Describe("code.Width code_t.Width enrol.Width enrol_t.Width"),
              "300\n300\n180\n180");
    long x1 = rt::Long(r.Describe("code_t.X"));
    EXPECT_EQ(rt::Long(r.Describe("enrol_t.X")), x1 + 320);
    EXPECT_EQ(r.Describe("enrol.X"), r.Describe("enrol_t.X"));
    EXPECT_EQ(rt::Long(r.Describe("rate.X")), x1 + 320 + 200);
    EXPECT_EQ(r.Describe("code.TabSequence enrol.TabSequence rate.TabSequence"), "1\n2\n3");
    EXPECT_EQ(r.Describe("code_t.Border rate.Border"), "6\n5");
    EXPECT_EQ(r.Describe("DataWindow.Color"), "12632256");
}
