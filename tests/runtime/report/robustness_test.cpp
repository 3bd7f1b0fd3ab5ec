// What the engine does with input it must refuse or survive: statements the
// database will not run, damaged report files, odd property and criteria
// texts. Nothing may crash, and a refusal must leave the report as it was.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "fixture.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/writers.h"

using namespace rt::report;
using rt::report::testing::Db;
using rt::report::testing::read_file;
using rt::report::testing::temp_path;

namespace {

// The CREATE statement must stay first, because one test runs element 0 alone to rebuild the
// table. The rows bring a name with a quote, which SQL writes doubled, and a null in each of the
// three columns.
std::vector<std::string> school_sql() {
    return {"CREATE TABLE t (code VARCHAR2(15), enrol NUMBER(8), rate NUMBER(6,2))",
            "INSERT INTO t VALUES ('A', 10, 1.5)", "INSERT INTO t VALUES ('O''Hara', NULL, 2)",
            "INSERT INTO t VALUES (NULL, 30, NULL)"};
}

}  // namespace

// A statement may be refused at either of two points: SyntaxFromSQL returns empty syntax with an
// error text, or it returns syntax and the later Retrieve fails. Both are accepted, as long as an
// error text is given and the table keeps its rows.
TEST(ReportRefusedStatements, SyntaxFromSqlAnswersTheDatabaseTextAndRunsNothing) {
    Db db(school_sql());
    const char* refused[] = {
        "SELECT * FROM nothere",
        "SELECT code, FROM t",
        "SELECT nocolumn FROM t",
        "",
        "   ",
        "garbage",
        "DELETE FROM t",
        "DROP TABLE t",
        "UPDATE t SET enrol = 0",
        "SELECT * FROM t; DELETE FROM t",
        "SELECT 'unbalanced FROM t",
    };
    for (const char* select : refused) {
        std::string err;
        std::string syntax = SyntaxFromSQL(db.tr, select, " Style( Type = Grid ) ", err);
        Report r;
        std::string create_err;
        // Empty syntax is passed on to Create as well, which has to answer -1 for it instead of
        // building an empty report.
        if (syntax.empty()) {
            EXPECT_NE(err, "") << select;
            EXPECT_EQ(r.Create(syntax, create_err), -1) << select;
            continue;
        }
        // Whatever the describing step lets through, retrieving must refuse.
        ASSERT_EQ(r.Create(syntax, create_err), 1) << select;
        r.SetTransObject(&db.tr);
        EXPECT_EQ(r.Retrieve(), -1) << select;
        EXPECT_NE(r.last_error(), "") << select;
    }
    // A separate report over the same connection: had DELETE or DROP run, this load would not find
    // three rows.
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    EXPECT_EQ(r.RowCount(), 3);  // the refused statements ran nothing
}

// A failed Retrieve empties the rows but keeps the definition. That is what lets the same report
// retrieve again once the table is back, without being created anew.
TEST(ReportRefusedStatements, RetrieveOfAVanishedTableFailsAndRecovers) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    ASSERT_EQ(r.RowCount(), 3);
    ASSERT_EQ(db.tr.ExecuteImmediate("DROP TABLE t"), 0);
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_NE(r.last_error(), "");
    EXPECT_EQ(r.RowCount(), 0);
    EXPECT_TRUE(r.has_definition());
    // Only the CREATE statement is run again, so the table has the same columns and just the one
    // row inserted next. Retrieve therefore returns 1, its row count, and clears the error left by
    // the failure.
    ASSERT_EQ(db.tr.ExecuteImmediate(school_sql()[0]), 0);
    ASSERT_EQ(db.tr.ExecuteImmediate("INSERT INTO t VALUES ('B', 1, 1)"), 0);
    EXPECT_EQ(r.Retrieve(), 1);
    EXPECT_EQ(r.last_error(), "");
    // A replaced SELECT that the database refuses fails the same way.
    ASSERT_EQ(r.SetSQLSelect("SELECT code, enrol, rate FROM gone"), 1);
    EXPECT_EQ(r.Retrieve(), -1);
    EXPECT_NE(r.last_error(), "");
    // And a report without a definition or a transaction says so.
    Report bare;
    EXPECT_EQ(bare.Retrieve(), -1);
    EXPECT_NE(bare.last_error(), "");
}

