// Paging, the page renderer (read back from PDF), the print job and every
// save-as format read back by a real reader.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "fixture.h"
#include "runtime/base/text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/layout.h"
#include "runtime/report/print_job.h"
#include "runtime/report/writers.h"

using namespace rt::report;
using rt::Value;
using rt::report::testing::app;
using rt::report::testing::read_file;
using rt::report::testing::run;
using rt::report::testing::temp_path;

namespace {

// A listing in thousandths of an inch on Letter paper: 10 inches between the
// margins, header and footer 1 inch each, detail 1 inch: 8 rows a page.
Definition listing() {
    Definition d;
    d.units = Units::ThousandthInch;
    d.print.paper_size = 1;
    d.print.margin_top = d.print.margin_bottom = 500;
    d.print.margin_left = 500;
    d.columns = {{"id", "decimal(0)"}, {"name", "char(20)"}};
    d.header.height = d.detail.height = d.footer.height = 1000;
    d.summary.height = 1000;
    // Every object starts as a 3000 by 400 box at y 100, so it fits inside its 1000-high band;
    // callers then override what differs. The id column is narrowed to 1000 below so that it ends
    // before the name column starts at 1200.
    auto obj = [](ObjectKind k, const char* name, BandKind b, int x) {
        ReportObject o;
        o.kind = k;
        o.name = name;
        o.band = b;
        o.x = x;
        o.y = 100;
        o.width = 3000;
        o.height = 400;
        o.font.height = 12;
        return o;
    };
    ReportObject h = obj(ObjectKind::Text, "name_t", BandKind::Header, 0);
    h.text = "Student Name";
    ReportObject c1 = obj(ObjectKind::Column, "id", BandKind::Detail, 0);
    c1.column = "id";
    c1.width = 1000;
    ReportObject c2 = obj(ObjectKind::Column, "name", BandKind::Detail, 1200);
    c2.column = "name";
    ReportObject f = obj(ObjectKind::Compute, "page_t", BandKind::Footer, 0);
    // page() and pageCount() change from page to page, so this text can only be worked out against
    // a finished layout. The PDF test reads it back as "Page 1 of 3".
    f.expression = "'Page ' + page() + ' of ' + pageCount()";
    ReportObject s = obj(ObjectKind::Compute, "count_t", BandKind::Summary, 0);
    // The PDF and print job tests search for this text letter by letter, so its spelling here and
    // there must change together.
    s.expression = "'Toral fields: ' + rowcount()";
    d.objects = {h, c1, c2, f, s};
    return d;
}

// Loads a report with numbered rows straight into its store, with no database or syntax text
// involved. The order list names store rows in display order, and the empty last argument means
// that no row is filtered out. Zero rows is a valid call and gives a report with a definition but
// no data.
void fill(Report& r, const Definition& d, int rows) {
    ColumnStore st({ColumnKind::Real, ColumnKind::Text});
    std::vector<uint32_t> order;
    // Counting from 1 makes the number in each name equal to the report's one-based row number, so
    // "Pupil9" is row 9, the first row of the second page.
    for (int i = 1; i <= rows; ++i) {
        uint32_t k = st.append_row();
        st.set_int(k, 0, i);
        st.set_text(k, 1, "Pupil" + std::to_string(i));
        order.push_back(k);
    }
    // The store is moved away here, so the row indices have to be collected in the loop before
    // this call.
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
}

// Page numbers start at 1 here, as pdftotext counts them; 0 leaves the range out and returns the
// text of the whole document.
std::string pdf_text(const std::string& path, int page = 0) {
    std::string range =
        page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    // The -layout option keeps text at its place across the line, which the print job test needs
    // to compare columns. The lone dash sends the text to standard output.
    return run("pdftotext -layout" + range + " '" + path + "' - 2>/dev/null");
}

// Table rows of a file as a Python reader sees them, as one JSON text.
std::string python(const std::string& script, const std::string& path) {
    // The script sits between single quotes for the shell, so it must not contain a single quote
    // itself; the scripts below use double quotes throughout. The path reaches them as
    // sys.argv[1].
    return run("python3 -c '" + script + "' '" + path + "'");
}

}  // namespace

