// Oracle statements and functions running unchanged on the embedded file
// and on a database server, with the same results on both.

#include "runtime/db/dialect.h"

#include <ctime>

#include "runtime/base/text.h"
#include "tests/runtime/db/server_fixture.h"

namespace rt::db::testing {
namespace {

using OracleDialect = DriverTest;
// Sends statements written for Oracle through one Transaction, on the embedded file and on a
// server, and compares what comes back as text. Most tests walk a table of cases: the loop
// completes each expression to a statement, runs it, and holds the result or the start of the
// error against the expected string. Where the two engines cannot agree, on_server() picks the
// check. The final test needs no connection and compares the text that dialect::rewrite produces.
TELVANE_BOTH_DRIVERS(OracleDialect);

// The meaning of expr depends on the test: an expression to select, a whole statement, an ORDER BY
// list or a WHERE condition. In the error test, expected holds the ORA code instead of a value.
struct Case {
    const char* expr;
    const char* expected;  // "<null>" for null
};

TEST_P(OracleDialect, FunctionsFollowOracleSemantics) {
    // Positions count characters from 1, and a negative start counts from the end. 'OR' stands at
    // 2, 5 and 14 in 'CORPORATE FLOOR': from position 3 the second match is 14, while from -3 the
    // search runs backwards from position 13, meets 5 and then 2. Where no characters are left the
    // result is null and not an empty text, as in SUBSTR('ABC', 5) or TRIM of blanks.
    const Case cases[] = {
        {"NVL(NULL, 'x')", "x"},
        {"NVL('', 'x')", "x"},  // '' is null
        {"NVL(5, 0)", "5"},
        {"NVL2(NULL, 'a', 'b')", "b"},
        {"NVL2(1, 'a', 'b')", "a"},
        {"DECODE(2, 1, 'one', 2, 'two', 'other')", "two"},
        {"DECODE(9, 1, 'one', 'other')", "other"},
        {"DECODE(NULL, NULL, 'null matches')", "null matches"},
        {"DECODE(3, 1, 'one')", "<null>"},
        {"SUBSTR('ABCDEF', 2, 3)", "BCD"},
        {"SUBSTR('ABCDEF', 0, 2)", "AB"},  // start 0 acts as 1
        {"SUBSTR('ABCDEF', -2)", "EF"},
        {"SUBSTR('ABCDEF', -3, 2)", "DE"},
        {"SUBSTR('ABC', 5)", "<null>"},
        {"SUBSTR('ABC', 1, 0)", "<null>"},
        {"SUBSTR(12345, 2, 2)", "23"},
        {"SUBSTR('\u00e4bcd\u00e9', 2, 3)", "bcd"},  // characters, not bytes
        {"SUBSTR('\u00e4bcd\u00e9', -1)", "\u00e9"},
        {"SUBSTR('ABCDEF', 5, 9)", "EF"},
        {"INSTR('CORPORATE FLOOR', 'OR')", "2"},
        {"INSTR('CORPORATE FLOOR', 'OR', 3, 2)", "14"},
        {"INSTR('CORPORATE FLOOR', 'OR', -3, 2)", "2"},
        {"INSTR('ABC', 'Z')", "0"},
        {"LENGTH('abc')", "3"},
        {"LENGTH('')", "<null>"},
        {"TRIM('  a b  ')", "a b"},
        {"LTRIM('xxabcxx', 'x')", "abcxx"},
        {"RTRIM('xxabcxx', 'x')", "xxabc"},
        {"LTRIM('   ')", "<null>"},
        {"RTRIM('abc  ')", "abc"},
        {"UPPER('mixed Case')", "MIXED CASE"},
        {"LOWER('MIXED Case')", "mixed case"},
        {"INITCAP('the sOUTH-west district')", "The South-West District"},
        {"LPAD('7', 3, '0')", "007"},
        {"LPAD('abcdef', 3)", "abc"},
        {"RPAD('ab', 5, '*-')", "ab*-*"},
        {"CONCAT('a', NULL)", "a"},
        {"'a' || NULL || 'b'", "ab"},
        {"'n=' || (1 + 2) || '.'", "n=3."},
        {"UPPER('x') || LOWER('Y')", "Xy"},
        {"'it''s' || '|'", "it's|"},
        {"TO_CHAR(1234.5, '9,999.99')", " 1,234.50"},
        {"TO_CHAR(5, '000')", " 005"},
        {"TO_CHAR(-3.14159, 'FM990.00')", "-3.14"},
        {"TO_CHAR(0.5)", ".5"},
        {"TO_CHAR(42)", "42"},
        {"TO_CHAR(12345, '999')", "#####"},
        {"TO_CHAR(TO_DATE('2001-03-09', 'YYYY-MM-DD'), 'DD/MM/YYYY')", "09/03/2001"},
        {"TO_CHAR(TO_DATE('09-MAR-2001'), 'Mon DD, YYYY')", "Mar 09, 2001"},
        {"TO_CHAR(TO_DATE('2001-03-09 14:05:00', 'YYYY-MM-DD HH24:MI:SS'), 'HH:MI AM')",
         "02:05 PM"},
        {"TO_DATE('15-AUG-1947', 'DD-MON-YYYY')", "1947-08-15 00:00:00"},
        {"TO_NUMBER(' 12.5 ')", "12.5"},
        {"TO_NUMBER('1,234', '9,999')", "1234"},
        {"ROUND(2.5)", "3"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(1.005, 2)", "1.01"},
        {"ROUND(1234.5678, -2)", "1200"},
        {"TRUNC(-7.9)", "-7"},
        {"TRUNC(7.987, 2)", "7.98"},
        {"TRUNC(TO_DATE('2001-03-09 18:30', 'YYYY-MM-DD HH24:MI'))", "2001-03-09 00:00:00"},
        {"TRUNC(TO_DATE('2001-03-09', 'YYYY-MM-DD'), 'MM')", "2001-03-01 00:00:00"},
        {"ROUND(TO_DATE('2001-03-09 18:30', 'YYYY-MM-DD HH24:MI'))", "2001-03-10 00:00:00"},
        {"MOD(11, 4)", "3"},
        {"MOD(-11, 4)", "-3"},
        {"MOD(5, 0)", "5"},
        {"MOD(7.5, 2)", "1.5"},
        {"ABS(-4)", "4"},
        {"ABS('-2.5')", "2.5"},
        {"POWER(2, 10)", "1024"},
        {"POWER(9, 0.5)", "3"},
        {"SQRT(16)", "4"},
        {"SIGN(-0.1)", "-1"},
        {"CEIL(2.1)", "3"},
        {"FLOOR(-2.1)", "-3"},
        {"GREATEST(3, 7, 5)", "7"},
        {"LEAST('b', 'a', 'c')", "a"},
        {"GREATEST(1, NULL)", "<null>"},
        {"7 / 2", "3.5"},  // Oracle divides exactly
        {"10 - 6 / 4 * 2", "7"},
        {"(SELECT DUMMY FROM DUAL)", "X"},
        {"DECODE(1, 1, DECODE(2, 2, 'inner'), 'outer')", "inner"},
        {"LENGTH('\u00e4b')", "2"},
        {"NULL || NULL", "<null>"},
        {"'n=' || 5", "n=5"},
        {"UPPER('abc') || LOWER('DEF')", "ABCdef"},
        {"TRIM('  x  ')", "x"},
        {"TRIM('   ')", "<null>"},
        {"LTRIM('xxabc', 'x')", "abc"},
        {"RTRIM('abcyy', 'y')", "abc"},
        {"RPAD('ab', 4, '*')", "ab**"},
        {"REPLACE('a-b-c', '-')", "abc"},
        {"REPLACE('a-b', '-', '+')", "a+b"},
        {"INITCAP('hello world')", "Hello World"},
        {"TO_NUMBER('12.50')", "12.5"},
        {"TO_NUMBER(' 7 ')", "7"},
        {"TO_CHAR(12)", "12"},
        {"TO_CHAR(1234.5, '9999.99')", " 1234.50"},
        {"TO_CHAR(TO_DATE('2001-03-09 14:05:06', 'YYYY-MM-DD HH24:MI:SS'), 'DD/MM/YYYY HH24:MI')",
         "09/03/2001 14:05"},
        {"TO_CHAR(TRUNC(TO_DATE('2001-03-09 14:05', 'YYYY-MM-DD HH24:MI')), 'YYYY-MM-DD HH24:MI')",
         "2001-03-09 00:00"},
        {"TO_CHAR(TRUNC(TO_DATE('2001-03-09', 'YYYY-MM-DD'), 'MM'), 'YYYY-MM-DD')", "2001-03-01"},
        {"ROUND(3.14159, 2)", "3.14"},
        {"TRUNC(3.999, 1)", "3.9"},
        {"MOD(7, 3)", "1"},
        {"MOD(-7, 3)", "-1"},
        {"SIGN(-3)", "-1"},
        {"CASE WHEN 'abc' = 'ABC' THEN 'y' ELSE 'n' END", "n"},
        {"CASE WHEN 'abc' LIKE 'A%' THEN 'y' ELSE 'n' END", "n"},
        {"UPPER('\u00e4\u00f6\u00fc')", "\u00c4\u00d6\u00dc"},
    };
    // A number fetched as a number shows its leading zero, but one turned into text inside the
    // statement does not: TO_CHAR(0.5) gives ".5", while POWER or MOD results arrive as numbers,
    // such as "1.5". Dates arrive as "YYYY-MM-DD HH24:MI:SS", with the time present even when it
    // is midnight.
    for (const Case& c : cases) {
        EXPECT_EQ(scalar(std::string("SELECT ") + c.expr + " FROM DUAL"), c.expected) << c.expr;
    }
    // A place count far beyond a double's digits (the file's own ROUND; the
    // server refuses one outside an integer) changes nothing, or rounds all away.
    if (!on_server()) {
        // Both calls must cope with a count that fits no integer type. A huge positive one keeps
        // 12.5 as it is; a huge negative one cuts off all digits and leaves 0.
        EXPECT_EQ(scalar("SELECT ROUND(12.5, 2e300) FROM DUAL"), "12.5");
        EXPECT_EQ(scalar("SELECT TRUNC(12.5, -2e300) FROM DUAL"), "0");
    }
}

TEST_P(OracleDialect, FunctionErrorsUseOracleTexts) {
    // The date codes tell three mistakes apart. Day 0 or 32 exists in no month (ORA-01847), 31 or
    // 30 February is a possible day in the wrong month (ORA-01839), and month 0 or 13 is
    // ORA-01843. The texts '0x1A' and 'inf' are there because C's strtod reads them as numbers,
    // which Oracle's conversion must not do.
    const Case cases[] = {
        {"SQRT(-1)", "ORA-01428"},
        {"TO_NUMBER('12a')", "ORA-01722"},
        {"ABS('abc')", "ORA-01722"},
        {"TO_DATE('31-02-2001', 'DD-MM-YYYY')", "ORA-01839"},
        {"TO_DATE('32-01-2001', 'DD-MM-YYYY')", "ORA-01847"},
        {"TO_DATE('30-02-2024', 'DD-MM-YYYY')", "ORA-01839"},
        {"TO_DATE('00-01-2001', 'DD-MM-YYYY')", "ORA-01847"},
        {"TO_DATE('2001-00-01', 'YYYY-MM-DD')", "ORA-01843"},
        {"10 / 0", "ORA-01476"},
        {"1 / (2 - 2)", "ORA-01476"},
        {"MOD(7, 2) / 0.0", "ORA-01476"},
        {"'x' + 1", "ORA-01722"},
        {"2 * 'x'", "ORA-01722"},
        {"TO_NUMBER('0x1A')", "ORA-01722"},
        {"TO_NUMBER('inf')", "ORA-01722"},
        {"TO_NUMBER('1e')", "ORA-01722"},
        {"CASE WHEN 'x' = 5 THEN 1 END", "ORA-01722"},
        {"DECODE('x', 1, 'y', 'n')", "ORA-01722"},
        {"GREATEST(1, 'x')", "ORA-01722"},
        {"TO_DATE('2001/13/01', 'YYYY/MM/DD')", "ORA-01843"},
        {"TO_CHAR(5, 'XYZ')", "ORA-01481"},
    };
    for (const Case& c : cases) {
        // The target starts with a known text, so the last check of the loop shows that a failed
        // select leaves the caller's variable alone.
        rt::NString v = "unchanged";
        EXPECT_EQ(tran.SelectInto(std::string("SELECT ") + c.expr + " FROM DUAL", {}, {&v}), -1)
            << c.expr;
        // An ORA code with its prefix is nine characters long. Just these are compared, since the
        // rest of the message is not part of the rule tested here.
        EXPECT_EQ(tran.SQLErrText.substr(0, 9), c.expected) << c.expr << ": " << tran.SQLErrText;
        EXPECT_EQ(v, "unchanged");
    }
}

TEST_P(OracleDialect, SysdateIsTheLocalDateAndTime) {
    exec("CREATE TABLE TBL (tab_name VARCHAR2(30), cre_date DATE)");
    exec(" INSERT INTO tbl( tab_name, cre_date)  VALUES ( ' K7',   sysdate )  ");
    rt::Value when;
    // Fetching into a Value keeps the column's kind, so this shows that SYSDATE was stored as a
    // date and not as a text that looks like one.
    ASSERT_EQ(tran.SelectInto("SELECT cre_date FROM TBL", {}, {&when}), 0) << tran.SQLErrText;
    ASSERT_EQ(when.kind(), rt::ValueKind::Date);
    std::time_t now = std::time(nullptr);
    std::tm* lt = std::localtime(&now);
    // The C library counts years from 1900 and months from 0, hence the two corrections. The
    // comparison stops at the day because the clock moves on between the insert and the reading
    // here.
    EXPECT_EQ(when.to_date().year, lt->tm_year + 1900);
    EXPECT_EQ(when.to_date().month, lt->tm_mon + 1);
    EXPECT_EQ(when.to_date().day, lt->tm_mday);
    // Inside quotes SYSDATE stays a word.
    EXPECT_EQ(scalar("SELECT 'SYSDATE' FROM DUAL"), "SYSDATE");
    EXPECT_EQ(scalar("SELECT TO_CHAR(SYSDATE, 'YYYY') FROM DUAL"),
              std::to_string(lt->tm_year + 1900));
}

TEST_P(OracleDialect, ComparisonAndLikeAreCaseSensitive) {
    exec("CREATE TABLE names (n VARCHAR2(10))");
    // Three spellings of one word and a fourth name are enough to tell the rules apart. 'A%' finds
    // Alpha and ALPHA, '_lpha' finds Alpha and alpha, and with UPPER all three match. SQLite's
    // LIKE ignores ASCII case by default and would count 3 for the first of these.
    for (const char* n : {"Alpha", "alpha", "ALPHA", "beta"})
        exec("INSERT INTO names VALUES (?)", {n});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names WHERE n = 'alpha'"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names WHERE n LIKE 'A%'"), "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names WHERE n LIKE '_lpha'"), "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names WHERE UPPER(n) LIKE 'A%'"), "3");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM names WHERE n > 'Z'"), "2");  // lower case sorts after
}