// Each odd text goes through both calls. Modify must answer with a message and leave the syntax as
// it was, while Describe must answer with something, even for an empty text.
TEST(ReportOddTexts, DescribeAndModifyNeverCrashAndRefuseCleanly) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    const std::string before = r.syntax();
    // Used as a bare name, an object, a property and a value, so that length is tried in each
    // position of an assignment.
    const std::string long_name(100000, 'x');
    // The entry with a NUL byte gives its length, 14, because a string built from the bare literal
    // would stop at the NUL and become the valid assignment code.Width=5. The oversized numbers
    // must be refused rather than cut down to some value that fits.
    const std::string odd[] = {
        "",
        " ",
        "\t\n ",
        "'",
        "\"",
        "code_t.Text='never closed",
        "code_t.Text=\"never closed",
        "code_t.Text='a''",
        "code.Width=1~",
        long_name,
        long_name + ".Width=5",
        "code." + long_name + "=5",
        "code.Width=" + long_name,
        std::string("code.Width=5\0x", 14),
        "==",
        "code.Width=5 =",
        "DataWindow.Print.Preview.Zoom=99999999999999999999",
        "code.Width=-99999999999999999999",
        "code.X=1e400",
    };
    for (const auto& text : odd) {
        std::string answer = r.Modify(text);
        EXPECT_NE(answer, "") << text.substr(0, 60);
        // rfind with position 0 matches only at the very start, so the message has to begin with
        // its line and column. The texts are cut to 60 characters in failure output because some
        // hold 100,000.
        EXPECT_EQ(answer.rfind("Line 1 Column ", 0), 0u) << text.substr(0, 60) << " -> " << answer;
        EXPECT_EQ(r.syntax(), before) << text.substr(0, 60);
        std::string d = r.Describe(text);
        EXPECT_FALSE(d.empty()) << text.substr(0, 60);
    }
    // Blanks alone describe nothing; a long text value is kept whole.
    EXPECT_EQ(r.Describe("   "), "!");
    const std::string long_text(50000, 'y');
    EXPECT_EQ(r.Modify("code_t.Text='" + long_text + "'"), "");
    EXPECT_EQ(r.Describe("code_t.Text"), long_text);
    // Quotes of the other kind inside a value, and a tilde escape.
    EXPECT_EQ(r.Modify("code_t.Text=\"O'Hara\" enrol_t.Text='say ~'hi~''"), "");
    EXPECT_EQ(r.Describe("code_t.Text enrol_t.Text"), "O'Hara\nsay 'hi'");
}

