// The demo database: what it holds, that its codes join the way the system's
// statements join them, that its own stored statements run, and that the
// same seed gives the same rows.

#include "data/demo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/base/text.h"
#include "tests/data/fixtures.h"

namespace telvane_data_test {
namespace {

using telvane_data::DemoOptions;

// Drives the comparison with the server, the check for rows and the digest. A table added here
// must therefore hold rows in the demo database. TBL is left out because it has to start empty,
// which is checked by itself.
const char* const kTables[] = {"KAVO2K_QUERY",
                               "MARL_QUERY",
                               "QRYCOL",
                               "KAVO2K_GENBDICT",
                               "TEMPVARFILE",
                               "KAVO2K_BLOCK",
                               "KAVO2K_CLUSTER",
                               "KAVO2K_VILLAGE",
                               "KAVO2K_SCHOOL",
                               "KAVO2K_MASTER",
                               "KAVO2K_VMSTRSCH",
                               "KAVO2K_TEACHER",
                               "KAVO2K_POPULATION",
                               "KAVO2KV_ENROLAGE",
                               "KAVO2KV_ENROLAGE2",
                               "KAVO2KV_DISABILITY",
                               "KAVO2K_ENRCASTE",
                               "KAVO2K_ENRCENTXAM",
                               "KAVO2K_INCENTIVES",
                               "MARLS_TOTENROLMENT",
                               "MARLS_DISTRICT",
                               "KAVO2K_DISTVAR",
                               "KAVO2K_BLKVAR",
                               "KAVO2K_CLSVAR",
                               "KAVO2K_SCHVAR",
                               "KAVO2K_TMPVAR",
                               "KAVO2K_CUSTOMQRY",
                               "KAVO2K_SUPREPORTS",
                               "MARLS_PIVOT",
                               "KAVO2K_PIVOT",
                               "B_GEN_MAST",
                               "B_STUD_ALL",
                               "B_STUD_SC",
                               "B_STUD_ST",
                               "B_DPOPUL"};

// Runs a select that gives one number. The result starts at -1, so a failed select that leaves it
// alone does not pass for a count of 0; the failure itself is reported with the statement, and the
// test goes on.
long scalar(rt::db::Transaction& tran, const std::string& sql, const rt::db::Binds& binds = {}) {
    long n = -1;
    EXPECT_EQ(tran.SelectInto(sql, binds, {&n}), 0) << sql << ": " << tran.SQLErrText;
    return n;
}

// Every row of a table as a line of values, sorted: numbers by their value
// (the server sends 2.50 where the file holds 2.5), texts as they are.
std::vector<std::string> table_lines(rt::db::Transaction& tran, const std::string& table) {
    std::vector<std::string> lines;
    EXPECT_EQ(tran.retrieve("SELECT * FROM " + table, {},
                            [&](const rt::db::RowReader& r) {
                                std::string line;
                                for (int i = 0; i < r.column_count(); ++i) {
                                    // The cell type decides the spelling. A null gets a mark of
                                    // its own so that it differs from an empty text, and reals go
                                    // through number_to_text so that trailing zeros do not count
                                    // as a difference.
                                    switch (r.type(i)) {
                                        case rt::db::CellType::Null:
                                            line += "<null>";
                                            break;
                                        case rt::db::CellType::Integer:
                                            line += std::to_string(r.integer(i));
                                            break;
                                        case rt::db::CellType::Real:
                                            line += rt::number_to_text(r.real(i));
                                            break;
                                        case rt::db::CellType::Text:
                                            line += r.text(i);
                                            break;
                                    }
                                    // The separator keeps column borders visible: "ab", "c" gives
                                    // "ab|c|" while "a", "bc" gives "a|bc|".
                                    line += '|';
                                }
                                lines.push_back(std::move(line));
                                // True asks for the next row.
                                return true;
                            }),
              0)
        << table << ": " << tran.SQLErrText;
    // The select has no ORDER BY, so the two databases may return rows in different orders;
    // sorting makes the lists comparable.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(DemoDatabase, TheServerGetsTheSameRowsForTheSameSeed) {
    std::string why;
    // An empty name means no server database could be had, and why says the reason. The test is
    // then skipped rather than failed.
    const std::string server_db = server_template_db(why);
    if (server_db.empty()) GTEST_SKIP() << "database server: " << why;
    rt::db::Transaction file, server;
    connect(file, template_db());
    // The login has to be in place before connect() uses the transaction.
    server.LogID = rt::db::testing::test_server().user;
    server.LogPass = rt::db::testing::test_server().password;
    connect(server, rt::db::testing::server_text_for(server_db));
    for (const char* table : kTables) {
        const std::vector<std::string> a = table_lines(file, table), b = table_lines(server, table);
        EXPECT_EQ(a.size(), b.size()) << table;
        // The form with both end iterators copes with lists of unequal length. For [x, y] against
        // [x] it stops at y and at the end of the second list, so each side is compared with its
        // end before it is read. Only the first difference of a table is reported, to keep the
        // output short.
        auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        if (differ.first != a.end() || differ.second != b.end())
            ADD_FAILURE() << table << ": the file has ["
                          << (differ.first != a.end() ? *differ.first : "<end>")
                          << "] where the server has ["
                          << (differ.second != b.end() ? *differ.second : "<end>") << "]";
    }
}

TEST(DemoDatabase, EveryTableHasRowsAndTheRegisterStartsEmpty) {
    rt::db::Transaction tran;
    connect(tran, template_db());
    for (const char* t : kTables) {
        EXPECT_GT(scalar(tran, std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
    }
    // TBL is the register: it must exist, or the select fails, but hold nothing.
    EXPECT_EQ(scalar(tran, "SELECT COUNT(*) FROM TBL"), 0);
}

// Each query counts the rows that break one convention; all must find none.
TEST(DemoDatabase, CodesJoinAsTheSystemsStatementsJoinThem) {
    rt::db::Transaction tran;
    connect(tran, template_db());
    // For a school code such as '00012000301', eleven characters long, the block is '00', the
    // district '0001' and the village '00012'; the cluster code must begin with the same '0001'.
    // The NOT EXISTS queries then look for codes that lead to no row in the table they point to,
    // which an inner join would silently drop.
    const char* const violations[] = {
        // block, district and village are leading substrings of the school code
        "SELECT COUNT(*) FROM KAVO2K_MASTER WHERE LENGTH(SCHCODE) <> 11 OR "
        "BLKCD <> SUBSTR(SCHCODE, 1, 2) OR VILCODE <> SUBSTR(SCHCODE, 1, 5) OR "
        "SUBSTR(CLCODE, 1, 4) <> SUBSTR(SCHCODE, 1, 4)",
        "SELECT COUNT(*) FROM KAVO2K_MASTER M WHERE NOT EXISTS (SELECT 1 FROM KAVO2K_BLOCK B "
        "WHERE B.BLKCD = SUBSTR(M.SCHCODE, 1, 2))",
        "SELECT COUNT(*) FROM KAVO2K_MASTER M WHERE NOT EXISTS (SELECT 1 FROM KAVO2K_VILLAGE V "
        "WHERE V.VILCODE = SUBSTR(M.SCHCODE, 1, 5))",
        "SELECT COUNT(*) FROM KAVO2K_MASTER M WHERE NOT EXISTS (SELECT 1 FROM MARLS_DISTRICT D "
        "WHERE D.DISTCD = SUBSTR(M.SCHCODE, 1, 4))",
        "SELECT COUNT(*) FROM KAVO2K_MASTER M WHERE NOT EXISTS (SELECT 1 FROM KAVO2K_CLUSTER C "
        "WHERE C.CL_CODE = M.CLCODE AND C.AC_YEAR = M.AC_YEAR)",
        "SELECT COUNT(*) FROM KAVO2K_MASTER M WHERE NOT EXISTS (SELECT 1 FROM KAVO2K_VMSTRSCH S "
        "WHERE S.SCHCODE = M.SCHCODE)",
        // every yearly school row has its master row of the same year
        "SELECT COUNT(*) FROM KAVO2KV_ENROLAGE E WHERE NOT EXISTS (SELECT 1 FROM KAVO2K_MASTER M "
        "WHERE M.SCHCODE = E.SCHCODE AND M.AC_YEAR = E.AC_YEAR)",
        "SELECT COUNT(*) FROM KAVO2K_TEACHER E WHERE NOT EXISTS (SELECT 1 FROM KAVO2K_MASTER M "
        "WHERE M.SCHCODE = E.SCHCODE AND M.AC_YEAR = E.AC_YEAR)",
        // totals agree with their classes
        "SELECT COUNT(*) FROM KAVO2KV_ENROLAGE WHERE TOTBOYS <> C1B + C2B + C3B + C4B + C5B + "
        "C6B + C7B + C8B",
        "SELECT COUNT(*) FROM B_STUD_ALL A WHERE NOT EXISTS (SELECT 1 FROM KAVO2KV_ENROLAGE E "
        "WHERE E.SCHCODE = A.SCHCODE AND E.AC_YEAR = A.AC_YEAR AND E.TOTGIRLS = A.TOTGIRLS)",
        // a master row's teachers are all there
        "SELECT COUNT(*) FROM KAVO2K_MASTER M WHERE M.TCHPOSN <> (SELECT COUNT(*) FROM "
        "KAVO2K_TEACHER T WHERE T.SCHCODE = M.SCHCODE AND T.AC_YEAR = M.AC_YEAR)",
        // the district level keeps every year under '0001'
        "SELECT COUNT(*) FROM KAVO2K_DISTVAR WHERE DISTCODE <> '0001'",
    };
    // EXPECT instead of ASSERT lets one run report all broken conventions, each with its query.
    for (const char* sql : violations) EXPECT_EQ(scalar(tran, sql), 0) << sql;

    // The expected number of years comes from the generator's own list, so adding a year there
    // needs no change here.
    const long years = static_cast<long>(telvane_data::academic_years().size());
    EXPECT_EQ(scalar(tran, "SELECT COUNT(DISTINCT AC_YEAR) FROM KAVO2K_MASTER"), years);
    // One row per year; the last query above has already shown that they all carry '0001'.
    EXPECT_EQ(scalar(tran, "SELECT COUNT(*) FROM KAVO2K_DISTVAR"), years);
    EXPECT_EQ(scalar(tran, "SELECT COUNT(*) FROM MARLS_DISTRICT WHERE DISTCD = '0001'"), 1);
    EXPECT_EQ(scalar(tran, "SELECT COUNT(DISTINCT CODEID) FROM KAVO2K_POPULATION"), 4);
    // The district total of derived variable 1 is the enrolment of district '0001'.
    EXPECT_EQ(scalar(tran, "SELECT SUM(DV1) FROM KAVO2K_DISTVAR"),
              scalar(tran,
                     "SELECT SUM(TOTBOYS + TOTGIRLS) FROM KAVO2KV_ENROLAGE "
                     "WHERE SUBSTR(SCHCODE, 1, 4) = '0001'"));
}

TEST(DemoDatabase, DictionaryNamesRealColumnsUnderUniqueLabels) {
    rt::db::Transaction tran;
    connect(tran, template_db());
    for (const char* dict : {"KAVO2K_QUERY", "QRYCOL"}) {
        // The rows are collected first and looked up in the catalogue after the cursor is closed.
        std::vector<std::array<std::string, 3>> rows;  // table, column, type
        std::vector<std::string> labels;
        rt::db::Cursor c = tran.Declare(std::string("SELECT PBC_TNAM, PBC_CNAM, PBC_TYPE, "
                                                    "PBC_LABL FROM ") +
                                        dict);
        ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
        std::string t, col, type, label;
        while (c.Fetch({&t, &col, &type, &label}) == 0) {
            rows.push_back({t, col, type});
            // Upper case makes the label checks below ignore case: "Dv1" becomes "DV1" and is
            // caught by the test for "DV".
            labels.push_back(rt::Upper(label));
        }
        c.Close();
        ASSERT_FALSE(rows.empty()) << dict;
        for (const auto& r : rows) {
            std::string data_type;
            // The catalogue holds names in upper case, hence UPPER on both binds. A dictionary
            // entry for a column that does not exist finds no row, and the ASSERT ends the test
            // there.
            ASSERT_EQ(tran.SelectInto("SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE "
                                      "TABLE_NAME = UPPER(?) AND COLUMN_NAME = UPPER(?)",
                                      {r[0], r[1]}, {&data_type}),
                      0)
                << dict << ": " << r[0] << "." << r[1] << " " << tran.SQLErrText;
            // Compares two yes-or-no answers: NUMBER columns must be marked "N" and no others may
            // be. A text column marked "D" would still pass, since both sides are false, so the
            // next line limits the marks to "N" and "C".
            EXPECT_EQ(data_type == "NUMBER", r[2] == "N") << r[0] << "." << r[1];
            EXPECT_TRUE(r[2] == "N" || r[2] == "C") << r[0] << "." << r[1];
        }
        // QRYCOL may repeat a label as long as all its rows name the same column, so the stricter
        // rules for unique labels below are not applied to it.
        if (std::string(dict) == "QRYCOL") {
            // The frequency windows look a column up by its label alone.
            EXPECT_EQ(scalar(tran,
                             "SELECT COUNT(*) FROM (SELECT PBC_LABL FROM QRYCOL GROUP BY "
                             "PBC_LABL HAVING COUNT(DISTINCT PBC_CNAM) > 1)"),
                      0);
            continue;
        }
        // The query builder refuses a label that begins a label already chosen,
        // and treats labels beginning "Dv" as derived variables.
        std::sort(labels.begin(), labels.end());
        // Comparing neighbours is enough: in sorted order, anything between a label and a longer
        // one that begins with it also begins with it. "BOYS", "BOYS TOTAL", "GIRLS" would fail at
        // the first pair. Writing i + 1 < size() avoids subtracting from an unsigned size.
        for (size_t i = 0; i + 1 < labels.size(); ++i) {
            EXPECT_NE(labels[i], labels[i + 1]);
            // rfind with position 0 can match only at the start, so a result of 0 means "begins
            // with".
            EXPECT_NE(labels[i + 1].rfind(labels[i], 0), 0u)
                << labels[i] << " begins " << labels[i + 1];
        }
        for (const auto& l : labels) EXPECT_NE(l.rfind("DV", 0), 0u) << l;
    }
}

// Run as the custom-query window runs them: the trimmed parts joined by blanks.
TEST(DemoDatabase, StoredQueriesAndSupplementaryReportsGiveRows) {
    rt::db::Transaction tran;
    connect(tran, template_db());
    // Both selects return an id and three texts in the same order, so one loop serves both tables.
    // For the supplementary reports only the first statement and first condition parts are read.
    for (const char* sql :
         {"SELECT QRY_ID, QRY_STATMNT, QRY_COND, QRY_GROUP FROM KAVO2K_CUSTOMQRY",
          "SELECT REP_CODE, REP_STATEMENT1, REP_WHERE1, REP_GROUP FROM KAVO2K_SUPREPORTS"}) {
        rt::db::Cursor c = tran.Declare(sql);
        ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
        long id = 0;
        std::string s, w, g;
        // The texts are kept until the cursor is closed and only then run on the same transaction.
        std::vector<std::pair<long, std::string>> texts;
        while (c.Fetch({&id, &s, &w, &g}) == 0)
            texts.emplace_back(id, rt::Trim(s) + " " + rt::Trim(w) + " " + rt::Trim(g));
        c.Close();
        // Guards the loop below, which would pass without checking anything if the table were
        // empty.
        ASSERT_GE(texts.size(), 12u) << sql;
        // A statement that runs but finds nothing fails too: a demo query has to show something.
        for (const auto& [n, text] : texts)
            EXPECT_GT(count_rows(tran, text), 0) << n << ": " << text << " " << tran.SQLErrText;
    }
    // Ids above 5000 are left for queries kept by users; the first one saved in the window test
    // gets 5001, so the demo data must not take it.
    EXPECT_EQ(scalar(tran, "SELECT COUNT(*) FROM KAVO2K_CUSTOMQRY WHERE QRY_ID > 5000"), 0);
    EXPECT_EQ(scalar(tran, "SELECT COUNT(DISTINCT REP_CAT) FROM KAVO2K_SUPREPORTS"), 6);
}

TEST(DemoDatabase, PivotDefinitionsNameEveryCrosstabReport) {
    rt::db::Transaction tran;
    connect(tran, template_db());
    // Nineteen names. Being sets, expected and named ignore order and repeats, so several
    // definitions may share a report, while a missing or an extra name fails the comparison.
    const std::set<std::string> expected = {
        "dw_mstrpivot",         "dw_pivottable",       "dw_mstrenrpivot",    "dw_mstrrptrpivot",
        "dw_mstrdisablepivot",  "dw_mstrmediumpivot",  "dw_mstrexampivot",   "dw_mstrincntprpivot",
        "dw_mstrincntuprpivot", "dw_mstrdistvarpivot", "dw_mstrblkvarpivot", "dw_mstrclsvarpivot",
        "dw_mstrschvarpivot",   "dw_popdistpivot",     "dw_popblkpivot",     "dw_popvilpivot",
        "dw_pophabpivot",       "dw_tchpivot",         "dw_cross_enrolment"};
    std::set<std::string> named;
    rt::db::Cursor c = tran.Declare("SELECT PIVOT_ID, PIVOT_DW FROM KAVO2K_PIVOT");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    long id = 0;
    std::string dw;
    while (c.Fetch({&id, &dw}) == 0) {
        EXPECT_TRUE(id >= 1 && id <= 99) << id;  // the window reads two digits
        named.insert(dw);
    }
    EXPECT_EQ(named, expected);
    // This table needs only the enrolment crosstab; the full set is asked of KAVO2K_PIVOT alone.
    EXPECT_GT(
        scalar(tran, "SELECT COUNT(*) FROM MARLS_PIVOT WHERE PIVOT_DW = 'dw_cross_enrolment'"), 0);
    // DV1 to DV20 must each occur exactly once, in any case; both a gap and a duplicate fail, and
    // the message gives the number.
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(scalar(tran, "SELECT COUNT(*) FROM KAVO2K_TMPVAR WHERE UPPER(VARNAM) = ?",
                         {"DV" + std::to_string(i)}),
                  1)
            << i;
    }
}

// A digest of every row of every table, in the order the rows were written.
std::string digest(const std::string& path) {
    rt::db::Transaction tran;
    tran.DBParm = "Connectstring='DSN=" + path + "'";
    EXPECT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    std::string all;
    // Not reset between tables, so the value printed for a table also depends on the tables before
    // it.
    size_t h = 0;
    for (const char* t : kTables) {
        long rows = 0;
        EXPECT_EQ(tran.retrieve(std::string("SELECT * FROM ") + t, {},
                                [&](const rt::db::RowReader& r) {
                                    std::string line;
                                    // Cells are taken as plain text, without the care
                                    // table_lines() needs, because digests compare files of the
                                    // same kind.
                                    for (int i = 0; i < r.column_count(); ++i)
                                        line.append(r.text(i)).push_back('|');
                                    // Multiplying before mixing in the row makes the order count:
                                    // the same rows written in another order give another value.
                                    // Overflow just wraps, as the type is unsigned. std::hash need
                                    // only be repeatable within one run of a program, so a digest
                                    // must not be stored and compared later.
                                    h = h * 1000003u ^ std::hash<std::string>{}(line);
                                    // The comma counts the row and then returns true to go on
                                    // reading.
                                    return ++rows, true;
                                }),
                  0)
            << t;
        // One line per table with its row count, so the first line that differs points to the
        // table where two files part.
        all += std::string(t) + ":" + std::to_string(rows) + ":" + std::to_string(h) + "\n";
    }
    return all;
}

TEST(DemoDatabase, SameSeedSameRowsOtherSeedOtherRows) {
    auto make = [](const std::string& name, uint64_t seed) {
        std::string p = (temp_dir() / name).string();
        // The generator refuses a path that exists, so a file left by an earlier run has to go
        // first.
        std::filesystem::remove(p);
        DemoOptions opt;
        // A small size keeps three generations quick.
        opt.schools = 25;
        opt.seed = seed;
        std::string error;
        EXPECT_TRUE(telvane_data::make_demo_database(p, opt, &error)) << error;
        return digest(p);
    };
    // The two files with seed 9 have different names, so the rows are really generated twice and
    // not read from one file.
    const std::string a = make("seed9a.db", 9), b = make("seed9b.db", 9), c = make("seed10.db", 10);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(DemoDatabase, RefusesAnExistingFileAndBadSizes) {
    const std::string p = (temp_dir() / "exists.db").string();
    std::filesystem::remove(p);
    {
        // Four bytes that are no database; the size check below shows they were not overwritten.
        std::FILE* f = std::fopen(p.c_str(), "w");
        std::fputs("keep", f);
        std::fclose(f);
    }
    std::string error;
    EXPECT_FALSE(telvane_data::make_demo_database(p, DemoOptions{}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(std::filesystem::file_size(p), 4u);  // left as it was

    DemoOptions none;
    // Zero is the first size refused; a single school is accepted, as OneSchoolIsEnough shows.
    none.schools = 0;
    const std::string q = (temp_dir() / "none.db").string();
    std::filesystem::remove(q);
    // Cleared so that the message of the first refusal cannot satisfy the check for "schools".
    error.clear();
    EXPECT_FALSE(telvane_data::make_demo_database(q, none, &error));
    EXPECT_NE(error.find("schools"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(q));  // no half-made file stays behind
}

// A generation killed half-way leaves nothing at PATH that could pass for a
// database: the file is built under a name of its own and renamed when done.
TEST(DemoDatabase, AnInterruptedGenerationLeavesNoFileAtItsPath) {
    namespace fs = std::filesystem;
    // A directory of its own, so the listing below sees only what this generation writes.
    const fs::path dir = temp_dir() / "interrupted";
    fs::create_directories(dir);
    const std::string p = (dir / "demo.db").string();
    const std::string tool = std::string(TELVANE_BIN_DIR) + "/telvane-demo-db";
    // The generator runs as a separate process because it is to be killed. A million schools keep
    // it busy long enough. If the program cannot be started, the child leaves through _exit with
    // 127 instead of carrying on as a second copy of the tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(tool.c_str(), tool.c_str(), p.c_str(), "--schools", "1000000", (char*)nullptr);
        ::_exit(127);
    }
    // Wait until the rows are going in (the file under construction grows).
    bool loading = false;
    // Looks every 50 ms, at most 600 times, so it gives up after about 30 seconds. An empty file
    // does not count, since rows must already be going in.
    for (int i = 0; i < 600 && !loading; ++i) {
        ::usleep(50 * 1000);
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("demo.db.incomplete-", 0) == 0 &&
                e.is_regular_file() && e.file_size() > 0)
                loading = true;
    }
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught, so the generator has no chance to tidy up. Waiting for the child
    // makes sure that it has ended before the path is looked at; otherwise a late rename could
    // still happen.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Without this the next check would prove nothing: a program that never started leaves no file
    // either.
    EXPECT_TRUE(loading) << "no file under construction was seen";
    EXPECT_FALSE(fs::exists(p));
    // Also removes the unfinished file that the killed process left behind.
    fs::remove_all(dir);
    // Complete, it is at PATH and nothing else is left beside it.
    const fs::path small = temp_dir() / "complete";
    fs::create_directories(small);
    DemoOptions opt;
    opt.schools = 3;
    std::string error;
    ASSERT_TRUE(telvane_data::make_demo_database((small / "demo.db").string(), opt, &error))
        << error;
    // Collecting all names shows both halves at once: the database is there under its final name,
    // and no ".incomplete-" file remains.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(small)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"demo.db"});
    fs::remove_all(small);
}

// The file is loaded without the rounding triggers; the system's own writes
// must find them back.
TEST(DemoDatabase, WritesAfterTheLoadAreStillRounded) {
    // Works on a copy, because the insert would otherwise change the template that other tests
    // read.
    const std::string p = copy_of_template("rounding");
    rt::db::Transaction tran;
    connect(tran, p);
    // Both numbers have more decimals than their columns keep: 2.5 must become 3 and 3.14159 must
    // become 3.14. If the triggers were not put back, the values would be stored as given.
    ASSERT_EQ(tran.ExecuteImmediate("INSERT INTO KAVO2K_TEACHER (SCHCODE, AC_YEAR, SLNO, RURURB, "
                                    "UDV1) VALUES ('99990000001', '1996-97', 1, ?, ?)",
                                    {2.5, 3.14159}),
              0)
        << tran.SQLErrText;
    std::string rururb, udv1;
    // TO_CHAR returns the stored number as text, so the comparison sees its exact digits and no
    // conversion can hide an unrounded value.
    ASSERT_EQ(tran.SelectInto("SELECT TO_CHAR(RURURB), TO_CHAR(UDV1) FROM KAVO2K_TEACHER WHERE "
                              "SCHCODE = '99990000001'",
                              {}, {&rururb, &udv1}),
              0)
        << tran.SQLErrText;
    EXPECT_EQ(rururb, "3");
    EXPECT_EQ(udv1, "3.14");
}

TEST(DemoDatabase, OneSchoolIsEnough) {
    const std::string p = (temp_dir() / "one.db").string();
    std::filesystem::remove(p);
    DemoOptions one;
    // The smallest size allowed; generation has to succeed even when there is so little to spread
    // over blocks and clusters.
    one.schools = 1;
    std::string error;
    ASSERT_TRUE(telvane_data::make_demo_database(p, one, &error)) << error;
    rt::db::Transaction tran;
    connect(tran, p);
    EXPECT_EQ(scalar(tran, "SELECT COUNT(*) FROM KAVO2K_SCHOOL"), 1);
    // The lone school still needs a cluster for its code to join to.
    EXPECT_GT(scalar(tran, "SELECT COUNT(*) FROM KAVO2K_CLUSTER"), 0);
}

TEST(SplitStatements, SplitsAtLineEndSemicolonsOutsideTexts) {
    // The input holds one trap per line: a comment with a single quote and a semicolon, a text
    // that runs over a line end, a blank after a semicolon, a doubled quote, an empty line and a
    // last statement without a semicolon.
    const auto s = telvane_data::split_statements(
        "-- a comment with a ' quote;\n"
        "CREATE TABLE A (X NUMBER);\n"
        "INSERT INTO A VALUES ('x;\n y'); \n"
        "INSERT INTO A VALUES ('it''s;');\n"
        "\n"
        "SELECT 1 FROM DUAL");
    // Four, because neither the comment nor the empty line yields a statement.
    ASSERT_EQ(s.size(), 4u);
    // The quote in the comment must not open a text, or the semicolons after it would be taken as
    // part of that text.
    EXPECT_EQ(s[0], "CREATE TABLE A (X NUMBER)");
    // The semicolon after x ends a line but stands inside quotes, so it does not split; the one
    // followed by a blank does.
    EXPECT_EQ(s[1], "INSERT INTO A VALUES ('x;\n y')");
    // The doubled quote stays doubled, as the statement is passed on unchanged.
    EXPECT_EQ(s[2], "INSERT INTO A VALUES ('it''s;')");
    // The end of the input closes a statement as well.
    EXPECT_EQ(s[3], "SELECT 1 FROM DUAL");
}

}  // namespace
}  // namespace telvane_data_test