// Twenty rows at eight a page give pages of 8, 8 and 4 rows. Pages are indexed from 0 while rows
// count from 1, so row 9 is on page 1.
TEST(ReportPaging, HeaderFooterSummaryAndPageNumbers) {
    app();
    Report r;
    fill(r, listing(), 20);
    PageLayout L = PageLayout::compute(r);
    ASSERT_EQ(L.page_count(), 3);
    EXPECT_EQ(L.page(0).first_row, 1);
    EXPECT_EQ(L.page(0).last_row, 8);
    EXPECT_EQ(L.page(2).first_row, 17);
    EXPECT_EQ(L.page(2).last_row, 20);
    EXPECT_EQ(L.page_of_row(9), 1);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(L.page(p).items.front().band, BandKind::Header) << p;
        EXPECT_EQ(L.page(p).items.back().band, BandKind::Footer) << p;
        // The footer stays at the bottom of the page: 10000 between the margins less its own
        // height of 1000. On the last page the rows and the summary end at 6000, and the footer is
        // still expected at 9000.
        EXPECT_EQ(L.page(p).items.back().y, 9000) << p;
    }
    // Items are kept in painting order down the page, so the summary comes just before the closing
    // footer.
    EXPECT_EQ(L.page(2).items[L.page(2).items.size() - 2].band, BandKind::Summary);

    // 24 rows fill three pages exactly: the summary needs a fourth.
    fill(r, listing(), 24);
    EXPECT_EQ(PageLayout::compute(r).page_count(), 4);
    // No rows: one page with header, summary and footer.
    fill(r, listing(), 0);
    L = PageLayout::compute(r);
    ASSERT_EQ(L.page_count(), 1);
    EXPECT_EQ(L.page(0).items.size(), 3u);
    // Landscape A4 holds fewer rows.
    Definition wide = listing();
    wide.print.paper_size = 9;
    wide.print.orientation = 1;
    fill(r, wide, 20);
    EXPECT_NEAR(PageLayout::compute(r).paper().width(), 11.69, 0.01);
    // A4 on its side is 8.27 inches high. Less 1 inch of margins and 2 inches of header and
    // footer, 5.27 inches remain, which is five whole rows.
    EXPECT_EQ(PageLayout::compute(r).page(0).last_row, 5);
}

// Positions and sizes near the int range (from a definition or Modify) are
// added in doubles: paging and the grid's cells draw without overflow.
TEST(ReportPaging, ExtremeSizesPageAndDrawWithoutOverflow) {
    app();
    Definition d = listing();
    d.style = Style::Grid;
    // The right edge of each object is the sum of two values near INT_MAX, which does not fit in
    // an int.
    for (auto& o : d.objects) {
        o.x = INT_MAX - 10;
        o.width = INT_MAX;
    }
    // A header this high leaves no room for a row on any page, yet the layout must still end and
    // give at least one page to draw.
    d.header.height = INT_MAX;
    Report r;
    fill(r, d, 3);
    PageLayout L = PageLayout::compute(r);
    EXPECT_GE(L.page_count(), 1);
    EXPECT_FALSE(PageLayout::first_page_fits(r, 0));
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    // No pixel is checked afterwards. The two calls only have to get through the page and the
    // single band with these sizes.
    render_page(p, r, L, 0);
    render_band(p, r, BandKind::Detail, 1, QPointF(0, 0));
}

TEST(ReportRender, PdfShowsHeadersRowsAndPageLines) {
    app();
    Report r;
    fill(r, listing(), 20);
    std::string path = temp_path("listing.pdf");
    std::string detail;
    ASSERT_EQ(save_as(r, path, SaveAsType::PDF, true, &detail), SaveResult::Success) << detail;
    // pdfinfo pads its labels with several blanks; tr squeezes them to one so that the line can be
    // compared exactly.
    EXPECT_EQ(run("pdfinfo '" + path + "' | grep Pages | tr -s ' '"), "Pages: 3\n");
    std::string p1 = pdf_text(path, 1), p2 = pdf_text(path, 2), p3 = pdf_text(path, 3);
    EXPECT_NE(p1.find("Student Name"), std::string::npos) << p1;
    // "Pupil1" is also the start of "Pupil10" to "Pupil19", but those rows belong to later pages,
    // so on this page only row 1 can match.
    EXPECT_NE(p1.find("Pupil1"), std::string::npos);
    EXPECT_NE(p1.find("Pupil8"), std::string::npos);
    EXPECT_EQ(p1.find("Pupil9"), std::string::npos);
    EXPECT_NE(p1.find("Page 1 of 3"), std::string::npos);
    EXPECT_NE(p2.find("Student Name"), std::string::npos);
    EXPECT_NE(p2.find("Page 2 of 3"), std::string::npos);
    EXPECT_NE(p2.find("Pupil16"), std::string::npos);
    EXPECT_NE(p3.find("Toral fields: 20"), std::string::npos) << p3;
    EXPECT_EQ(p1.find("Toral fields"), std::string::npos);
}

TEST(ReportRender, ZoomIsThePaintersScale) {
    app();
    Report r;
    fill(r, listing(), 3);
    PageLayout L = PageLayout::compute(r);
    // Paints the first page at the given zoom and returns the lowest pixel row with dark ink,
    // which is the footer's text. At half zoom that row must lie about half as far down. A
    // renderer that replaced the painter's transform instead of adding to it would give the same
    // row both times.
    auto ink_rows = [&](double zoom) {
        QImage img(850, 1100, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780);  // 96 per inch
        img.setDotsPerMeterY(3780);
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(zoom, zoom);
        render_page(p, r, L, 0);
        p.end();
        int last = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) last = y;
        return last;
    };
    int full = ink_rows(1.0), half = ink_rows(0.5);
    EXPECT_GT(full, 300);
    // The tolerance of 8 pixels leaves room for glyphs and positions being rounded differently at
    // the two sizes.
    EXPECT_NEAR(half, full / 2.0, 8);
}