TEST(ReportOddTexts, CriteriaWithQuotesNullsAndDamage) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t ORDER BY enrol");
    // Lists the codes in shown order, with "-" for a null, so that a null is told apart from an
    // empty text.
    auto codes = [&] {
        std::string out;
        for (long row = 1; row <= r.RowCount(); ++row)
            out += (row > 1 ? "," : "") +
                   (r.GetItem(row, 1).is_null() ? "-" : r.GetItemString(row, 1));
        return out;
    };
    // Rows coming back from the filter follow the shown ones, so the
    // filter's cases compare the shown rows as a set.
    auto sorted_codes = [&] {
        // Sorting takes out the shown order. "-" comes before the letters in byte order, which is
        // why it leads in the expected lists.
        std::vector<std::string> v;
        for (long row = 1; row <= r.RowCount(); ++row)
            v.push_back(r.GetItem(row, 1).is_null() ? "-" : r.GetItemString(row, 1));
        std::sort(v.begin(), v.end());
        std::string out;
        for (const auto& c : v) out += (out.empty() ? "" : ",") + c;
        return out;
    };
    // The first three filters are three spellings of the same name: a doubled quote, the other
    // kind of quote outside, and a tilde before the quote. "not isnull(enrol) and enrol > 5" keeps
    // A with 10 and the null code with 30, but not O'Hara, whose enrol is null.
    struct Case {
        std::string filter, codes;
    } filters[] = {
        {"code = 'O''Hara'", "O'Hara"},
        {"code = \"O'Hara\"", "O'Hara"},
        {"code = 'O~'Hara'", "O'Hara"},
        {"isnull(code)", "-"},
        {"not isnull(enrol) and enrol > 5", "-,A"},
        {"enrol > 5 or isnull(enrol)", "-,A,O'Hara"},
        {"code <> 'A'", "O'Hara"},  // a null code is neither equal nor unequal
        {"", "-,A,O'Hara"},
    };
    for (const auto& c : filters) {
        // SetFilter only checks and stores the criterion; the rows change when Filter runs.
        ASSERT_EQ(r.SetFilter(c.filter), 1) << c.filter << ": " << r.status().text;
        ASSERT_EQ(r.Filter(), 1);
        EXPECT_EQ(sorted_codes(), c.codes) << c.filter;
        // Rows that fail the filter are set aside, not dropped, so shown and filtered rows
        // together still make the three that were loaded.
        EXPECT_EQ(r.RowCount() + r.FilteredCount(), 3) << c.filter;
    }
    // A known good filter is put in force first, so the loop can tell that a refused one does not
    // replace it.
    ASSERT_EQ(r.SetFilter("enrol > 5"), 1);
    r.Filter();
    // The last text nests 20,000 brackets. It has to end in an ordinary refusal and not exhaust
    // the stack of whatever reads it.
    for (const std::string& bad : std::vector<std::string>{
             "code = 'never closed", "code = \"never", "(enrol > 5", "enrol >", "code = 'a' and",
             "nothere = 1", "'", ")", std::string(20000, '(')}) {
        EXPECT_EQ(r.SetFilter(bad), -1) << bad.substr(0, 40);
        EXPECT_NE(r.status().text, "") << bad.substr(0, 40);
        EXPECT_EQ(r.Describe("DataWindow.Table.Filter"), "enrol > 5");
    }
    // Running Filter after the refusals shows that the kept criterion still works and is not
    // merely still reported by Describe.
    EXPECT_EQ(r.Filter(), 1);
    EXPECT_EQ(sorted_codes(), "-,A");

    // The filter is removed first, so that the sort checks below see the three rows.
    ASSERT_EQ(r.SetFilter(""), 1);
    r.Filter();
    ASSERT_EQ(r.SetSort("code D"), 1);
    r.Sort();
    EXPECT_EQ(codes(), "O'Hara,A,-");  // nulls sort first, so last when descending
    // An unknown direction, a second direction, an open quote and a missing key are refused alike,
    // and Describe still gives the last good sort.
    for (const std::string& bad : std::vector<std::string>{
             "code X", "code A D", "'code", "code,", ",", "nothere A", std::string(20000, '(')}) {
        EXPECT_EQ(r.SetSort(bad), -1) << bad.substr(0, 40);
        EXPECT_EQ(r.Describe("DataWindow.Table.Sort"), "code D");
    }
    // A computed key comes first: O'Hara gets 0 and the others 1. The tie between the others is
    // broken by enrol in descending order, so the null code with 30 precedes A with 10.
    ASSERT_EQ(r.SetSort("if(code = 'O''Hara', 0, 1) A, enrol D"), 1);
    r.Sort();
    EXPECT_EQ(codes(), "O'Hara,-,A");
}

