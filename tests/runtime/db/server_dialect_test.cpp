// The system's Oracle statements give the same results on the embedded file
// and on a database server.

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "runtime/base/text.h"
#include "tests/runtime/db/server_fixture.h"

namespace rt::db::testing {
namespace {

using SameOnBothDrivers = DriverTest;
// The macro instantiates the suite once per driver, so every TEST_P below runs as an Embedded and
// as a Server test. Without a usable test server the Server half is skipped in SetUp rather than
// failed.
TELVANE_BOTH_DRIVERS(SameOnBothDrivers);

// `expected` is the text that scalar() gives back, so a case checks the value and also how a
// number is written as text: 7 / 2 must read 3.5 and TO_CHAR(0.5) must read .5 without a leading
// zero.
struct Case {
    const char* expr;
    const char* expected;  // "<null>" for null
};

TEST_P(SameOnBothDrivers, ErrorsUseOracleNumbers) {
    // The columns are chosen for the limits they set. 'abcd' is one character too long for r.
    // NUMBER(4,1) leaves three digits before the point, so 12345 does not fit, while 2.25 does
    // once it is rounded to 2.3.
    exec("CREATE TABLE k (r VARCHAR2(3) NOT NULL, n NUMBER(4,1))");
    // A code of 0 means that the number is not compared; such a case must still fail and leave a
    // text.
    const struct {
        const char* sql;
        long code;
    } cases[] = {
        {"SELECT TO_NUMBER('12a') FROM DUAL", 1722}, {"SELECT 10 / 0 FROM DUAL", 1476},
        {"SELECT SQRT(-1) FROM DUAL", 1428},         {"INSERT INTO k VALUES ('abcd', 1)", 12899},
        {"INSERT INTO k VALUES ('a', 12345)", 1438}, {"INSERT INTO k VALUES ('a', 'many')", 1722},
        {"SELECT a FROM no_such_table", 0},          {"DELETE FROM k; DELETE FROM k", 911},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tran.ExecuteImmediate(c.sql), -1) << c.sql;
        if (c.code) {
            EXPECT_EQ(tran.SQLDBCode, c.code) << c.sql << ": " << tran.SQLErrText;
        }
        EXPECT_FALSE(tran.SQLErrText.empty());
    }
    // '' is NULL, so a NOT NULL column refuses it.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO k VALUES ('', 1)"), -1);
    // The empty string arrives here as a bound value instead of a literal, and has to count as
    // null on this path too.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO k VALUES (?, 1)", {std::string()}), -1);
    // None of the failures is left pending or blocks what follows.
    exec("INSERT INTO k VALUES ('ok', 2.25)");
    EXPECT_EQ(scalar("SELECT n FROM k"), on_server() ? "2.3" : "2.3");
    // Comparing with '' is comparing with null, which is true for no row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM k WHERE r = ''"), "0");
}

TEST_P(SameOnBothDrivers, SysdateMinusAndQualifiedUpdateTargets) {
    exec("CREATE TABLE TBL (tab_name VARCHAR2(30), cre_date DATE, n NUMBER)");
    // The odd spacing and the lower-case sysdate are part of the check: blanks around the
    // statement are accepted, and the blank inside ' K7' belongs to the value.
    exec(" INSERT INTO tbl( tab_name, cre_date, n)  VALUES ( ' K7',   sysdate, 1 )  ");
    exec("INSERT INTO tbl VALUES ('K8', SYSDATE, 2)");
    // An rt::Value target keeps the kind of the column, so the kind check below can tell a real
    // date from a text that looks like one.
    rt::Value when;
    ASSERT_EQ(tran.SelectInto("SELECT cre_date FROM TBL WHERE n = 1", {}, {&when}), 0)
        << tran.SQLErrText;
    ASSERT_EQ(when.kind(), rt::ValueKind::Date);
    std::time_t now = std::time(nullptr);
    std::tm* lt = std::localtime(&now);
    // tm_year counts from 1900. Comparing just the year leaves room for the time between the
    // insert and this line.
    EXPECT_EQ(when.to_date().year, lt->tm_year + 1900);
    // Inside quotes the word is plain text and must not turn into the current time.
    EXPECT_EQ(scalar("SELECT 'SYSDATE' FROM DUAL"), "SYSDATE");
    // The table holds n = 1 and n = 2; taking away 1 leaves one row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT n FROM tbl MINUS SELECT 1 FROM DUAL) x"), "1");
    // Oracle lets SET name its column through the table or its alias. K8 goes from 2 to 5 here,
    // then to 6 under the name K9 in the next statement.
    exec("UPDATE tbl SET tbl.n = 5 WHERE tab_name = 'K8'");
    exec("UPDATE tbl x SET x.n = x.n + 1, x.tab_name = 'K9' WHERE x.n = 5");
    // K7 still has n = 1, so exactly one row passes the condition, as SelectInto requires.
    EXPECT_EQ(scalar("SELECT tab_name || '/' || n FROM tbl WHERE n > 2"), "K9/6");
}

TEST_P(SameOnBothDrivers, CatalogueHasUpperCaseNamesAndOracleTypes) {
    exec("CREATE TABLE qdt_x (SchCd VARCHAR2(11), Boys NUMBER(6), Ratio NUMBER(5,2), Reg DATE)");
    // The names were created in mixed case without quotes and are looked up in upper case.
    // COLUMN_ID gives the order of creation, on which the comparison with `expected` depends.
    Cursor c = tran.Declare(
        "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE FROM "
        "ALL_TAB_COLUMNS WHERE TABLE_NAME = ? ORDER BY COLUMN_ID");
    ASSERT_EQ(c.Open({"QDT_X"}), 0) << tran.SQLErrText;
    std::vector<std::string> got;
    std::string name, type;
    // These may be null, and a null prints as nothing. That is why the expected lines for VARCHAR2
    // and DATE end in two blanks.
    rt::Value len, prec, scale;
    while (c.Fetch({&name, &type, &len, &prec, &scale}) == 0)
        got.push_back(name + " " + type + " " + len.to_string() + " " + prec.to_string() + " " +
                      scale.to_string());
    // NUMBER reports a length of 22 and DATE one of 7 whatever was declared. Boys, declared
    // without a scale, has scale 0 and not null.
    const std::vector<std::string> expected = {"SCHCD VARCHAR2 11  ", "BOYS NUMBER 22 6 0",
                                               "RATIO NUMBER 22 5 2", "REG DATE 7  "};
    EXPECT_EQ(got, expected);
}

// A user's table takes the name of a type the layer converts to (on the
// server a table is also a type of its name): the layer's own conversions
// still mean the built-in types.
TEST_P(SameOnBothDrivers, TablesNamedLikeTypesChangeNoConversion) {
    exec("CREATE TABLE TEXT (a NUMBER)");
    exec("CREATE TABLE bpchar (a NUMBER)");
    exec("CREATE TABLE regtype (a NUMBER)");
    exec("CREATE TABLE notes (n NUMBER, body LONG, v VARCHAR2(5))");
    exec("INSERT INTO notes VALUES (0.5, 'long text', '10')");
    // The dialect script runs again over them (as an update of its functions
    // would) through the program's own connection.
    if (on_server()) {
        ASSERT_EQ(tran.run_server_script(read_text_file(std::filesystem::path(TELVANE_SOURCE_DIR) /
                                                        "data/sql/server.sql")),
                  0)
            << tran.SQLErrText;
    }
    const Case cases[] = {
        {"SELECT 5 || 'x' FROM DUAL", "5x"},
        {"SELECT n || '%' FROM notes", ".5%"},
        {"SELECT n || body FROM notes", ".5long text"},
        {"SELECT 1 || 2 FROM DUAL", "12"},
        {"SELECT TO_CHAR(n) FROM notes", ".5"},
        {"SELECT LPAD(5, 3, '0') FROM DUAL", "005"},
        {"SELECT CASE WHEN 'a ' = 'a' THEN 'y' ELSE 'n' END FROM DUAL", "y"},
        {"SELECT GREATEST('10', 9) FROM DUAL", "9"},
        {"SELECT DECODE(2, '02', 'y', 'n') FROM DUAL", "n"},
        {"SELECT COUNT(*) FROM notes WHERE v > 9", "1"},
        {"SELECT TO_CHAR(TO_DATE('05-01-2024', 'DD-MM-YYYY'), 'fmMonth DD') FROM DUAL",
         "January 5"},
        {"SELECT TO_CHAR(1234.5, '$9,999.99') FROM DUAL", " $1,234.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(scalar(c.expr), c.expected) << c.expr;
    exec("CREATE TABLE later (body LONG)");
    exec("INSERT INTO later VALUES ('kept')");
    EXPECT_EQ(scalar("SELECT body FROM later"), "kept");
}

// Several users at once: a reader never waits for a writer, and a write
// lock that cannot be had fails within the timeout with a clear text,
// leaving the waiting session usable.
TEST_P(SameOnBothDrivers, ALockThatCannotBeHadFailsWithinSeconds) {
    exec("CREATE TABLE q (id NUMBER(6) PRIMARY KEY, label VARCHAR2(20))");
    exec("INSERT INTO q VALUES (1, 'first')");
    // The row must be committed before the second session looks, or that session would find no row
    // to read or to wait for.
    exec("COMMIT");
    Transaction other;
    same_login(other);
    // Set before Connect. 300 ms lies far enough below the three seconds allowed further down that
    // a slow machine does not fail the test.
    other.busy_timeout_ms = 300;
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;

    exec("UPDATE q SET label = 'mine' WHERE id = 1");  // pending: holds the lock
    // The other user still reads the committed row.
    std::string label;
    ASSERT_EQ(other.SelectInto("SELECT label FROM q WHERE id = 1", {}, {&label}), 0)
        << other.SQLErrText;
    EXPECT_EQ(label, "first");
    // A steady clock, since a change of the system time during the wait would distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(other.ExecuteImmediate("UPDATE q SET label = 'theirs' WHERE id = 1"), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(3));
    // Either wording is accepted on either driver: Oracle's number for a busy resource, or a text
    // that says locked.
    EXPECT_TRUE(other.SQLErrText.find("ORA-00054") != std::string::npos ||
                other.SQLErrText.find("locked") != std::string::npos)
        << other.SQLErrText;
    exec("COMMIT");
    // Nothing of the failure stays behind: the other session goes on.
    EXPECT_EQ(other.ExecuteImmediate("UPDATE q SET label = 'theirs' WHERE id = 1"), 0)
        << other.SQLErrText;
    // Without this commit the first session would still read its own committed 'mine'.
    EXPECT_EQ(other.Commit(), 0);
    EXPECT_EQ(scalar("SELECT label FROM q WHERE id = 1"), "theirs");
}

// Texts sort and compare byte by byte, as Oracle's binary order and the file
// have it, also on a database created with a language's collation (where 'B'
// would follow 'ab' and '_z' come first).
TEST(ServerCollation, TextColumnsSortInBinaryOrderWhateverTheDatabaseCollation) {
    const TestServer& srv = test_server();
    if (!srv.skip.empty()) GTEST_SKIP() << "database server: " << srv.skip;
    // The process id keeps test programs that run at the same time from using one name.
    const std::string db = "tv_collate_" + std::to_string(::getpid());
    // PostgreSQL accepts a locale that differs from the template's just for template0, so the copy
    // cannot be made from the default template.
    const std::string made = server_admin(
        "postgres",
        "CREATE DATABASE " + db +
            " TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US' LOCALE 'C.UTF-8'");
    if (!made.empty()) GTEST_SKIP() << "no language collation on this server: " << made;
    // The destructor also runs when an ASSERT leaves the test early. `drop` is declared before
    // `tran` and so destroyed after it, and FORCE ends any session that is still connected.
    struct Drop {
        std::string name;
        ~Drop() { server_admin("postgres", "DROP DATABASE " + name + " WITH (FORCE)"); }
    } drop{db};
    // The dialect script goes in before the first connection, because the statements below use
    // Oracle types and ALL_TAB_COLUMNS. An empty result from server_admin means success.
    ASSERT_EQ(server_admin(db, read_text_file(std::filesystem::path(TELVANE_SOURCE_DIR) /
                                              "data/sql/server.sql")),
              "");
    Transaction tran;
    tran.DBMS = "O72 ORACLE v7.2";
    tran.LogID = srv.user;
    tran.LogPass = srv.password;
    tran.DBParm = "Connectstring='DSN=" + server_text_for(db) + "'";
    ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    // An ASSERT inside a lambda returns from the lambda alone, so after a failed statement the
    // test is marked failed but goes on.
    auto exec = [&](const std::string& sql) {
        ASSERT_EQ(tran.ExecuteImmediate(sql), 0) << sql << ": " << tran.SQLErrText;
    };
    auto scalar = [&](const std::string& sql) {
        std::string v;
        EXPECT_EQ(tran.SelectInto(sql, {}, {&v}), 0) << sql << ": " << tran.SQLErrText;
        return v;
    };
    // One column for each kind of text type, since each must sort in binary order. 'a b' just
    // fills the CHAR(3); shorter values are padded with blanks, which RTRIM removes again in the
    // check.
    exec("CREATE TABLE names (id NUMBER(3), v VARCHAR2(10), c CHAR(3), n NVARCHAR2(10 CHAR))");
    const char* values[] = {"a", "B", "a b", "ab", "_z"};
    long id = 0;
    for (const char* v : values)
        ASSERT_EQ(tran.ExecuteImmediate("INSERT INTO names VALUES (?, ?, ?, ?)",
                                        {++id, rt::Value(v), rt::Value(v), rt::Value(v)}),
                  0)
            << tran.SQLErrText;
    // The type of w comes from an expression here and not from a column definition. PostgreSQL can
    // refuse to compare two columns whose collations differ, so the join on v = w below also tests
    // that both have the same one.
    exec("CREATE TABLE copied AS SELECT id, CAST(v AS VARCHAR2(10)) AS w FROM names");
    // By byte value B is 0x42, _ is 0x5F and a is 0x61, and the blank in 'a b' (0x20) sorts before
    // the b of 'ab' (0x62).
    const std::string binary = "B,_z,a,a b,ab";
    EXPECT_EQ(scalar("SELECT string_agg(v, ',' ORDER BY v) FROM names"), binary);
    EXPECT_EQ(scalar("SELECT string_agg(n, ',' ORDER BY n) FROM names"), binary);
    EXPECT_EQ(scalar("SELECT string_agg(RTRIM(c), ',' ORDER BY c) FROM names"), binary);
    // B and _z are the two values below 'a' in byte order.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names WHERE v < 'a'"), "2");
    EXPECT_EQ(scalar("SELECT MAX(v) FROM names"), "ab");
    // A column compared with another table's, and with the catalogue's names.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names, copied WHERE names.id = copied.id AND v = w"),
              "5");
    // No table has one of these names, so 0 is expected; the point is that the comparison with the
    // catalogue's column runs at all.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names, ALL_TAB_COLUMNS WHERE UPPER(v) = TABLE_NAME"),
              "0");
    tran.Disconnect();
}

}  // namespace
}  // namespace rt::db::testing