TEST(ReportPrintJob, TextLinesAroundTheReport) {
    app();
    // One job serves both cases, which also shows that a closed job can be opened again. Before
    // the first PrintOpen, printing text is refused with -1.
    PrintJob job;
    EXPECT_EQ(job.PrintText("early", 0), -1);
    // This report has no definition, so PrintDataWindow must refuse it even while the job is open,
    // and the calls after it must still work.
    Report empty;
    struct Case {
        int rows, pages, last_page_row;
    } cases[] = {{3, 1, 3}, {20, 3, 20}};
    // The text lines take space on the first page, but the page count stays that of the bare
    // report. With 20 rows the last page holds four rows and the summary, five of its eight
    // places, so there is room for what moves down.
    for (const auto& c : cases) {
        Report r;
        fill(r, listing(), c.rows);
        std::string path = temp_path("job.pdf");
        QPdfWriter writer(QString::fromStdString(path));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // With no margins of its own the writer offers the whole sheet, and the report's margins
        // are not added to a second set.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        ASSERT_EQ(job.PrintOpen(&writer, "Frequency"), 1);
        // A second open while the job is running fails and leaves the running job untouched, as
        // the successful calls below show.
        EXPECT_EQ(job.PrintOpen(&writer), -1);
        EXPECT_EQ(job.PrintDataWindow(empty), -1);
        EXPECT_EQ(job.PrintText("Left", 0), 1);
        EXPECT_EQ(job.PrintText("Single Range Frequency...", 2000), 1);
        EXPECT_EQ(job.PrintDataWindow(r), 1);
        EXPECT_EQ(job.PrintText("Blank Box for Information not available.", 2000), 1);
        // Closing the job completes the PDF, so it has to happen before pdfinfo and pdftotext read
        // the file. A second close finds no open job and returns -1.
        EXPECT_EQ(job.PrintClose(), 1);
        EXPECT_EQ(job.PrintClose(), -1);
        EXPECT_EQ(run("pdfinfo '" + path + "' | grep Pages | tr -s ' '"),
                  "Pages: " + std::to_string(c.pages) + "\n");
        // First page: the lines, then the report's header and first row.
        std::string p1 = pdf_text(path, 1);
        size_t heading = p1.find("Single Range Frequency..."), header = p1.find("Student Name"),
               first = p1.find("Pupil1");
        ASSERT_NE(heading, std::string::npos) << p1;
        ASSERT_NE(header, std::string::npos) << p1;
        EXPECT_LT(heading, header);
        EXPECT_LT(header, first);
        // Last page: the last row, the summary, then the closing line.
        std::string last = pdf_text(path, c.pages);
        size_t row = last.find("Pupil" + std::to_string(c.last_page_row)),
               summary = last.find("Toral fields"),
               closing = last.find("Blank Box for Information not available.");
        ASSERT_NE(closing, std::string::npos) << last;
        // A text that is not found gives npos, the largest size_t, so a missing row fails this
        // comparison and a missing summary fails the next one.
        EXPECT_LT(row, summary);
        EXPECT_LT(summary, closing);
        // The heading starts two inches to the right of the line printed at the edge.
        size_t col = heading - p1.rfind('\n', heading) - 1;
        // The same count for the line at the edge: npos plus one wraps to 0, the start of the
        // text.
        size_t left = p1.find("Left") - (p1.rfind('\n', p1.find("Left")) + 1);
        EXPECT_GE(col, left + 5) << p1;
    }
}

namespace {

// Rows with every awkward value a writer meets.
class ReportExports : public ::testing::Test {
  protected:
    // Builds one report that the format tests share: five visible rows, one filtered row and a
    // single header text. gtest makes a new fixture for each test, so a test may change the report
    // without affecting the next.
    ReportExports() {
        app();
        d.columns = {{"code", "char(20)"},
                     {"enrol", "decimal(0)"},
                     {"rate", "decimal(2)"},
                     {"taken", "date"}};
        // The header shows "Code", while the exports are expected to name the column "code". That
        // tells column names apart from header texts in the first exported row.
        ReportObject h;
        h.name = "code_t";
        h.text = "Code";
        h.width = 500;
        h.height = 60;
        d.objects = {h};
        d.header.height = 80;
        d.detail.height = 70;
        ColumnStore st({ColumnKind::Text, ColumnKind::Real, ColumnKind::Real, ColumnKind::Date});
        // A default Value is a null and must come out as an empty cell, unlike the 0 in the fourth
        // row. The first date has no time of day and is exported as the date alone; the third
        // row's date keeps its 10:30:00.
        struct Row {
            Value code, enrol, rate, taken;
        } rows[] = {{"plain", 10, 1.5, rt::DateTime{2001, 5, 17}},
                    {"comma, and \"quotes\"", Value(), -0.25, Value()},
                    {"two\nlines\ttab", 1234567, Value(), rt::DateTime{2002, 1, 2, 10, 30, 0}},
                    {Value(), 0, 3, Value()},
                    {"<b>&amp;</b> ünïcode", -7, 1e-7, Value()}};
        for (const auto& row : rows) {
            uint32_t i = st.append_row();
            st.set(i, 0, row.code);
            st.set(i, 1, row.enrol);
            st.set(i, 2, row.rate);
            st.set(i, 3, row.taken);
        }
        // The sixth store row goes into the filtered list only. Exports of rows must leave it out,
        // while the report file must carry it along.
        uint32_t hidden = st.append_row();
        st.set_text(hidden, 0, "filtered away");
        rt::report::detail::ReportAccess::load(r, d, std::move(st), {0, 1, 2, 3, 4}, {hidden});
    }
    Definition d;
    Report r;
};

const char* kExpectedRows =
    "[[\"code\", \"enrol\", \"rate\", \"taken\"], [\"plain\", \"10\", \"1.5\", \"2001-05-17\"], "
    "[\"comma, and \\\"quotes\\\"\", \"\", \"-0.25\", \"\"], "
    "[\"two\\nlines\\ttab\", \"1234567\", \"\", \"2002-01-02 10:30:00\"], [\"\", \"0\", \"3\", "
    "\"\"], "
    "[\"<b>&amp;</b> \\u00fcn\\u00efcode\", \"-7\", \"0.0000001\", \"\"]]\n";

}  // namespace