// The test saves a good file, derives damaged ones from its text, and loads each into a report
// with other content. A refusal must give an error and leave that content alone.
TEST(ReportOddFiles, DamagedReportFilesAreRefusedAndTheReportKept) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    const std::string path = temp_path("good.psr");
    ASSERT_EQ(save_as(r, path, SaveAsType::ReportFile, true), SaveResult::Success);
    const std::string good = read_file(path);
    // The text is cut at these markers, so what stands before the cut is still genuine and the
    // reader gets as far as the damaged part before it meets a problem.
    const std::string def_line = "definition ";
    const size_t def_at = good.find(def_line);
    ASSERT_NE(def_at, std::string::npos);
    // Searching with the newline finds the word only at the start of a line. The newline itself
    // lies outside substr(0, rows_at), so the replacements bring their own.
    const size_t rows_at = good.find("\nrows ");
    ASSERT_NE(rows_at, std::string::npos);

    // Each entry makes one number or cell disagree with the rest. The third number after rows is
    // the column count, 3 for this report; a text cell carries its length before the colon, so
    // T99999:x promises far more than the file holds.
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"huge definition size", good.substr(0, def_at) + "definition 99999999999999\n"},
        {"negative definition size", good.substr(0, def_at) + "definition -5\n"},
        {"more rows than written", good.substr(0, rows_at) + "\nrows 999999999 0 3\nN N N\nend\n"},
        {"more columns than the definition",
         good.substr(0, rows_at) + "\nrows 1 0 9\nN N N N N N N N N\nend\n"},
        {"a cell of an unknown kind", good.substr(0, rows_at) + "\nrows 1 0 3\nQ1 N N\nend\n"},
        {"a text longer than the file",
         good.substr(0, rows_at) + "\nrows 1 0 3\nT99999:x N N\nend\n"},
        {"nothing after end", good.substr(0, good.size() - 4)},
    };
    // The seed is fixed and the sequence of this generator is laid down by the C++ standard, so
    // the same damage comes back on each run and a failure can be repeated.
    std::mt19937 rng(7);
    for (int k = 0; k < 20; ++k) {
        std::string g = good;
        // Five bytes at most are changed per copy; a position may come up twice or receive the
        // value it already had.
        for (int flips = 0; flips < 5; ++flips) g[rng() % g.size()] = static_cast<char>(rng());
        damaged.push_back({"random bytes " + std::to_string(k), g});
    }
    // Noise without any genuine beginning, unlike the copies above, which stay mostly intact.
    std::string bytes(4096, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng());
    damaged.push_back({"noise", bytes});

    const std::string cut = temp_path("bad.psr");
    for (const auto& [what, text] : damaged) {
        {
            // The inner block closes the stream, and so flushes the file, before it is read back.
            std::ofstream out(cut, std::ios::binary);
            out << text;
        }
        // A new target for each file, with one column where the saved report has three. If part of
        // a refused file got through, the row count or the object list below would show it.
        Report target;
        db.load(target, "SELECT enrol FROM t");
        std::string err;
        bool ok = load_report_file(cut, target, err);
        if (ok) {
            // A flip inside a text value can leave a readable file; it must
            // then be whole.
            EXPECT_TRUE(target.has_definition()) << what;
            continue;
        }
        EXPECT_NE(err, "") << what;
        EXPECT_EQ(target.RowCount(), 3) << what;
        EXPECT_EQ(target.Describe("DataWindow.Objects"), "enrol_t\tenrol") << what;
    }
}

// Tries a directory in place of a file, an empty path and two missing directories with the six
// formats. Each must fail with a reason in detail.
TEST(ReportOddFiles, SaveAsToPathsThatCannotBeWritten) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    const std::string dir = temp_path("adir");
    std::filesystem::create_directories(dir);
    const std::string paths[] = {dir, "", "/nonexistent-dir/x", dir + "/missing/x.csv"};
    for (const auto& p : paths)
        for (SaveAsType t : {SaveAsType::CSV, SaveAsType::Text, SaveAsType::HTML, SaveAsType::Excel,
                             SaveAsType::PDF, SaveAsType::ReportFile}) {
            std::string detail;
            EXPECT_NE(save_as(r, p, t, true, &detail), SaveResult::Success) << p;
            EXPECT_NE(detail, "") << p << " " << static_cast<int>(t);
        }
    // Moving a finished file onto the path must not have replaced the directory.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(r.RowCount(), 3);
}