TEST_P(OracleDialect, EmptyTextIsNull) {
    exec("CREATE TABLE t (a VARCHAR2(5), b VARCHAR2(5) NOT NULL)");
    exec("INSERT INTO t VALUES ('', 'x')");
    // The same rule must hold for a bound value, which no rewriting of the statement's text can
    // reach. The literal '' above and this empty string both have to arrive as null.
    exec("INSERT INTO t VALUES (?, 'y')", {std::string()});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE a IS NULL"), "2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE a = ''"), "0");  // = null matches nothing
    // An empty text is refused by a NOT NULL column, because it is null by the time the constraint
    // is checked.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO t VALUES ('a', '')"), -1);
    // In the engine's words or Oracle's (ORA-01400).
    EXPECT_TRUE(tran.SQLErrText.find("NOT NULL") != std::string::npos || tran.SQLDBCode == 1400)
        << tran.SQLErrText;
}

TEST_P(OracleDialect, DeclaredSizesAreEnforced) {
    exec(
        "Create table K1 (Range VARCHAR2(15) NOT NULL ,AGE VARCHAR2(30) NOT NULL, Frequency "
        "number(10) ) ");
    exec("INSERT INTO K1 VALUES ('0-10', 'x', 12)");

    // The value is 16 characters long for a column of 15, one too many. The code is the same on
    // both drivers, but the full text is compared on the file alone; for the server the first 37
    // characters are taken, which end with the word "column".
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO K1 VALUES ('0123456789ABCDEF', 'x', 1)"), -1);
    EXPECT_EQ(tran.SQLDBCode, 12899);
    // The server's error for a too long value names no column, so only the
    // file's text can say which one and by how much.
    if (!on_server())
        EXPECT_EQ(tran.SQLErrText,
                  "ORA-12899: value too large for column \"ANALYST\".\"K1\".\"RANGE\" (actual: "
                  "16, maximum: 15)");
    else
        EXPECT_EQ(tran.SQLErrText.substr(0, 37), "ORA-12899: value too large for column");

    // Eleven digits do not fit NUMBER(10). The UPDATE after it shows that the check guards changes
    // as well as new rows.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO K1 VALUES ('a', 'x', 12345678901)"), -1);
    EXPECT_EQ(tran.SQLErrText,
              "ORA-01438: value larger than specified precision allowed for this column");
    EXPECT_EQ(tran.ExecuteImmediate("UPDATE K1 SET Frequency = 99999999999"), -1);
    EXPECT_EQ(tran.SQLDBCode, 1438);
    // The text must fail as a number that cannot be read, ORA-01722, and not as one that is too
    // large.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO K1 VALUES ('a', 'x', 'many')"), -1);
    EXPECT_EQ(tran.SQLDBCode, 1722);
    // Characters are counted, not bytes.
    exec("INSERT INTO K1 VALUES (?, 'x', 1)", {"\u0926\u0947\u0935\u0928\u093e"});
    // The two rows are the first insert and the last one. The refused statements between them
    // stored nothing and did not stop the transaction from going on.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM K1"), "2");
}