TEST_F(ReportExports, CsvReadByAStandardReader) {
    std::string path = temp_path("rows.csv");
    ASSERT_EQ(save_as(r, path, SaveAsType::CSV, true), SaveResult::Success);
    // Opening with newline="" hands line breaks to the csv module unchanged, so the break inside
    // the quoted third cell is read back as written.
    EXPECT_EQ(python("import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                     "newline=\"\", encoding=\"utf-8\")))))",
                     path),
              kExpectedRows);
    EXPECT_EQ(read_file(path), csv_text(r, true));
    ASSERT_EQ(save_as(r, path, SaveAsType::CSV, false), SaveResult::Success);
    // Without a header line the file begins with the first data row; the 18 characters end just
    // after the year.
    EXPECT_EQ(read_file(path).substr(0, 18), "plain,10,1.5,2001-");
}

TEST_F(ReportExports, TabSeparatedText) {
    std::string path = temp_path("rows.txt");
    ASSERT_EQ(save_as(r, path, SaveAsType::Text, true), SaveResult::Success);
    std::string text = read_file(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), "code\tenrol\trate\ttaken");
    // A tab or line break inside a cell would read as a new cell or row, so each becomes a blank.
    // The two tabs in a row are the null rate.
    EXPECT_NE(text.find("two lines tab\t1234567\t\t2002-01-02 10:30:00\n"), std::string::npos)
        << text;
    // One header line and five visible rows. A line break left inside a cell, or the filtered row,
    // would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

TEST_F(ReportExports, HtmlTable) {
    std::string path = temp_path("rows.html");
    ASSERT_EQ(save_as(r, path, SaveAsType::HTML, true), SaveResult::Success);
    // The parser decodes character references, so markup characters in a cell come back as the
    // original text only if the writer escaped them. While cell is None, text between the tags is
    // ignored, which keeps the layout of the HTML out of the comparison.
    std::string script =
        "import html.parser,json,sys\n"
        "class P(html.parser.HTMLParser):\n"
        "  rows=[]; cell=None\n"
        "  def handle_starttag(s,t,a):\n"
        "    if t==\"tr\": s.rows.append([])\n"
        "    if t in (\"td\",\"th\"): s.cell=\"\"\n"
        "  def handle_endtag(s,t):\n"
        "    if t in (\"td\",\"th\"): s.rows[-1].append(s.cell); s.cell=None\n"
        "  def handle_data(s,d):\n"
        "    if s.cell is not None: s.cell+=d\n"
        "p=P(); p.feed(open(sys.argv[1],encoding=\"utf-8\").read()); print(json.dumps(p.rows))";
    EXPECT_EQ(python(script, path), kExpectedRows);
}

TEST_F(ReportExports, XlsxIsAZipWithTheSheet) {
    std::string path = temp_path("rows.xlsx");
    ASSERT_EQ(save_as(r, path, SaveAsType::Excel, true), SaveResult::Success);
    // testzip returns None only when each entry's checksum holds. A cell's column comes from the
    // letter of its reference, so "B2" gives 66 - 65 = 1; this works for single letters only.
    // Numeric cells get the prefix "n:" to tell them from inline strings, and a cell left out of
    // the sheet reads as empty.
    std::string script =
        "import zipfile,json,sys,xml.etree.ElementTree as E\n"
        "z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n"
        "names=sorted(z.namelist())\n"
        "ns={\"m\":\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"}\n"
        "wb=E.fromstring(z.read(\"xl/workbook.xml\")); assert wb.find(\"m:sheets/m:sheet\",ns) is "
        "not None\n"
        "rows=[]\n"
        "for row in E.fromstring(z.read(\"xl/worksheets/sheet1.xml\")).iter(\"{%s}row\" % "
        "ns[\"m\"]):\n"
        "  cells={}\n"
        "  for c in row:\n"
        "    col=ord(c.get(\"r\")[0])-65\n"
        "    v=c.find(\"m:v\",ns); t=c.find(\"m:is/m:t\",ns)\n"
        "    cells[col]=(\"n:\"+v.text) if v is not None else t.text\n"
        "  rows.append([cells.get(i,\"\") for i in range(4)])\n"
        "print(json.dumps([names,rows]))";
    // The sorted list of zip entries is compared too, so adding a part to the workbook means
    // changing it here. Dates are expected as plain text, without the "n:" of a number, and 1e-7
    // in exponent form, unlike in CSV and HTML.
    EXPECT_EQ(python(script, path),
              "[[\"[Content_Types].xml\", \"_rels/.rels\", \"docProps/app.xml\", "
              "\"docProps/core.xml\", \"xl/_rels/workbook.xml.rels\", \"xl/styles.xml\", "
              "\"xl/theme/theme1.xml\", "
              "\"xl/workbook.xml\", \"xl/worksheets/sheet1.xml\"], [[\"code\", \"enrol\", "
              "\"rate\", \"taken\"], "
              "[\"plain\", \"n:10\", \"n:1.5\", \"2001-05-17\"], [\"comma, and \\\"quotes\\\"\", "
              "\"\", \"n:-0.25\", \"\"], "
              "[\"two\\nlines\\ttab\", \"n:1234567\", \"\", \"2002-01-02 10:30:00\"], [\"\", "
              "\"n:0\", \"n:3\", \"\"], "
              "[\"<b>&amp;</b> \\u00fcn\\u00efcode\", \"n:-7\", \"n:1E-07\", \"\"]]]\n");
}