namespace {

// A small file system of its own (root may mount one), to run out of space
// or be made read-only without touching anyone else's disk.
class SmallDisk {
  public:
    // The size text goes to mount as the tmpfs option string, for example "size=64k". A failed
    // mount, as without root rights, does not throw; the caller has to ask mounted() before
    // relying on the limit, because path() would then lead to an ordinary directory.
    explicit SmallDisk(const char* size) : dir_(temp_path("small_disk")) {
        std::filesystem::create_directories(dir_);
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, size) == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open,
        // so a failing test does not leave it behind for later ones.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool make_read_only() {
        // A remount changes the flags of the existing mount, so the files already on it stay
        // readable.
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            out.push_back(e.path().filename().string());
        // The directory iterator gives names in no fixed order, so they are sorted before being
        // compared with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string dir_;
    // Stays false unless the mount succeeded, which keeps the destructor from unmounting something
    // it did not mount.
    bool mounted_ = false;
};

void write_text_file(const std::string& path, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, so the file is closed and
    // complete when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// The extension serves as file name, as part of the older content and as the label in failure
// messages, so it must differ between formats.
const std::pair<SaveAsType, const char*> kAllFormats[] = {
    {SaveAsType::CSV, "csv"},    {SaveAsType::Text, "txt"}, {SaveAsType::HTML, "html"},
    {SaveAsType::Excel, "xlsx"}, {SaveAsType::PDF, "pdf"},  {SaveAsType::ReportFile, "psr"}};

// Rows enough that every format outgrows a disk of 64 KB.
void fill_school_rows(Db& db, int rows) {
    // ASSERT leaves only this helper, not the calling test, so after a failure here the caller
    // carries on with an incomplete table.
    ASSERT_EQ(db.tr.ExecuteImmediate(
                  "CREATE TABLE big (code VARCHAR2(80), enrol NUMBER(8), rate NUMBER(6,2))"),
              0);
    // Each row gets its own school number, a multiple of 7919, so row 2 has 15838. The texts
    // therefore differ throughout the table.
    for (int i = 0; i < rows; ++i)
        ASSERT_EQ(
            db.tr.ExecuteImmediate("INSERT INTO big VALUES ('School number " +
                                   std::to_string(i * 7919) + " of the district', " +
                                   std::to_string(i) + ", " + std::to_string(i % 97) + ".25)"),
            0);
    db.tr.Commit();
}

}  // namespace

// A full disk: every format fails, says why, keeps the older file and leaves
// nothing behind.
TEST(ReportSaveAs, AFullDiskFailsSaysWhyAndKeepsTheOlderFile) {
    // PDF is among the formats saved here, and it needs a GUI application; the permissions test
    // below leaves PDF out for that reason.
    rt::report::testing::app();
    SmallDisk disk("size=64k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    Db db(school_sql());
    fill_school_rows(db, 3000);
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM big");
    // The older files are written before any export, while the disk still has room for them.
    for (const auto& [type, ext] : kAllFormats)
        write_text_file(disk.path(std::string("old.") + ext), std::string("older ") + ext);
    for (const auto& [type, ext] : kAllFormats) {
        SCOPED_TRACE(ext);
        const std::string path = disk.path(std::string("old.") + ext);
        std::string reason;
        EXPECT_NE(save_as(r, path, type, true, &reason), SaveResult::Success);
        // The reason is the system's own message for a full disk, and the report's status must
        // carry the same text.
        EXPECT_EQ(reason, "No space left on device");
        EXPECT_EQ(r.status().text, reason);
        EXPECT_EQ(read_file(path), std::string("older ") + ext);
        // The links in this directory name the files the process has open. One that points into
        // the small disk means that the failed export did not close its file.
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            // The form with an error code is used because a descriptor may vanish between listing
            // and reading; the throwing form would end the test there.
            std::error_code ec;
            auto t = std::filesystem::read_symlink(e.path(), ec).string();
            if (t.find("small_disk") != std::string::npos) ADD_FAILURE() << "open: " << t;
        }
    }
    // An exact list, so a partial file left by any of the six failed exports would appear as an
    // extra name.
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"old.csv", "old.html", "old.pdf", "old.psr",
                                                      "old.txt", "old.xlsx"}));
    // The same report fits once there is room, and replaces the older file.
    std::filesystem::remove(disk.path("old.pdf"));
    Report small;
    db.load(small, "SELECT code, enrol, rate FROM t");
    std::string reason;
    EXPECT_EQ(save_as(small, disk.path("old.csv"), SaveAsType::CSV, true, &reason),
              SaveResult::Success)
        << reason;
    EXPECT_EQ(read_file(disk.path("old.csv")), csv_text(small, true));

    // Has to come last, since nothing more can be written to the disk afterwards. Here the result
    // must be FileError in particular, where the full disk above only required something other
    // than Success.
    ASSERT_TRUE(disk.make_read_only());
    for (const auto& [type, ext] : kAllFormats) {
        EXPECT_EQ(save_as(small, disk.path("new.x"), type, true, &reason), SaveResult::FileError);
        EXPECT_EQ(reason, "Read-only file system") << ext;
    }
}