TEST_P(OracleDialect, NumberScaleRoundsOnWrite) {
    exec("CREATE TABLE m (id INTEGER, v NUMBER(6,2), w NUMBER(3))");
    // Halves round away from zero, so 2.5 becomes 3 in a column without decimals, while 3.14159 is
    // cut to the two places of NUMBER(6,2).
    exec("INSERT INTO m VALUES (1, 3.14159, 2.5)");
    EXPECT_EQ(scalar("SELECT v FROM m WHERE id = 1"), "3.14");
    EXPECT_EQ(scalar("SELECT w FROM m WHERE id = 1"), "3");
    // The update works on the stored 3.14, not on the 3.14159 once given: 3.14 * 2 + 0.004999 is
    // 6.284999 and rounds to 6.28. From the unrounded number it would be 6.29. The 998.6 becomes
    // 999, the largest value NUMBER(3) takes.
    exec("UPDATE m SET v = v * 2 + 0.004999, w = 998.6 WHERE id = 1");
    EXPECT_EQ(scalar("SELECT v FROM m WHERE id = 1"), "6.28");
    EXPECT_EQ(scalar("SELECT w FROM m WHERE id = 1"), "999");
    // Rounded first, then checked: 9999.995 becomes 10000.00, too large.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO m VALUES (2, 9999.995, 1)"), -1);
    EXPECT_EQ(tran.SQLDBCode, 1438);
    // Just below the limit: 9999.994 rounds down to 9999.99, which still has four digits before
    // the point.
    exec("INSERT INTO m VALUES (3, 9999.994, 1)");
    EXPECT_EQ(scalar("SELECT v FROM m WHERE id = 3"), "9999.99");
}