TEST_F(ReportExports, ReportFileLoadsBackExactly) {
    // No Sort call follows, and row 5 below is still the fifth row loaded.
    r.SetSort("enrol D");
    std::string path = temp_path("rows.psr");
    ASSERT_EQ(save_as(r, path, SaveAsType::ReportFile, true), SaveResult::Success);
    Report back;
    std::string err;
    ASSERT_TRUE(load_report_file(path, back, err)) << err;
    EXPECT_EQ(back.definition(), r.definition());
    ASSERT_EQ(back.RowCount(), r.RowCount());
    EXPECT_EQ(back.FilteredCount(), 1);
    for (long row = 1; row <= r.RowCount(); ++row)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(back.GetItem(row, c), r.GetItem(row, c)) << row << "," << c;
    // The comparison is exact: the file has to keep the full double, although the column is
    // declared with two decimals.
    EXPECT_EQ(back.GetItemNumber(5, "rate"), 1e-7);

    // Every truncation, a foreign file and a missing one fail with a message
    // and leave the target as it was.
    std::string full = read_file(path);
    std::string cut = temp_path("cut.psr");
    // Cuts run from the empty file upwards in steps of three bytes and stop short of the full
    // length, so each file tried is incomplete.
    for (size_t n = 0; n < full.size(); n += 3) {
        {
            // The inner block closes the stream, so the bytes are on disk before the file is
            // loaded.
            std::ofstream out(cut, std::ios::binary);
            out << full.substr(0, n);
        }
        ASSERT_FALSE(load_report_file(cut, back, err)) << n;
        // Searching backwards from position 0 can only match at the start, so this tests for the
        // prefix.
        ASSERT_EQ(err.rfind("The report file cannot be read: ", 0), 0u) << err;
        // The five rows come from the successful load above; a failed load must not have cleared
        // or replaced them.
        ASSERT_EQ(back.RowCount(), 5);
    }
    {
        std::ofstream out(cut, std::ios::binary);
        // These are the opening bytes of a zip file. A foreign format gets its own exact message,
        // and a file that is missing one that says "opened" instead of "read".
        out << "PK\x03\x04 some zip";
    }
    EXPECT_FALSE(load_report_file(cut, back, err));
    EXPECT_EQ(err, "The report file cannot be read: it is not a report file.");
    EXPECT_FALSE(load_report_file(temp_path("missing.psr"), back, err));
    EXPECT_EQ(err.rfind("The report file cannot be opened: ", 0), 0u);
}

TEST_F(ReportExports, AFileThatCannotBeWrittenIsAFileError) {
    for (SaveAsType t : {SaveAsType::CSV, SaveAsType::Text, SaveAsType::HTML, SaveAsType::Excel,
                         SaveAsType::PDF, SaveAsType::ReportFile}) {
        std::string detail;
        // The folder does not exist, so no format can create its file there.
        EXPECT_EQ(save_as(r, "/nonexistent-dir/x.out", t, true, &detail), SaveResult::FileError);
        EXPECT_FALSE(detail.empty());
    }
    Report empty;
    // The path is writable here, so the result comes from the report having no definition. The
    // extension check below ignores case, and a name with no extension yields no type.
    EXPECT_EQ(save_as(empty, temp_path("e.csv"), SaveAsType::CSV, true), SaveResult::NoReport);
    SaveAsType t;
    EXPECT_TRUE(save_type_from_extension("a/B.PSR", t));
    EXPECT_EQ(t, SaveAsType::ReportFile);
    EXPECT_FALSE(save_type_from_extension("noext", t));
}