// The file is written under a name no one can plant beforehand and moved
// into place; a file saved again keeps its permissions.
TEST(ReportSaveAs, PlantedLinksCatchNothingAndPermissionsStay) {
    Db db(school_sql());
    Report r;
    db.load(r, "SELECT code, enrol, rate FROM t");
    const std::string dir = temp_path("planted");
    std::filesystem::create_directories(dir);
    // An export that opened one of the planted links for writing would follow it and overwrite
    // this file, so its content shows whether that happened.
    const std::string victim = dir + "/victim", target = dir + "/out.csv";
    write_text_file(victim, "precious");
    // Links at the names an export might pick for its partial file.
    for (const char* planted : {"/out.csv.telvane-part", "/.out.csv.telvane-part", "/out.csv.tmp"})
        std::filesystem::create_symlink(victim, dir + planted);
    write_text_file(target, "old");
    ::chmod(target.c_str(), 0600);
    // Each format saves over the result of the one before, so the permissions have to survive a
    // chain of replacements and not just the first.
    for (const auto& [type, ext] : kAllFormats) {
        if (type == SaveAsType::PDF) continue;  // needs a GUI application; same path as the rest
        std::string reason;
        ASSERT_EQ(save_as(r, target, type, true, &reason), SaveResult::Success) << ext << reason;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask removes the file type bits from st_mode and leaves the permission bits,
        // together with set-user-ID, set-group-ID and sticky.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << ext;
        EXPECT_EQ(read_file(victim), "precious") << ext;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              5);  // victim, target and the three links: no partial file left behind
    // A link chosen as the target is saved through; the link stays a link.
    const std::string real = dir + "/real.csv", link = dir + "/link.csv";
    write_text_file(real, "old");
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(save_as(r, link, SaveAsType::CSV, true), SaveResult::Success);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The content must arrive in the file behind the link, which means that the finished file was
    // moved onto the real path and not onto the link.
    EXPECT_EQ(read_file(real), csv_text(r, true));
}

