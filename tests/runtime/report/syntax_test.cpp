// The definition syntax: exact round trip, and clear errors for bad text.

#include <gtest/gtest.h>

#include "runtime/report/definition.h"
#include "runtime/report/registry.h"
#include "runtime/report/report.h"

using namespace rt::report;

namespace {

// A definition that uses every part of the model, with awkward texts.
Definition rich_definition() {
    // The parser's own checks bind these values: object names must differ even when case is
    // ignored, and a column object must name an entry of the columns list. Breaking either makes
    // the round trip fail at parsing, before anything is compared.
    Definition d;
    d.style = Style::Crosstab;
    d.units = Units::ThousandthInch;
    d.color = 12632256;
    // In memory this text holds double quotes, one backslash and a line break, which the writer
    // has to escape inside a quoted value and the parser has to restore.
    d.source.select = "SELECT a, \"B\" FROM t WHERE c = :tname AND d = 'x\\y'\n ORDER BY 1";
    d.source.arguments = {{"tname", "string"}, {"n", "number"}};
    d.source.update_table = "t";
    d.source.sort = "a A, b D";
    d.source.filter = "a > 1 and b = 'it''s'";
    d.columns = {{"a", "char(10)", "t.a", true, true},
                 {"b", "decimal(2)", "", false, false},
                 {"c", "date", "", false, true}};
    d.header = {80, 255};
    d.detail = {64, 16777215};
    d.summary = {70, 0};
    d.footer = {50, 65280};
    // The only group, so it is number 1: the line and the rectangle below refer to it with group =
    // 1, counting from one and not from zero.
    GroupDef g;
    g.by = {"a", "b"};
    g.header = {40, 1};
    g.trailer = {30, 2};
    g.new_page = true;
    d.groups.push_back(g);

    ReportObject t;
    t.kind = ObjectKind::Text;
    t.name = "a_t";
    // The space after \x01 ends the hex escape. Without it the "e" of "end" would be read as
    // another hex digit and the text would hold a different character.
    t.text = "Quote \" back\\slash\ttab\nline \x01 end";
    t.font = {"MS Sans Serif", 10, 700, true, true};
    t.alignment = Align::Center;
    t.border = 6;
    ReportObject c;
    c.kind = ObjectKind::Column;
    c.name = "a";
    c.column = "a";
    c.band = BandKind::Detail;
    // A negative position, so the sign has to survive writing and parsing too.
    c.x = -5;
    c.y = 3;
    c.width = 300;
    c.height = 60;
    c.tab_sequence = 10;
    c.protect = true;
    c.visible = false;
    c.transparent = false;
    c.format = "#,##0.00";
    c.property_expressions = {{"border", "if(isrownew(), 5, 0)"}, {"color", "if(a = 'x', 255, 0)"}};
    c.code_table = {{"1", "School Particulars Variables"}, {"2", "Teacher \"Related\" Variables"}};
    ReportObject k;
    k.kind = ObjectKind::Compute;
    k.name = "page_line";
    k.band = BandKind::Footer;
    k.expression = "'Page ' + page() + ' of ' + pageCount()";
    ReportObject l;
    l.kind = ObjectKind::Line;
    l.name = "l_1";
    l.band = BandKind::GroupHeader;
    l.group = 1;
    l.x2 = 900;
    l.y2 = 4;
    l.pen_width = 3;
    ReportObject r;
    r.kind = ObjectKind::Rectangle;
    r.name = "r_1";
    r.band = BandKind::GroupTrailer;
    r.group = 1;
    r.background_color = 8421504;
    // The objects are copied here, so a change to t, c, k, l or r has to come before this line to
    // reach the definition.
    d.objects = {t, c, k, l, r};
    d.crosstab.columns = {"ac_year"};
    d.crosstab.rows = {"schmgt"};
    d.crosstab.values = {"sum(totboys for crosstab)", "count(schcode for crosstab)"};
    d.crosstab.sources = {"schcode", "ac_year", "schmgt", "totboys"};
    // Filled by position: the values must stay in the order in which the struct declares its
    // members.
    d.print = {100, 200, 300, 400, 9, 1, true, 25, "Doc \"name\""};
    return d;
}

}  // namespace