// A grid of two neighbouring columns, painted at screen and at print
// resolution: the neighbours share one grid line, and the text keeps clear
// of the cell's edge however fine the device.
TEST(ReportRender, GridCellsShareLinesAndTextKeepsClearOfTheEdges) {
    app();
    Definition d;
    d.style = Style::Grid;
    d.units = Units::Pixels;
    d.columns = {{"a", "char(10)"}, {"b", "char(10)"}};
    d.header.height = 0;
    d.detail.height = 20;
    for (int i = 0; i < 2; ++i) {
        ReportObject o;
        o.kind = ObjectKind::Column;
        o.name = o.column = d.columns[i].name;
        o.band = BandKind::Detail;
        o.x = 10 + i * 104;  // a gap of 4 between the cells
        o.width = 100;
        o.y = 2;
        o.height = 16;
        o.font.face = "Arial";
        o.font.height = 10;
        d.objects.push_back(o);
    }
    Report r;
    std::string err;
    // Going through the syntax text makes an ordinary report that accepts InsertRow and SetItem;
    // row 0 asks for a new row at the end, here row 1.
    ASSERT_EQ(r.Create(write_definition(d), err), 1) << err;
    ASSERT_EQ(r.InsertRow(0), 1);
    r.SetItem(1, 1, rt::Value("WWWW"));
    r.SetItem(1, 2, rt::Value("WWWW"));
    PageLayout L = PageLayout::compute(r);
    // At 96 dots per inch px is 1 and the image is 230 by 30; at 600 it is 6.25 and the image is
    // 1437 by 187. The same page must hold up at both.
    for (int dpi : {96, 600}) {
        const double px = dpi / 96.0;
        QImage img(int(230 * px), int(30 * px), QImage::Format_RGB32);
        img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        img.fill(Qt::white);
        QPainter p(&img);
        render_page(p, r, L, 0);
        p.end();
        // Above the text (the cell spans the band, the object starts lower)
        // only the grid lines cross; through the middle the text begins.
        const int above = int(1.2 * px), middle = int(10 * px);
        int lines = 0, first_text = -1, first_line = -1;
        bool in_line = false;
        for (int x = 0; x < img.width(); ++x) {
            bool line = qGray(img.pixel(x, above)) < 230;
            // Only the step from background to line counts, so a line several pixels thick at 600
            // dots per inch is still one line.
            if (line && !in_line) {
                ++lines;
                if (first_line < 0) first_line = x;
            }
            in_line = line;
            // The stricter limit keeps lighter grid lines from being taken for text; a grid line
            // darker than 100 here would make the test fail.
            if (qGray(img.pixel(x, middle)) < 100 && first_text < 0) first_text = x;
        }
        EXPECT_EQ(lines, 3) << dpi;  // left edge, the shared line, right edge
        ASSERT_GE(first_text, 0) << dpi;
        // The distance is 2 pixels on screen and 12 at 600 dots per inch, so a padding of a fixed
        // number of device pixels would fail the finer case.
        EXPECT_GE(first_text - first_line, int(2 * px)) << dpi;
    }
}

// Reals in delimited text that are no whole numbers are exactly
// number_to_text's texts, including the
// decimals of a few places the writer formats itself, their neighbours one
// step away, values near powers of ten and values outside its range.
TEST(ReportSaveAs, RealCellsAreTheNumberTexts) {
    std::vector<double> values = {
        0.5,       -0.5,      0.05,  1e-6,        -1e-6,         0.1,       0.3,  1.1,
        99.99,     9.95,      1e9,   999999999.5, 123456.789012, 0.1 + 0.2, 1e-7, 9999999.5,
        1000000.5, 0.9999995, 2.675, 1e300,       -1e-300,       5e-324};
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        int k = 1 + int(rng() % 6);
        double scale = std::pow(10.0, k);
        // The cast comes before the subtraction because the unsigned remainder would wrap below
        // zero. The result is a number of at most 1e12 in size divided by 10 to 1000000, that is,
        // with one to six places.
        double v = double(int64_t(rng() % 2000000000000ull) - 1000000000000ll) / scale;
        values.push_back(v);
        values.push_back(std::nextafter(v, 1e300));
        values.push_back(std::nextafter(v, -1e300));
        // Random bit patterns reach exponents that the decimals above do not; infinities and NaN
        // are dropped.
        uint64_t bits = rng();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
    }
    ColumnStore st({ColumnKind::Real});
    std::vector<uint32_t> order;
    std::string want;
    for (double v : values) {
        uint32_t k = st.append_row();
        st.set_real(k, 0, v);
        order.push_back(k);
        // Whole numbers below 9e15 go out with all their digits.
        const double x = st.get_real(k, 0);
        // The range is tested first, as casting a double too large for int64_t is undefined. Below
        // 9e15 a double holds whole numbers exactly: 1e9 is expected as 1000000000, while 1e300
        // takes number_to_text's form.
        const bool whole = x > -9e15 && x < 9e15 && x == double(int64_t(x));
        want += (whole ? std::to_string(int64_t(x)) : rt::number_to_text(x)) + "\r\n";
    }
    Definition d;
    d.columns = {{"r", "decimal(6)"}};
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
    const std::string got = csv_text(r, false);
    // Sizes first, then line by line, so that a mismatch prints one value and not the whole text.
    // Each piece ends before the line feed and so includes the carriage return.
    ASSERT_EQ(got.size(), want.size());
    size_t at = 0;
    for (double v : values) {
        size_t end = want.find('\n', at);
        ASSERT_EQ(got.substr(at, end - at), want.substr(at, end - at)) << v;
        at = end + 1;
    }
}