// CSV a spreadsheet opens safely: valid UTF-8, no NUL bytes, texts that a
// spreadsheet would run as formulas written as texts, numbers left numbers.
TEST(ReportSaveAs, CsvCleansTextsAndGuardsFormulas) {
    Db db({"CREATE TABLE t (code VARCHAR2(40), n NUMBER(8))"});
    // The first text is stored and the second is the expected cell before enclosing quotes are
    // added; quotes inside are already doubled. An invalid byte becomes one replacement character,
    // EF BF BD, so the two bytes of the overlong form give two and the three of the surrogate give
    // three. The NUL byte is dropped without a replacement.
    const std::pair<std::string, std::string> codes[] = {
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"\"http://x\"\")"},
        {"+1+2", "'+1+2"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-12.5", "-12.5"},  // a plain number is no formula
        {"a=b", "a=b"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"bad \xff\xfe utf", "bad \xEF\xBF\xBD\xEF\xBF\xBD utf"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"fine \xC3\xBC \xF0\x9F\x98\x80", "fine \xC3\xBC \xF0\x9F\x98\x80"},
    };
    Report r;
    db.load(r, "SELECT code, n FROM t");
    for (const auto& [code, _] : codes) {
        // The table has no rows, so InsertRow(0) adds them in the order of the list. The number -5
        // also begins with a minus sign, but as a number it must come out without an apostrophe.
        long row = r.InsertRow(0);
        r.SetItem(row, "code", rt::Value(code));
        r.SetItem(row, "n", rt::Value(-5));
    }
    const std::string text = csv_text(r, false);
    std::string expected;
    // A cell is enclosed in quotes only when it holds a comma or a quote. Lines end in a carriage
    // return and a newline, the last one included.
    for (const auto& [_, out] : codes)
        expected += (out.find_first_of(",\"") != std::string::npos
                         ? "\"" + std::string(out.begin(), out.end()) + "\""
                         : out) +
                    ",-5\r\n";
    EXPECT_EQ(text, expected);
    const std::string path = temp_path("clean.csv");
    // The file must hold the same bytes as csv_text, so no newline conversion or byte order mark
    // may be added on the way.
    ASSERT_EQ(save_as(r, path, SaveAsType::CSV, false), SaveResult::Success);
    EXPECT_EQ(read_file(path), text);
}