TEST(ReportSyntax, RoundTripsEveryPartExactly) {
    Definition d = rich_definition();
    std::string text = write_definition(d);
    Definition back;
    std::string err;
    ASSERT_TRUE(parse_definition(text, back, err)) << err << "\n" << text;
    EXPECT_EQ(back, d);
    // Writing the parsed definition again must give the same bytes, which also covers anything
    // that the comparison of the two models does not look at.
    EXPECT_EQ(write_definition(back), text);

    // The target still holds the rich definition from above, so equality with an empty one shows
    // that a successful parse replaces the old content and does not merge into it.
    Definition empty;
    ASSERT_TRUE(parse_definition(write_definition(empty), back, err)) << err;
    EXPECT_EQ(back, empty);
}

TEST(ReportSyntax, EveryTruncationFailsWithAPosition) {
    std::string text = write_definition(rich_definition());
    std::string complete = text.substr(0, text.size() - 1);  // "end" without its line break
    // Each prefix is parsed from the start into a fresh definition. The longest one stops two
    // bytes short of the full text, inside the closing "end", so it is still incomplete.
    for (size_t n = 0; n + 1 < text.size(); ++n) {
        std::string prefix = text.substr(0, n);
        if (prefix == complete) continue;
        Definition d;
        std::string err;
        ASSERT_FALSE(parse_definition(prefix, d, err)) << "prefix of " << n << " bytes parsed";
        // A search from the back limited to position 0 can match only at the very start, so this
        // tests that the message begins with "Line ".
        ASSERT_EQ(err.rfind("Line ", 0), 0u) << err;
        ASSERT_NE(err.find(" Column "), std::string::npos) << err;
    }
}

TEST(ReportSyntax, GarbageIsRefusedWithLineAndColumn) {
    // Lines and columns count from one. In "report(style=fancy)" the bracket is column 7, so the
    // property at fault is reported at column 8. A missing '=' is reported where the next token
    // stands: in "report(color 1)" that is the 1 at column 14. An unterminated text is reported at
    // its opening quote, a bad escape at the character after the backslash, and a duplicate object
    // at the start of its second record.
    struct Case {
        std::string text, error_start;
    } cases[] = {
        {"", "Line 1 Column 1: not a report definition"},
        {"hello world", "Line 1 Column 1: not a report definition"},
        {"\x01\xff\xfe binary", "Line 1 Column 1: unexpected character"},
        {"telvane-report", "Line 1 Column 15: version number expected"},
        {"telvane-report 2\nend\n", "Line 1 Column 16: unsupported version 2"},
        {"telvane-report 1\nreport(style=fancy)\nend\n", "Line 2 Column 8: unknown style 'fancy'"},
        {"telvane-report 1\nreport(units=7)\nend\n", "Line 2 Column 8: units must be 0 to 3"},
        {"telvane-report 1\nwidget(x=1)\nend\n", "Line 2 Column 1: unknown record 'widget'"},
        {"telvane-report 1\nreport(colour=1)\nend\n", "Line 2 Column 8: unknown property 'colour'"},
        {"telvane-report 1\nreport(color 1)\nend\n", "Line 2 Column 14: '=' expected after color"},
        {"telvane-report 1\nreport(color=red)\nend\n", "Line 2 Column 8: 'color' needs a number"},
        {"telvane-report 1\nsource(select=\"abc)\nend\n", "Line 2 Column 15: unterminated text"},
        {"telvane-report 1\nsource(select=\"a\\qb\")\nend\n",
         "Line 2 Column 18: bad escape in text"},
        {"telvane-report 1\ncolumn(name=\"a\" column=\"a\")\nend\n",
         "Line 2 Column 17: no data column 'a'"},
        {"telvane-report 1\ntext(name=\"a\")\ntext(name=\"A\")\nend\n",
         "Line 3 Column 1: object 'A' defined twice"},
        {"telvane-report 1\ntext(name=\"a\" band=middle)\nend\n",
         "Line 2 Column 15: unknown band 'middle'"},
        {"telvane-report 1\nend\nreport()\n", "Line 3 Column 1: text after 'end'"},
        {"telvane-report 1\nreport(style=grid)\n",
         "Line 3 Column 1: unexpected end of text ('end' missing)"},
        {"telvane-report 1\nprint(preview.zoom=0)\nend\n",
         "Line 2 Column 7: preview.zoom must be 1 to 1000"},
        {"telvane-report 1\nprint(preview.zoom=1001)\nend\n",
         "Line 2 Column 7: preview.zoom must be 1 to 1000"},
        {"telvane-report 1\nprint(preview.zoom=-5)\nend\n",
         "Line 2 Column 7: preview.zoom must be 1 to 1000"},
        // A number beyond its field's range is refused, never wrapped.
        {"telvane-report 1\ntext(name=\"a\" x=2147483648)\nend\n",
         "Line 2 Column 15: 'x' needs a number"},
        {"telvane-report 1\ntext(name=\"a\" width=99999999999999999999)\nend\n",
         "Line 2 Column 15: 'width' needs a number"},
    };
    for (const auto& c : cases) {
        Definition d;
        // A mark set before the call: a parser that cleared the target or filled it while reading
        // would lose it.
        d.color = 42;
        std::string err;
        EXPECT_FALSE(parse_definition(c.text, d, err)) << c.text;
        // Only the start of the message is compared, so a case may leave out the end of the
        // wording.
        EXPECT_EQ(err.substr(0, c.error_start.size()), c.error_start) << "text: " << c.text;
        EXPECT_EQ(d.color, 42) << "a failed parse must leave the target alone";
    }
}