// Whole numbers take a shorter way through the size checks and the rounding
// than reals and texts; both ways must agree at the limits.
TEST_P(OracleDialect, SizeChecksAgreeForWholeNumbersRealsAndTexts) {
    exec("CREATE TABLE f (id INTEGER, n NUMBER(3), d NUMBER(6,2), big NUMBER(17), t VARCHAR2(3))");
    struct Case {
        const char* column;
        rt::Value value;
        const char* stored;  // null: refused with ORA-01438 or ORA-12899
    };
    // The limits are tested after rounding: 999.4 fits NUMBER(3) as 999, but 999.5 becomes 1000
    // and is refused. NUMBER(6,2) leaves four digits before the point, so 10000 is too large.
    // Seventeen nines lie beyond what a double holds exactly and would turn into 1e17, so they
    // must stay a whole number on the whole way. The three characters that fit VARCHAR2(3) take
    // nine bytes in UTF-8, which shows that characters are counted.
    const Case cases[] = {
        {"n", 999, "999"},
        {"n", -999, "-999"},
        {"n", 1000, nullptr},
        {"n", -1000, nullptr},
        {"n", 999.0, "999"},
        {"n", 999.4, "999"},
        {"n", 999.5, nullptr},
        {"n", -999.5, nullptr},
        {"n", "12", "12"},
        {"d", 9999, "9999"},
        {"d", 10000, nullptr},
        {"d", 2.675, "2.68"},
        {"big", 99999999999999999LL, "99999999999999999"},
        {"big", 1e17, nullptr},
        {"t", "\u0926\u0947\u0935", "\u0926\u0947\u0935"},
        {"t", "abcd", nullptr},
    };
    long id = 0;
    for (const Case& c : cases) {
        // The number goes up for refused cases too, so each lookup below finds the row of its own
        // case.
        ++id;
        // A column name cannot be bound as a value, so it is joined into the statement; the values
        // themselves are bound.
        const std::string col = c.column;
        const long rc =
            tran.ExecuteImmediate("INSERT INTO f (id, " + col + ") VALUES (?, ?)", {id, c.value});
        if (!c.stored) {
            EXPECT_EQ(rc, -1) << col << " " << c.value.to_string();
            // Numbers are refused with 1438 and texts with 12899. One check serves both, as the
            // table of cases mixes the columns.
            EXPECT_TRUE(tran.SQLDBCode == 1438 || tran.SQLDBCode == 12899) << tran.SQLErrText;
            continue;
        }
        ASSERT_EQ(rc, 0) << col << " " << c.value.to_string() << ": " << tran.SQLErrText;
        EXPECT_EQ(scalar("SELECT " + col + " FROM f WHERE id = ?", {id}), c.stored)
            << col << " " << c.value.to_string();
    }
}

// A quotient carries no trailing zeros of its own: 5 / 2 is 2.5 wherever it
// goes, also into a short text column.
TEST_P(OracleDialect, QuotientsKeepOnlyTheirDigits) {
    exec("CREATE TABLE q (id INTEGER, t VARCHAR2(3), n NUMBER)");
    // The quotient goes from the SELECT straight into a text column of three characters, without
    // passing through this program. "2.5" just fits; written with trailing zeros, such as 2.5000,
    // it would be refused as too long.
    ASSERT_EQ(tran.ExecuteImmediate("INSERT INTO q (id, t, n) SELECT 1, 5 / 2, 10 / 4 FROM DUAL"),
              0)
        << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT t FROM q WHERE id = 1"), "2.5");
    EXPECT_EQ(scalar("SELECT n FROM q WHERE id = 1"), "2.5");
    // The same quotient in its two forms: as a number it reads 0.5, and joined to a text in the
    // next check it is written the Oracle way, .5.
    EXPECT_EQ(scalar("SELECT n / 5 FROM q WHERE id = 1"), "0.5");
    EXPECT_EQ(scalar("SELECT 'r=' || (n / 5) FROM q WHERE id = 1"), "r=.5");
    EXPECT_EQ(scalar("SELECT 6 / 3 FROM DUAL"), "2");
}

TEST_P(OracleDialect, CatalogueListsTablesCreatedAtRunTime) {
    exec(
        "CREATE TABLE b_gen_mast (DistCode VARCHAR2(4) NOT NULL, ac_year CHAR(7), Pupils "
        "NUMBER(8), Ratio NUMBER(5,2), Reg DATE, Note LONG, N NUMBER)");
    // The catalogue must list a view's columns with the types of the table behind them, which is
    // checked for PUPILS below.
    exec("CREATE VIEW v_mast AS SELECT DistCode, Pupils FROM b_gen_mast");

    Cursor c = tran.Declare(
        "SELECT OWNER, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
        "COLUMN_ID FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = ? ORDER BY COLUMN_ID");
    // The table was created with a lower-case name. The catalogue holds names in upper case, so
    // the lookup has to use that form.
    ASSERT_EQ(c.Open({"B_GEN_MAST"}), 0) << tran.SQLErrText;
    std::string owner, column, type, nullable;
    long length = 0, id = 0;
    // These two are null for columns that are no numbers and for a bare NUMBER, so they are
    // fetched as Value and tested with is_null. NUMBER(8) by contrast has precision 8 and scale 0.
    rt::Value precision, scale;
    std::vector<std::string> rows;
    while (c.Fetch({&owner, &column, &type, &length, &precision, &scale, &nullable, &id}) == 0)
        rows.push_back(owner + " " + column + " " + type + " " + std::to_string(length) + " " +
                       (precision.is_null() ? "-" : precision.to_string()) + " " +
                       (scale.is_null() ? "-" : scale.to_string()) + " " + nullable + " " +
                       std::to_string(id));
    // Fetch ends the loop for an error as well as for the last row. Code 100, no more rows, tells
    // that it was the end.
    EXPECT_EQ(tran.SQLCode, 100);
    c.Close();
    // OWNER is the login in upper case.
    std::vector<std::string> expected = {
        "DISTCODE VARCHAR2 4 - - N 1", "AC_YEAR CHAR 7 - - Y 2", "PUPILS NUMBER 22 8 0 Y 3",
        "RATIO NUMBER 22 5 2 Y 4",     "REG DATE 7 - - Y 5",     "NOTE LONG 0 - - Y 6",
        "N NUMBER 22 - - Y 7",
    };
    // The owner is taken from the connection's login, because the name may differ between the file
    // and the server.
    for (std::string& e : expected) e = rt::Upper(tran.LogID) + " " + e;
    EXPECT_EQ(rows, expected);

    EXPECT_EQ(scalar("SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE (TABLE_NAME = ?) AND "
                     "(COLUMN_NAME =?)",
                     {"V_MAST", "PUPILS"}),
              "NUMBER");
    // The view goes first, since a server may refuse to drop a table that a view still reads. The
    // count of 0 then shows that both left the catalogue.
    exec("DROP VIEW v_mast");
    exec("DROP TABLE b_gen_mast");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ALL_TAB_COLUMNS"), "0");
}