// Excel from texts with invalid UTF-8 and control characters and from
// infinite numbers is well-formed; a report past a sheet's rows is refused
// with a message saying so.
TEST(ReportSaveAs, XlsxIsWellFormedForAnyValueAndKnowsTheSheetLimit) {
    // Definition and rows are built by hand and put into the report through ReportAccess, which
    // allows values such as infinity without a database having to store them.
    Definition d;
    d.columns = {{"code", "char(20)"}, {"n", "decimal(2)"}};
    ColumnStore st({ColumnKind::Text, ColumnKind::Real});
    // The length 5 keeps the byte after the NUL, which a plain literal would lose. The last text
    // holds the characters that XML gives a meaning of its own.
    const std::string texts[] = {"bad \xff utf", std::string("nul\0x", 5), "ctl \x01\x1f end",
                                 "<&>\"'"};
    const double inf = std::numeric_limits<double>::infinity();
    const double numbers[] = {inf, -inf, 1e300, 2.5};
    std::vector<uint32_t> order;
    // append_row returns the index of the new row in the store, and order lists these indices in
    // the order the report shows them.
    for (int i = 0; i < 4; ++i) {
        uint32_t k = st.append_row();
        st.set_text(k, 0, texts[i]);
        st.set(k, 1, rt::Value(numbers[i]));
        order.push_back(k);
    }
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
    const std::string path = temp_path("odd.xlsx");
    std::string reason;
    ASSERT_EQ(save_as(r, path, SaveAsType::Excel, true, &reason), SaveResult::Success) << reason;
    // Parsing each XML part raises an error if one is not well-formed, and the printed trace would
    // then break the comparison. The script uses double quotes only, because the shell command
    // encloses it in single ones.
    const std::string script =
        "import zipfile,sys,json,xml.etree.ElementTree as E\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "for n in z.namelist():\n"
        "  if n.endswith(\".xml\") or n.endswith(\".rels\"): E.fromstring(z.read(n))\n"
        "s=E.fromstring(z.read(\"xl/worksheets/sheet1.xml\"))\n"
        "print(json.dumps([\"\".join(c.itertext()) for c in s.iter() if c.tag.endswith(\"}c\")]))";
    // Cells come row by row after the two headings. The NUL is gone, other control characters are
    // written in the _x0001_ form, and infinities appear as words because a numeric cell cannot
    // hold them.
    EXPECT_EQ(rt::report::testing::run("python3 -c '" + script + "' '" + path + "' 2>&1"),
              "[\"code\", \"n\", \"bad \\ufffd utf\", \"Infinity\", \"nulx\", \"-Infinity\", "
              "\"ctl _x0001__x001F_ end\", \"1E+300\", \"<&>\\\"'\", \"2.5\"]\n");

    // One row more than a sheet holds.
    ColumnStore many({ColumnKind::Integer});
    // 1,048,576 rows fill a sheet exactly, so the heading line alone makes the report one too
    // long. Saving without headings further down must therefore succeed.
    std::vector<uint32_t> rows(1048576);
    for (auto& k : rows) k = many.append_row();
    Report big;
    Definition one;
    one.columns = {{"n", "long"}};
    rt::report::detail::ReportAccess::load(big, one, std::move(many), rows, {});
    const std::string big_path = temp_path("big.xlsx");
    write_text_file(big_path, "older");
    EXPECT_EQ(save_as(big, big_path, SaveAsType::Excel, true, &reason), SaveResult::WriteError);
    EXPECT_EQ(reason, "the report has 1,048,577 rows and a sheet holds at most 1,048,576");
    EXPECT_EQ(read_file(big_path), "older");
    EXPECT_EQ(save_as(big, big_path, SaveAsType::Excel, false, &reason), SaveResult::Success)
        << reason;
}

// Numbers beyond 64 bits in the column store and the cell texts: held to the
// integer range where an integer is asked for, written in full as text.
TEST(ReportSaveAs, HugeAndInfiniteNumbersInCells) {
    const double inf = std::numeric_limits<double>::infinity();
    ColumnStore st({ColumnKind::Real, ColumnKind::Integer, ColumnKind::Date});
    std::vector<uint32_t> order;
    // The same number goes into a real, an integer and a date column, so each column kind has to
    // cope with values outside its range.
    for (double v : {1e300, inf, -inf}) {
        uint32_t k = st.append_row();
        st.set_real(k, 0, v);
        st.set_real(k, 1, v);
        st.set_real(k, 2, v);
        order.push_back(k);
    }
    // Converting such a double to a 64-bit integer directly is undefined in C++, so the store
    // holds the value at the nearer end: 1e300 and infinity at the maximum, minus infinity at the
    // minimum.
    EXPECT_EQ(st.get_int(0, 1), INT64_MAX);
    EXPECT_EQ(st.get_int(1, 1), INT64_MAX);
    EXPECT_EQ(st.get_int(2, 1), INT64_MIN);
    Definition d;
    d.columns = {{"r", "decimal(2)"}, {"i", "long"}, {"d", "date"}};
    Report r;
    rt::report::detail::ReportAccess::load(r, d, std::move(st), order, {});
    const std::string csv = csv_text(r, false);
    // A one, 300 zeros and the comma make 302 characters. The double nearest to 1e300 is not
    // exactly that power of ten, so the text follows its short decimal form and not its exact
    // digits.
    EXPECT_EQ(csv.substr(0, 302), "1" + std::string(300, '0') + ",");
    // Starting the search at a line end ties the match to the first column of a row.
    EXPECT_NE(csv.find("\r\nInfinity,9223372036854775807,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n-Infinity,-9223372036854775808,"), std::string::npos) << csv;
}