// Reals the store keeps as decimals of up to six places go out as exactly
// number_to_text's texts too: a column for each number of places, with
// values at the 32-bit limit, near powers of ten, negative, and with fewer
// places than the column's.
TEST(ReportSaveAs, DecimalCellsAreTheNumberTexts) {
    std::mt19937_64 rng(3);
    Definition d;
    std::vector<ColumnKind> kinds;
    for (int k = 1; k <= 6; ++k) {
        d.columns.push_back({"d" + std::to_string(k), "decimal(6)"});
        kinds.push_back(ColumnKind::Real);
    }
    ColumnStore st(kinds);
    std::vector<uint32_t> order;
    std::vector<std::vector<double>> cols(6);
    for (int k = 1; k <= 6; ++k) {
        const double scale = std::pow(10.0, k);
        // The largest scaled number that fits in 32 bits. In the column of two places it stands
        // for 21474836.47.
        const int64_t most = 2147483647;
        auto& v = cols[k - 1];
        for (int64_t m : {most, -most, int64_t(1), int64_t(-1), int64_t(10), int64_t(1000000),
                          int64_t(9999999), int64_t(10000001), int64_t(99999995)})
            v.push_back(double(m) / scale);
        // A value is kept only if it fits the column: 0.01 is left out at one place because it
        // rounds to 0, and 1000000.1 is left out at four places because 10000001000 exceeds the
        // limit.
        for (double x : {0.1, 0.01, 0.999999, 1000000.1, 9999999.9, 100000.5, 0.5, 7.0})
            if (std::fabs(x * scale) <= double(most) && std::nearbyint(x * scale) / scale == x)
                v.push_back(x);
        for (int i = 0; i < 3000; ++i) {
            const int places = int(rng() % (k + 1));
            // Dividing by the missing powers of ten keeps the value in range at the column's full
            // k places. With k = 3 and one place, m reaches 21474836, the value 2147483.6, and in
            // thousandths 2147483600, still under the limit.
            const int64_t m =
                (int64_t(rng() % (2 * most)) - most) / int64_t(std::pow(10, k - places));
            v.push_back(double(m) / std::pow(10.0, places));
        }
    }
    size_t rows = 0;
    for (const auto& v : cols) rows = std::max(rows, v.size());
    for (size_t i = 0; i < rows; ++i) {
        uint32_t k = st.append_row();
        order.push_back(k);
        // The columns hold different numbers of values; past the end of a short one the cell stays
        // null and is written as an empty field.
        for (size_t c = 0; c < cols.size(); ++c)
            if (i < cols[c].size()) st.set_real(k, c, cols[c][i]);
    }
    std::string want;
    for (size_t i = 0; i < rows; ++i) {
        for (size_t c = 0; c < cols.size(); ++c) {
            // The comma goes in before the skip, so an empty field still has its separator.
            if (c) want += ',';
            if (i >= cols[c].size()) continue;
            const double x = st.get_real(uint32_t(i), c);
            // The store keeps these as scaled numbers, yet has to give back the very double it was
            // given.
            ASSERT_EQ(x, cols[c][i]);
            const bool whole = x == double(int64_t(x));
            want += whole ? std::to_string(int64_t(x)) : rt::number_to_text(x);
        }
        want += "\r\n";
    }
    // Every column must have stayed decimal, or this tests the other path.
    ColumnStore::RowReader reader(st);
    for (size_t c = 0; c < cols.size(); ++c) ASSERT_GE(reader.read(0)[c].places, 0) << c;
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
    const std::string got = csv_text(r, false);
    size_t at = 0;
    for (size_t i = 0; i < rows; ++i) {
        size_t end = want.find('\n', at);
        ASSERT_EQ(got.substr(at, end - at), want.substr(at, end - at)) << i;
        at = end + 1;
    }
    EXPECT_EQ(got.size(), want.size());
}