TEST_P(OracleDialect, LongColumnsHoldText) {
    exec("CREATE TABLE notes (body LONG)");
    // The leading zeros are the test. By SQLite's rules a column declared LONG would have numeric
    // affinity and store 123, so the type has to be turned into a text type.
    exec("INSERT INTO notes VALUES ('00123')");
    EXPECT_EQ(scalar("SELECT body FROM notes"), "00123");
}

TEST_P(OracleDialect, MinusAndQuotedUpperCaseIdentifiers) {
    // One table quotes its column in upper case and the other does not. Oracle folds unquoted
    // names to upper case, so both are the same name CODE; MINUS then takes '1' away from the
    // first table's rows and leaves '2'.
    exec("CREATE TABLE a (\"CODE\" VARCHAR2(4))");
    exec("CREATE TABLE b (code VARCHAR2(4))");
    exec("INSERT INTO a VALUES ('1')");
    exec("INSERT INTO a VALUES ('2')");
    exec("INSERT INTO b VALUES ('1')");
    EXPECT_EQ(scalar("SELECT \"CODE\" FROM a MINUS SELECT code FROM b"), "2");
    // A double-quoted word is a name, never a text: an unknown one fails.
    EXPECT_EQ(tran.ExecuteImmediate("SELECT \"NO_SUCH\" FROM a"), -1);
}

TEST_P(OracleDialect, UpdateAcceptsQualifiedTargetColumns) {
    exec(
        "CREATE TABLE Kavo2k_BlkVar (BlkCd VARCHAR2(2), Ac_Year VARCHAR2(7), Dv3 NUMBER, Dv4 "
        "NUMBER)");
    exec("CREATE TABLE KAVO2K_POPULATION (BlkCd VARCHAR2(6), Ac_Year VARCHAR2(7), TOT610B NUMBER)");
    exec("INSERT INTO Kavo2k_BlkVar VALUES ('01', '2000-01', 0, 0)");
    exec("INSERT INTO Kavo2k_BlkVar VALUES ('02', '2000-01', 0, 0)");
    exec("INSERT INTO KAVO2K_POPULATION VALUES ('010203', '2000-01', 5)");
    exec("INSERT INTO KAVO2K_POPULATION VALUES ('019999', '2000-01', 7)");
    // Both population rows begin with '01', so block 01 gets 5 + 7 = 12. Block 02 has no matching
    // rows; its Sum is null and the outer Nvl makes it 0. The update has no WHERE of its own, so
    // it counts both rows.
    exec(
        "Update Kavo2k_BlkVar Set Kavo2k_BlkVar.Dv3 = (Select Nvl( Sum( Nvl( "
        "KAVO2K_POPULATION.TOT610B ,0 ) ), 0 ) From KAVO2K_POPULATION Where  Kavo2k_BlkVar.BlkCd "
        "=  SubStr( KAVO2K_POPULATION.BlkCd, 1, 2 ) And  Kavo2k_BlkVar.Ac_Year = "
        "KAVO2K_POPULATION.Ac_Year And KAVO2K_POPULATION.TOT610B Is Not Null And "
        "KAVO2K_POPULATION.TOT610B <> 0 ) ");
    EXPECT_EQ(tran.SQLNRows, 2);
    EXPECT_EQ(scalar("SELECT Dv3 FROM Kavo2k_BlkVar WHERE BlkCd = '01'"), "12");
    EXPECT_EQ(scalar("SELECT Dv3 FROM Kavo2k_BlkVar WHERE BlkCd = '02'"), "0");
    // The target columns are named through an alias, one of them in quotes. The right-hand sides
    // see the row as it was before the update: Dv3 is still 0 there, so Dv4 becomes 1 and not 2.
    exec(
        "UPDATE Kavo2k_BlkVar b SET b.Dv3 = 1, b.\"DV4\" = b.Dv3 + 1 WHERE "
        "b.BlkCd = '02'");
    EXPECT_EQ(scalar("SELECT Dv3 || '/' || Dv4 FROM Kavo2k_BlkVar WHERE BlkCd = '02'"), "1/1");
}