TEST(ReportSyntax, CreateRefusesBadTextAndKeepsTheReportItHad) {
    Report r;
    std::string err;
    ASSERT_EQ(r.Create(write_definition(rich_definition()), err), 1) << err;
    ASSERT_TRUE(r.has_definition());
    const std::string before = r.syntax();
    // Adds a row to hold data, since a refused definition must cost neither the old definition nor
    // the rows. Rows and columns count from one here, so the value goes into the first column, a
    // char(10) that has room for it.
    ASSERT_EQ(r.InsertRow(0), 1);
    ASSERT_EQ(r.SetItem(1, 1, rt::Value("kept")), 1);
    // Empty text gets other wording from Create than from parse_definition, "no report definition"
    // and not "not a report definition". For three spaces the position is column 4, just after
    // them.
    struct Case {
        std::string text, error;
    } cases[] = {
        {"telvane-report 1\nreport(", "Line 2 Column 8: unexpected end of text"},
        {"", "Line 1 Column 1: no report definition"},
        {"   ", "Line 1 Column 4"},
        {"not a report", "Line 1 Column 1"},
    };
    for (const auto& c : cases) {
        // Cleared so that a message left by the previous case cannot pass for this one's.
        err.clear();
        EXPECT_EQ(r.Create(c.text, err), -1) << c.text;
        EXPECT_EQ(err.substr(0, c.error.size()), c.error) << c.text << " -> " << err;
        EXPECT_TRUE(r.has_definition()) << c.text;
        EXPECT_EQ(r.syntax(), before) << c.text;
        EXPECT_EQ(r.RowCount(), 1) << c.text;
        EXPECT_EQ(r.GetItemString(1, 1), "kept") << c.text;
    }
    // With no earlier definition to keep, a failed Create leaves the report without one, and
    // Describe answers with an empty text.
    Report empty;
    EXPECT_EQ(empty.Create("telvane-report 1\nreport(", err), -1);
    EXPECT_FALSE(empty.has_definition());
    EXPECT_EQ(empty.Describe("DataWindow.Objects"), "");
}

TEST(ReportRegistry, BindsByNameWithoutRegardToCase) {
    Definition d;
    d.columns = {{"pbc_tnam", "char(35)"}};
    register_definition("d_table_list", write_definition(d));
    // The unfinished text is registered like the other; its failure is expected later, when a
    // report binds the name.
    register_definition("d_broken", "telvane-report 1\nreport(");
    Report r;
    EXPECT_EQ(r.SetDataObject("D_Table_List"), 1);
    EXPECT_TRUE(r.has_definition());
    EXPECT_EQ(r.Describe("#1.Name"), "pbc_tnam");
    // The name comes back spelled as the caller gave it, not as it was registered.
    EXPECT_EQ(r.DataObject(), "D_Table_List");
    // Unlike a failed Create, a failed SetDataObject drops the definition bound before, whether
    // the name is blank, unknown or registered with bad text.
    for (const char* name : {" ", "", "d_no_such_report", "d_broken"}) {
        EXPECT_EQ(r.SetDataObject(name), -1) << name;
        EXPECT_FALSE(r.has_definition()) << name;
        EXPECT_EQ(r.RowCount(), 0);
    }
}