// The writers look for the bytes that need quoting, cleaning or a formula
// guard several at a time. Every byte value at every place of fields of 1
// to 20 bytes and of long ones, among a few other bytes, gives the text the
// rules say, byte by byte: NUL dropped, a byte of 0x80 or more alone is no
// UTF-8 and becomes U+FFFD, the separator, quotes and line ends quoted in CSV
// and made blanks in tab-separated text, a formula start guarded in CSV.
TEST(ReportSaveAs, EveryByteAtEveryPlaceOfAField) {
    struct Field {
        size_t length, at;
        unsigned char byte;
        char filler;
    };
    std::vector<Field> fields;
    // 0x01 and 0x7f lie right beside the special values 0 and 0x80. A test of several bytes at
    // once that is off by one, or carries into a neighbouring byte, shows up with these fillers.
    for (char filler : {'a', '\x01', '\x7f'}) {
        std::vector<std::pair<size_t, size_t>> places;
        for (size_t n = 1; n <= 20; ++n)
            for (size_t at = 0; at < n; ++at) places.emplace_back(n, at);
        // The long fields have the byte at the first place, on both sides of multiples of eight,
        // in the middle and at the very end.
        for (size_t at : {0, 7, 8, 500, 991, 992, 999}) places.emplace_back(1000, at);
        for (auto [n, at] : places)
            for (int b = 0; b < 256; ++b)
                fields.push_back({n, at, static_cast<unsigned char>(b), filler});
    }
    auto raw = [](const Field& f) {
        std::string v(f.length, f.filler);
        v[f.at] = static_cast<char>(f.byte);
        return v;
    };
    // Works out the plain way what the writer should give for a field, including the second column
    // and the line end. The "z" after it shows that the field ended where it should.
    auto expected = [&](const Field& f, char sep) {
        const unsigned char b = f.byte;
        std::string v = std::string(f.at, f.filler) +
                        (b == 0      ? std::string()
                         : b >= 0x80 ? std::string("\xEF\xBF\xBD")
                                     : std::string(1, static_cast<char>(b))) +
                        std::string(f.length - f.at - 1, f.filler);
        if (sep == '\t') {
            for (char& c : v)
                if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            return v + "\tz\n";
        }
        // The test for 0 is needed because strchr also finds the terminating NUL. The guard goes
        // on before the quoting, so a field that starts with a carriage return gets its apostrophe
        // inside the quotes. Text that IsNumber accepts is left alone.
        if (f.at == 0 && b != 0 && std::strchr("=+-@\t\r", b) && !rt::IsNumber(raw(f))) v = "'" + v;
        if (v.find_first_of(",\"\r\n") != std::string::npos) {
            std::string q = "\"";
            // Quotes inside the field are doubled: a"a becomes "a""a".
            for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
            v = q + "\"";
        }
        return v + ",z\r\n";
    };
    Definition d;
    d.columns = {{"t", "char(1000)"}, {"z", "char(1)"}};
    ColumnStore st({ColumnKind::Text, ColumnKind::Text});
    std::vector<uint32_t> order;
    for (const Field& f : fields) {
        uint32_t k = st.append_row();
        st.set_text(k, 0, raw(f));
        st.set_text(k, 1, "z");
        order.push_back(k);
    }
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
    for (char sep : {',', '\t'}) {
        const std::string got = csv_text(r, false, sep);
        size_t at = 0;
        for (const Field& f : fields) {
            const std::string want = expected(f, sep);
            // The position advances by the length of each expected row, as fields may contain line
            // breaks and the text cannot be split at them.
            ASSERT_EQ(got.compare(at, want.size(), want), 0)
                << "separator " << int(sep) << ", " << f.length << " bytes of " << int(f.filler)
                << ", byte " << int(f.byte) << " at " << f.at << ": "
                << got.substr(at, want.size() + 8);
            at += want.size();
        }
        // Nothing may follow the last row.
        EXPECT_EQ(at, got.size());
    }
}

// Whole numbers are written digit by digit: every length, both signs, the
// ends of 64 bits.
TEST(ReportSaveAs, IntegerCellsAreTheirDigits) {
    std::vector<int64_t> values = {0, INT64_MIN, INT64_MAX, INT64_MIN + 1};
    // The limit stops p at 10^17, so 10 * p - 1 is at most eighteen nines and no product
    // overflows. The nineteen-digit numbers are the extremes listed above; INT64_MIN is given
    // directly because it has no positive counterpart to negate.
    for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
        for (int64_t v : {p - 1, p, p + 1, 10 * p - 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    Definition d;
    d.columns = {{"n", "decimal(0)"}};
    ColumnStore st({ColumnKind::Integer});
    std::vector<uint32_t> order;
    std::string want;
    for (int64_t v : values) {
        uint32_t k = st.append_row();
        st.set_int(k, 0, v);
        order.push_back(k);
        want += std::to_string(v) + "\r\n";
    }
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
    EXPECT_EQ(csv_text(r, false), want);
}

// Dates are written field by field as their ISO texts (no time of day when
// it is midnight), from the first year to the last and beyond.
TEST(ReportSaveAs, DateCellsAreTheirIsoTexts) {
    std::vector<rt::DateTime> dates = {
        {0, 1, 1},     {9999, 12, 31, 23, 59, 59}, {10000, 1, 1},          {1, 6, 15, 12, 0, 0},
        {2001, 5, 17}, {2002, 1, 2, 10, 30, 0},    {1999, 12, 31, 0, 0, 1}};
    std::mt19937 rng(9);
    // Days stop at 28 so that each date exists in any month. The values inside braces are
    // evaluated from left to right, so the fixed seed yields the same dates everywhere.
    for (int i = 0; i < 2000; ++i)
        dates.push_back({int(rng() % 10002), 1 + int(rng() % 12), 1 + int(rng() % 28),
                         int(rng() % 24), int(rng() % 60), int(rng() % 60)});
    Definition d;
    d.columns = {{"d", "datetime"}};
    ColumnStore st({ColumnKind::Date});
    std::vector<uint32_t> order;
    std::string want;
    for (const auto& date : dates) {
        uint32_t k = st.append_row();
        // A date column stores its value as one packed integer, so the packed form can be set
        // directly.
        st.set_int(k, 0, rt::report::pack_date(date));
        order.push_back(k);
        std::string iso = date.to_iso();
        // Midnight drops the time: 2001-05-17 keeps only its first ten characters, while
        // 1999-12-31 00:00:01 stays whole.
        if (date.hour == 0 && date.minute == 0 && date.second == 0) iso.resize(10);
        want += iso + "\r\n";
    }
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
    const std::string got = csv_text(r, false);
    size_t at = 0;
    for (const auto& date : dates) {
        // Comparing one line at a time names the year that failed instead of printing the whole
        // text.
        size_t end = want.find('\n', at);
        ASSERT_EQ(got.substr(at, end - at), want.substr(at, end - at)) << date.year;
        at = end + 1;
    }
}