// Where SQLite's own rules would give another result than Oracle's: text
// compared with or added to numbers, decimal numbers, the precedence of ||,
// number formats, date defaults, Unicode case and literal comparison.
TEST_P(OracleDialect, ExpressionsGiveOraclesResults) {
    // Where types are mixed, the deciding argument is not the same everywhere. GREATEST takes the
    // type of the first one: ('10', 9) compares texts and gives 9, (9, '10') compares numbers and
    // gives 10. DECODE compares in the type of the first search value, so 2 against '02' is a
    // comparison of texts and fails, while '02' against 2 is one of numbers and matches. Its
    // result follows the first result: DECODE(1, 10, 'ten', 0) gives the text "0".
    const Case cases[] = {
        // A text compared with a number is converted to a number.
        {"CASE WHEN '5' = 5 THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN '5' < 10 THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN 10 > '9' THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN ' 7 ' = 7 THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN '5' = 2 + 3 THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN '10' > '9' THEN 'y' ELSE 'n' END", "n"},  // two texts stay texts
        {"'5' + 1", "6"},
        {"'2.5' * 2", "5"},
        {"GREATEST('10', 9)", "9"},  // the first argument's type
        {"GREATEST(9, '10')", "10"},
        {"LEAST('10', 9)", "10"},
        {"LEAST(10, '9', 11)", "9"},
        {"DECODE(2, '02', 'y', 'n')", "n"},  // the first search value's type
        {"DECODE('02', 2, 'y', 'n')", "y"},
        {"DECODE(2, 2, 'y', 'n')", "y"},
        {"DECODE(10, 10, 'ten', 0)", "ten"},  // the first result's type
        {"DECODE(1, 10, 'ten', 0)", "0"},
        {"NVL2(1, 'a', 0)", "a"},
        {"TO_CHAR(TO_DATE('2001-03-09', 'YYYY-MM-DD'), 'RR/YY/RRRR')", "01/01/2001"},
        // A number where a text is wanted is the text Oracle writes, and back.
        {"LPAD(5, 3, '0')", "005"},
        {"UPPER(0.5)", ".5"},
        {"INSTR(12345, 3)", "3"},
        {"REPLACE(123, '2', 'x')", "1x3"},
        {"SUBSTR(0.5, 1, 2)", ".5"},
        {"CONCAT(0.5, 'x')", ".5x"},
        {"RTRIM(0.50)", ".5"},
        {"ROUND('2.567', 1)", "2.6"},
        {"TRUNC('7.9')", "7"},
        {"TO_NUMBER('-1.5e2')", "-150"},
        {"TO_NUMBER('.5')", "0.5"},
        // Decimal numbers.
        {"TRUNC(4.35, 2)", "4.35"},
        {"TRUNC(0.57, 2)", "0.57"},
        {"TRUNC(-4.35, 2)", "-4.35"},
        {"TRUNC(1234.5678, -2)", "1200"},
        {"TRUNC(0.0000001, 3)", "0"},
        {"MOD(0.3, 0.1)", "0"},
        {"MOD(-0.7, 0.2)", "-0.1"},
        {"MOD(5.5, 2)", "1.5"},
        {"ROUND(2.4999999995)", "2"},
        {"ROUND(2.675, 2)", "2.68"},
        {"ROUND(-2.675, 2)", "-2.68"},
        {"ROUND(9.995, 2)", "10"},
        {"ROUND(0.5)", "1"},
        {"ROUND(1234.5, -4)", "0"},
        {"ROUND(5555, -4)", "10000"},
        {"ROUND(1e20, 2)", "100000000000000000000"},
        // * and / before + - ||, which share one level, left to right.
        {"2 * 3 || 'x'", "6x"},
        {"'v' || 3 / 2", "v1.5"},
        {"1 + 2 || 'x'", "3x"},
        {"-1 || 'x'", "-1x"},
        {"'x' || 2 * 3 || 'y'", "x6y"},
        {"'a' || -2", "a-2"},
        {"10 - 2 || '%'", "8%"},
        {"0.5 || '%'", ".5%"},
        {"-0.25 || ''", "-.25"},
        {"LENGTH(0.5)", "2"},
        {"'n=' || NVL(NULL, 0.5)", "n=.5"},
        // Number formats.
        {"TO_CHAR(1234.5, 'FM9999.99')", "1234.5"},
        {"TO_CHAR(0.5, 'FM990.99')", "0.5"},
        {"TO_CHAR(123.45, 'FM999.009')", "123.45"},
        {"TO_CHAR(123.0, 'FM999.009')", "123.00"},
        {"TO_CHAR(1234.5, '9999.99')", " 1234.50"},  // without FM the zeros stay
        {"TO_CHAR(0, '9999')", "    0"},
        {"TO_CHAR(0.5, '99.99')", "   .50"},
        {"TO_CHAR(1234567890, '9999999999S')", "1234567890+"},
        {"TO_CHAR(-12, '9999S')", "  12-"},
        {"TO_CHAR(-12, 'S9999')", "  -12"},
        {"TO_CHAR(1.005, '9.99')", " 1.01"},
        // Unicode case mapping.
        {"UPPER('\u00e4\u00f6\u00fc')", "\u00c4\u00d6\u00dc"},
        {"LOWER('\u00c4\u00d6\u00dc \u0394')", "\u00e4\u00f6\u00fc \u03b4"},
        {"INITCAP('\u00e9COLE \u00e4rzte-\u00fcber')", "\u00c9cole \u00c4rzte-\u00dcber"},
        {"UPPER('stra\u00dfe')", "STRASSE"},
        // Two text literals compare blank-padded.
        {"CASE WHEN 'a ' = 'a' THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN 'a' = 'a  ' THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN 'a' <> 'a ' THEN 'y' ELSE 'n' END", "n"},
        {"CASE WHEN 'it''s' = 'it''s ' THEN 'y' ELSE 'n' END", "y"},
        {"CASE WHEN 'a' < 'a ' THEN 'y' ELSE 'n' END", "n"},
        {"CASE WHEN 'a ' = 'b' THEN 'y' ELSE 'n' END", "n"},
        // A literal joined by || is part of a text, which keeps its blanks.
        {"CASE WHEN 'A' || 'B ' = 'AB' THEN 'y' ELSE 'n' END", "n"},
        {"CASE WHEN 'AB' = 'A' || 'B ' THEN 'y' ELSE 'n' END", "n"},
    };
    // Several of these numbers come out wrong in plain double arithmetic. 4.35 * 100 is slightly
    // below 435, so cutting it would give 4.34; 2.675 is stored a little too small and would round
    // to 2.67; and the remainder of 0.3 by 0.1 would be nearly 0.1 instead of 0. The work has to
    // be done on the decimal digits. SQLite also binds || tighter than *, which would read 2 * 3
    // || 'x' as 2 * '3x'.
    for (const Case& c : cases) {
        EXPECT_EQ(scalar(std::string("SELECT ") + c.expr + " FROM DUAL"), c.expected) << c.expr;
    }
}