TEST(ReportSyntax, DamagedTextNeverCrashes) {
    const std::string text = write_definition(rich_definition());
    // A fixed seed gives the same 3,000 damaged texts on every run, so a failure can be repeated.
    // The unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
    // soonest in such a generator.
    uint32_t seed = 7;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const char alphabet[] = "()=\"\\ \n.-x9ab";
    for (int i = 0; i < 3000; ++i) {
        std::string t = text;
        for (int k = 0, edits = 1 + rnd(4); k < edits; ++k) {
            // The size must not be zero, as rnd divides by it. At most four edits of up to eight
            // bytes remove 32 bytes, far fewer than the text has.
            size_t at = rnd(static_cast<uint32_t>(t.size()));
            switch (rnd(3)) {
                case 0:
                    // One less than the array size leaves out the terminating null of the literal.
                    t[at] = alphabet[rnd(sizeof alphabet - 1)];
                    break;
                case 1:
                    t.erase(at, 1 + rnd(8));
                    break;
                default:
                    t.insert(at, 1, static_cast<char>(rnd(256)));
                    break;
            }
        }
        Definition d;
        std::string err;
        // Some edits still leave a valid text, such as another letter inside a quoted value, so
        // success is accepted and only failures must carry a position.
        if (!parse_definition(t, d, err)) {
            ASSERT_EQ(err.rfind("Line ", 0), 0u) << err;
        }
    }
}

// Duplicate names are found through an index, so a definition with very many
// objects parses in time proportional to its size.
TEST(ReportSyntax, ManyObjectsParseAndRoundTrip) {
    Definition d;
    d.columns = {{"a", "char(10)", "", false, false}};
    // Comparing each name with all earlier ones would take about 3.2 billion comparisons for
    // 80,000 objects.
    for (int i = 0; i < 80000; ++i) {
        ReportObject o;
        o.kind = ObjectKind::Text;
        o.name = "t_" + std::to_string(i);
        o.text = "text " + std::to_string(i);
        o.x = i;
        d.objects.push_back(o);
    }
    const std::string text = write_definition(d);
    Definition back;
    std::string err;
    ASSERT_TRUE(parse_definition(text, back, err)) << err;
    ASSERT_EQ(back.objects.size(), 80000u);
    EXPECT_EQ(write_definition(back), text);
    // The lookup ignores case and returns an index counted from zero.
    EXPECT_EQ(back.object_index("T_79999"), 79999);
    // The last of them still meets the duplicate check.
    std::string twice = text;
    // The last "end" closes the definition, and the new record has to stand before it: after it,
    // the parser would complain about text after 'end' instead. T_5 differs from the existing t_5
    // only in case.
    twice.insert(twice.rfind("end"), "text(name=\"T_5\")\n");
    EXPECT_FALSE(parse_definition(twice, back, err));
    EXPECT_NE(err.find("object 'T_5' defined twice"), std::string::npos) << err;
}

// Name lookups stay right as a wide definition changes under them: grown,
// a name changed in place, copied, and with a name added twice.
TEST(DefinitionNames, LookupFollowsChangesOfAWideDefinition) {
    Definition d;
    for (int i = 0; i < 200; ++i) {
        d.columns.emplace_back("c" + std::to_string(i), "long");
        d.objects.push_back(object_at(ObjectKind::Column, "c" + std::to_string(i),
                                      BandKind::Detail, 9 * i, 4, 8, 60));
    }
    // These lookups come before the changes, so an index built for them would be out of date in
    // the checks below, including the miss for c200.
    EXPECT_EQ(d.column_index("C137"), 137);
    EXPECT_EQ(d.object_index("c0"), 0);
    EXPECT_EQ(d.column_index("c200"), -1);
    d.columns.emplace_back("c200", "long");
    EXPECT_EQ(d.column_index("c200"), 200);
    // The number of columns stays the same, so a check of the size alone would not notice this
    // change.
    d.columns[5].name = "renamed";
    EXPECT_EQ(d.column_index("RENAMED"), 5);
    EXPECT_EQ(d.column_index("c5"), -1);
    d.columns.emplace_back("C3", "long");  // twice: the first one counts
    EXPECT_EQ(d.column_index("c3"), 3);
    Definition copy = d;
    EXPECT_EQ(copy, d);
    EXPECT_EQ(copy.column_index("c150"), 150);
    // Removing c0 moves c1 from index 1 to 0 in the copy, while the original must still answer 1.
    copy.objects.erase(copy.objects.begin());
    EXPECT_EQ(copy.object_index("c1"), 0);
    EXPECT_EQ(d.object_index("c1"), 1);
}