// Examples of Oracle's reference where the server's own rules differ.
TEST_P(OracleDialect, MixedTypesFormatsAndDateRoundingAsOracleHasThem) {
    // A repeated FM switches the mode off again: in 'fmDD/fmMM/YYYY HH24:MI' the day loses its
    // zero but month and hour keep theirs, giving 5/03/2024 09:04. Without FM, Month is padded to
    // nine characters, which puts three blanks after January. Rounding to a month looks at the day
    // and not at the hour: the 15th at 23:00 still goes back to the 1st, and 16 December carries
    // into the next year.
    const Case cases[] = {
        // The later arguments take the first one's type.
        {"GREATEST(1, '3.925', '2.4')", "3.925"},
        {"LEAST(1, '2.1', '.000832')", "0.000832"},
        {"GREATEST(-1, '-2', 0.5)", "0.5"},
        {"LEAST('b', 'a', 'c')", "a"},
        // || of two numbers is a text.
        {"1 || 2", "12"},
        {"0.5 || 0.25", ".5.25"},
        {"1 || NULL", "1"},
        {"LENGTH(10 || 20)", "4"},
        // The currency sign stands right before the digits.
        {"TO_CHAR(1234.5, '$9,999.99')", " $1,234.50"},
        {"TO_CHAR(-1234.5, '$9,999.99')", "-$1,234.50"},
        {"TO_CHAR(0.5, '$9.99')", "  $.50"},
        {"TO_CHAR(1234.5, 'FM$9,999.99')", "$1,234.5"},
        {"TO_CHAR(12345, '$999')", "#####"},
        // FM holds for everything after it, up to the next FM.
        {"TO_CHAR(TO_DATE('2024-01-05', 'YYYY-MM-DD'), 'fmMonth DD, YYYY')", "January 5, 2024"},
        {"TO_CHAR(TO_DATE('2024-01-05', 'YYYY-MM-DD'), 'Month DD, YYYY')", "January   05, 2024"},
        {"TO_CHAR(TO_DATE('2024-03-05 09:04', 'YYYY-MM-DD HH24:MI'), 'fmDD/fmMM/YYYY HH24:MI')",
         "5/03/2024 09:04"},
        {"TO_CHAR(TO_DATE('2024-03-05', 'YYYY-MM-DD'), 'FMDay, DD \"of\" Month')",
         "Tuesday, 5 of March"},
        // A year rounds up from 1 July, a month from the 16th.
        {"ROUND(TO_DATE('2024-07-01', 'YYYY-MM-DD'), 'YEAR')", "2025-01-01 00:00:00"},
        {"ROUND(TO_DATE('2024-06-30 23:00', 'YYYY-MM-DD HH24:MI'), 'YEAR')", "2024-01-01 00:00:00"},
        {"ROUND(TO_DATE('2024-01-16', 'YYYY-MM-DD'), 'MM')", "2024-02-01 00:00:00"},
        {"ROUND(TO_DATE('2024-01-15 23:00', 'YYYY-MM-DD HH24:MI'), 'MM')", "2024-01-01 00:00:00"},
        {"ROUND(TO_DATE('2024-12-16', 'YYYY-MM-DD'), 'MM')", "2025-01-01 00:00:00"},
        {"ROUND(TO_DATE('2024-02-29', 'YYYY-MM-DD'), 'YYYY')", "2024-01-01 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(std::string("SELECT ") + c.expr + " FROM DUAL"), c.expected) << c.expr;
}

// A subquery in FROM needs no name.
TEST_P(OracleDialect, SubqueriesInFromNeedNoName) {
    exec("CREATE TABLE m1 (a NUMBER)");
    exec("CREATE TABLE m2 (a NUMBER)");
    for (int a : {1, 2, 3}) exec("INSERT INTO m1 VALUES (?)", {a});
    exec("INSERT INTO m2 VALUES (2)");
    // With 1, 2, 3 in m1 and 2 in m2, the product of three sources is 1 * 3 * 2 = 6 rows, which
    // shows that two unnamed subqueries in one FROM do not collide. Grouping m1 by a gives three
    // groups of one row, so the nested sum is 3. The first case yields 'B' because upper case
    // sorts before lower case.
    const Case cases[] = {
        {"SELECT MIN(x) FROM (SELECT 'a' x FROM DUAL UNION ALL SELECT 'B' FROM DUAL)", "B"},
        {"SELECT COUNT(*) FROM (SELECT a FROM m1 MINUS SELECT a FROM m2)", "2"},
        {"SELECT COUNT(*) FROM (SELECT a FROM m1) WHERE a > 1", "2"},
        {"SELECT COUNT(*) FROM m2, (SELECT a FROM m1), (SELECT a FROM m1 WHERE a < 3)", "6"},
        {"SELECT SUM(n) FROM (SELECT COUNT(*) n FROM (SELECT a FROM m1) GROUP BY a)", "3"},
        {"SELECT COUNT(*) FROM m1 JOIN (SELECT a b FROM m2) ON a = b", "1"},
        // Named ones and parentheses that are no subquery in FROM stay as written.
        {"SELECT COUNT(*) FROM (SELECT a FROM m1) t WHERE t.a IN (SELECT a FROM m2)", "1"},
        {"SELECT (SELECT MAX(a) FROM m1) FROM DUAL", "3"},
        {"SELECT COUNT(*) FROM m1 WHERE a IN (SELECT a FROM m2) OR a = (SELECT 3 FROM DUAL)", "2"},
    };
    // Here expr is a complete statement and is run as it stands.
    for (const Case& c : cases) EXPECT_EQ(scalar(c.expr), c.expected) << c.expr;
    // An INSERT that reads from an unnamed subquery goes the same way: 11, 12 and 13 join the 2
    // already in m2.
    exec("INSERT INTO m2 SELECT a + 10 FROM (SELECT a FROM m1)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM m2"), "4");
}

// NULLs sort as Oracle sorts them: last going up, first going down, unless
// the statement says where.
TEST_P(OracleDialect, NullsSortLastAscendingAndFirstDescending) {
    exec("CREATE TABLE s (k NUMBER, v VARCHAR2(5))");
    // Each column has its null in a different row, so sorting by k and sorting by v cannot give
    // the same string by chance.
    const char* rows[][2] = {{"1", "b"}, {"2", nullptr}, {"3", "a"}, {nullptr, "c"}};
    for (const auto& r : rows)
        exec("INSERT INTO s VALUES (?, ?)",
             {r[0] ? rt::Value(r[0]) : rt::Value(), r[1] ? rt::Value(r[1]) : rt::Value()});
    // Joins the v of all rows in the order they arrive, with '-' for null, so one short string
    // shows the whole order. By k the rows are b, null, a and then the null key's c: "b-ac".
    auto order = [&](const std::string& by) {
        Cursor c = tran.Declare("SELECT NVL(v, '-') FROM s ORDER BY " + by);
        // An ASSERT would not compile here: it returns without a value, and this lambda returns a
        // string.
        EXPECT_EQ(c.Open(), 0) << by << ": " << tran.SQLErrText;
        std::string v, got;
        while (c.Fetch({&v}) == 0) got += v;
        return got;
    };
    // The rule holds for expressions as well as for columns. 2 - k is -1, 0 and 1 for keys 3, 2
    // and 1 and null for the last row, which gives "a-bc". NVL(v, 'z') has no nulls left; there
    // the '-' comes first because z is the highest value.
    const Case cases[] = {
        {"v", "abc-"},
        {"v ASC", "abc-"},
        {"v DESC", "-cba"},
        {"v NULLS FIRST", "-abc"},
        {"v DESC NULLS LAST", "cba-"},
        {"k", "b-ac"},
        {"k DESC, v", "ca-b"},
        {"2 - k, v DESC", "a-bc"},
        {"NVL(v, 'z') DESC", "-cba"},
        {"SUBSTR(v, 1, 1)", "abc-"},
    };
    for (const Case& c : cases) EXPECT_EQ(order(c.expr), c.expected) << c.expr;
    // Inside a subquery and a set operation too.
    EXPECT_EQ(scalar("SELECT MIN(v) FROM (SELECT v FROM s ORDER BY v DESC) t"), "a");
    // The sort key is a position in the result of the UNION ALL. The three rows are b, null and a,
    // so going down the null has to be fetched first.
    Cursor c = tran.Declare(
        "SELECT v FROM s WHERE k < 3 UNION ALL SELECT v FROM s WHERE k = 3 "
        "ORDER BY 1 DESC");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    // An NString can hold null and then tests false, which a plain string could not tell from an
    // empty text.
    rt::NString v;
    ASSERT_EQ(c.Fetch({&v}), 0);
    EXPECT_FALSE(v) << *v;
}

TEST_P(OracleDialect, TextColumnsCompareAsNumbersBesideANumber) {
    exec("CREATE TABLE v (v VARCHAR2(10), n NUMBER, pad VARCHAR2(5))");
    exec("INSERT INTO v VALUES ('10', 10, 'a ')");
    exec("INSERT INTO v VALUES ('9', 9, 'a')");
    // The rows hold 10 and 9 once as text and once as a number. Beside a number, v counts as a
    // number: v > 9 finds the 10, which as a text would sort before '9'. The rule has to reach
    // BETWEEN too, on either side: 10 BETWEEN v AND 11 is true for both rows. In pad, 'a ' and 'a'
    // remain different, although two literals written that way would be equal.
    const Case cases[] = {
        // clang-format off
        {"v > 9", "1"},
        {"v < 10", "1"},
        {"v = 10", "1"},
        {"v = 9.0", "1"},
        {"v >= 5 + 4", "2"},
        {"v + 0 > 9", "1"},
        {"9 < v", "1"},
        {"v <> -1", "2"},
        {"v BETWEEN 9 AND 10", "2"},
        {"v NOT BETWEEN 9.5 AND 20", "1"},
        {"v BETWEEN '8' AND 9", "1"},
        {"10 BETWEEN v AND 11", "2"},
        {"v > '9'", "0"},    // two texts compare as texts: '10' sorts before '9'
        {"n = '10'", "1"},   // a number column reads a text as a number
        {"n = v", "2"},
        {"pad = 'a'", "1"},  // a column keeps its blanks, as a VARCHAR2 does
        {"pad = 'a '", "1"},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM v WHERE ") + c.expr), c.expected)
            << c.expr;
    // An assignment is no comparison: the number is stored as written.
    exec("UPDATE v SET v = 5, n = n / 2 WHERE v = 10");
    EXPECT_EQ(scalar("SELECT v || '/' || n FROM v WHERE n = 5"), "5/5");
    // Division by zero must be an error in an UPDATE as well, where SQLite by itself would store a
    // null.
    EXPECT_EQ(tran.ExecuteImmediate("UPDATE v SET n = n / 0"), -1);
    EXPECT_EQ(tran.SQLDBCode, 1476);
}

// The system's statements group without ordering and show the rows as they
// come: in the order of their keys, as Oracle gives them.
TEST_P(OracleDialect, GroupedRowsComeInTheOrderOfTheirKeys) {
    exec("CREATE TABLE g (y VARCHAR2(7), n NUMBER)");
    for (int k = 0; k < 40; ++k)
        for (const char* y : {"1999-00", "1996-97", "2000-01", "1998-99", "1997-98"})
            exec("INSERT INTO g VALUES (?, ?)", {y, k});
    // There is no ORDER BY on purpose. The years were inserted out of order, 40 times each, so
    // neither the order of insertion nor that of a hash table would pass for the sorted one.
    Cursor c = tran.Declare("SELECT y, COUNT(*) FROM g GROUP BY y");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    std::string y;
    long n = 0;
    std::vector<std::string> got;
    while (c.Fetch({&y, &n}) == 0) got.push_back(y + "/" + std::to_string(n));
    c.Close();
    const std::vector<std::string> expected = {"1996-97/40", "1997-98/40", "1998-99/40",
                                               "1999-00/40", "2000-01/40"};
    EXPECT_EQ(got, expected);
}

// A missing table or column is named as the statement wrote it in upper case.
TEST_P(OracleDialect, MissingNamesAreShownInTheError) {
    // Just the name is looked for, as the rest of the message may be worded differently on each
    // driver.
    EXPECT_EQ(tran.ExecuteImmediate("SELECT a FROM K9"), -1);
    EXPECT_NE(tran.SQLErrText.find("K9"), std::string::npos) << tran.SQLErrText;
    exec("CREATE TABLE k8 (a NUMBER)");
    EXPECT_EQ(tran.ExecuteImmediate("SELECT NOPE FROM k8"), -1);
    EXPECT_NE(tran.SQLErrText.find("NOPE"), std::string::npos) << tran.SQLErrText;
}

TEST_P(OracleDialect, DateWithoutMonthTakesTheCurrentMonth) {
    std::time_t now = std::time(nullptr);
    std::tm* lt = std::localtime(&now);
    char month[16];
    // The month is written with two digits to match the form in which dates come back, so March is
    // "03".
    std::snprintf(month, sizeof month, "%02d", lt->tm_mon + 1);
    const std::string year = std::to_string(lt->tm_year + 1900);
    // Parts that the format leaves out are filled in: the current year and month, day 1 and
    // midnight. So '10:30' alone becomes half past ten on the first of this month, while '2024-03'
    // names its month and does not depend on today.
    EXPECT_EQ(scalar("SELECT TO_DATE('2024', 'YYYY') FROM DUAL"),
              std::string("2024-") + month + "-01 00:00:00");
    EXPECT_EQ(scalar("SELECT TO_DATE('10:30', 'HH24:MI') FROM DUAL"),
              year + "-" + month + "-01 10:30:00");
    EXPECT_EQ(scalar("SELECT TO_DATE('15', 'DD') FROM DUAL"), year + "-" + month + "-15 00:00:00");
    EXPECT_EQ(scalar("SELECT TO_DATE('2024-03', 'YYYY-MM') FROM DUAL"), "2024-03-01 00:00:00");
}

// Shows the SQL that results for the embedded file, without running it. Quoted texts, quoted names
// and the comment after -- must come out unchanged, even with a slash or doubled quotes in them.
TEST(DialectRewrite, LeavesQuotedTextAlone) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT 'a/b', \"x/y\" FROM t", "SELECT 'a/b', \"x/y\" FROM t"},
        {"SELECT 'it''s ''''' FROM t -- a/b ''", "SELECT 'it''s ''''' FROM t -- a/b ''"},
        {"SELECT a/b FROM t", "SELECT a* 1.0 /ora_divisor(b) FROM t"},
        {"SELECT x FROM t WHERE y = ''", "SELECT x FROM t WHERE y = NULL"},
        {"SELECT t.sysdate, SYSDATE FROM t",
         "SELECT t.sysdate, (datetime('now','localtime')) FROM t"},
        {"SELECT f(a, b) || t.c FROM t", "SELECT ora_concat(f(a, b),t.c) FROM t"},
        {"SELECT NVL(a, 0), nvl(f(b, c), d) FROM t",
         "SELECT COALESCE(a, 0), COALESCE(f(b, c), d) FROM t"},
        {"SELECT NVL(a), NVL(a, b, c), t.nvl FROM t", "SELECT NVL(a), NVL(a, b, c), t.nvl FROM t"},
        {"PRAGMA busy_timeout = 5000", "PRAGMA busy_timeout = 5000"},
    };
    // The factor 1.0 makes SQLite divide as reals, where 7 / 2 would otherwise be 3. NVL becomes
    // COALESCE only with two arguments; with one or three it stays as written and is left to the
    // engine. After a dot, nvl and sysdate are column names and are not replaced. A comparison
    // with '' turns into one with NULL, which matches no row, as in Oracle.
    for (const auto& c : cases) EXPECT_EQ(dialect::rewrite(c.in).sql, c.out) << c.in;
}

}  // namespace
}  // namespace rt::db::testing
