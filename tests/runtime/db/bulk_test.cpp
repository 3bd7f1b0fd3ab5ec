// Bulk loading of many rows into one table, on the file and on a server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/db/server/driver.h"
#include "tests/runtime/db/server_fixture.h"

namespace rt::db::testing {
namespace {

// Loads rows through BulkInsert into one table, BULK_T, and reads them back, on both drivers. Rows
// go in with add and the last partial batch with finish; both return 0 or -1, and the outcome is
// read from the fields of tran. The written rows belong to tran's open transaction, so the tests
// end in Commit or Rollback and count what is left. The final test calls server::copy_row directly
// and checks the lines of text it builds, without a connection.
class BulkLoad : public DriverTest {
  protected:
    void make_table() {
        exec(
            "CREATE TABLE BULK_T (ID NUMBER(8) NOT NULL PRIMARY KEY, TXT VARCHAR2(40), "
            "AMT NUMBER(8,2), WHEN_D DATE)");
    }
};
TELVANE_BOTH_DRIVERS(BulkLoad);

// Texts that COPY's text format must escape, or that look like its markers.
const std::vector<std::string> kAwkward = {
    "tab\there", "two\nlines", "cr\rlf\r\n",  "back\\slash", "\\N",   "\\.",
    "\\",        "it's \"x\"", "Käse ñ 東京", "  padded  ",  "end\\",
};

// Each value is computed from the row number i, and the reading side computes it again from the ID
// it fetched. No copy of the rows is kept, so a change to one of the formulas must be made in both
// places.
TEST_P(BulkLoad, EveryValueArrivesAsGivenOverSeveralBatches) {
    make_table();
    BulkInsert load(tran, "BULK_T", {"ID", "TXT", "AMT", "WHEN_D"});
    const long n = 12003;  // more than two batches
    for (long i = 1; i <= n; ++i) {
        rt::Value txt, amt;
        // The order of these branches decides the overlaps: the awkward texts take rows 1 to 11,
        // then multiples of 11 are empty, then multiples of 7 stay null. So row 13 is "row 13",
        // row 14 a null Value and row 22 an empty string, and the last two must both read back as
        // null.
        if (i <= long(kAwkward.size()))
            txt = kAwkward[size_t(i - 1)];
        else if (i % 11 == 0)
            txt = std::string();  // an empty text is null
        else if (i % 7 != 0)
            txt = "row " + std::to_string(i);
        // A quarter is exact both in binary and in two decimals (12003 / 4 is 3000.75), which lets
        // the reader compare with == and no tolerance.
        if (i % 5 != 0) amt = double(i) / 4;
        // Day 28 exists in every month, so any mix of year and month is a valid date: row 25 gives
        // 1995-02-28 01:05:09.
        ASSERT_EQ(
            load.add({i, txt, amt,
                      rt::DateTime{1990 + int(i % 20), 1 + int(i % 12), 28, int(i % 24), 5, 9}}),
            0)
            << i << ": " << tran.SQLErrText;
    }
    // With 5000 rows to a batch, two batches go out during the loop and the last 2003 rows are
    // written here.
    ASSERT_EQ(load.finish(), 0) << tran.SQLErrText;
    EXPECT_EQ(load.rows(), n);
    ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;

    long seen = 0;
    long bad = 0;
    ASSERT_EQ(
        tran.retrieve(
            "SELECT ID, TXT, AMT, TO_CHAR(WHEN_D, 'YYYY-MM-DD HH24:MI:SS') FROM BULK_T "
            "ORDER BY ID",
            {},
            [&](const RowReader& r) {
                // The row number comes from the ID column and not from a counter, so one missing
                // row does not make all the later ones look wrong.
                const long i = long(r.integer(0));
                ++seen;
                std::string want = i <= long(kAwkward.size())  ? kAwkward[size_t(i - 1)]
                                   : i % 7 == 0 || i % 11 == 0 ? "<null>"
                                                               : "row " + std::to_string(i);
                std::string got = r.type(1) == CellType::Null ? "<null>" : std::string(r.text(1));
                char when[32];
                std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:05:09", 1990 + int(i % 20),
                              1 + int(i % 12), 28, int(i % 24));
                bool ok = got == want && std::string(r.text(3)) == when &&
                          (i % 5 == 0 ? r.type(2) == CellType::Null : r.real(2) == double(i) / 4);
                // Only the first five wrong rows are printed. Those five already fail the test,
                // and a broken load would otherwise report thousands.
                if (!ok && bad++ < 5)
                    ADD_FAILURE() << "row " << i << ": [" << got << "] want [" << want << "], "
                                  << r.text(2) << ", " << r.text(3);
                return true;
            }),
        0)
        << tran.SQLErrText;
    EXPECT_EQ(seen, n);
}

// Row 7321 carries 41 characters for a VARCHAR2(40) and falls in the second batch of 5000. The
// message must count rows over the whole load: 7321, not 2321, its place within that batch.
TEST_P(BulkLoad, AFailingRowNamesTableAndRowAndRollbackLeavesNothing) {
    make_table();
    {
        BulkInsert load(tran, "BULK_T", {"ID", "TXT"});
        long rc = 0, i = 1;
        for (; i <= 9000 && rc == 0; ++i)
            rc = load.add({i, i == 7321 ? std::string(41, 'x') : std::string("ok")});
        // The error may show in add, when a batch is sent, or here. With 9000 rows the second
        // batch never fills, so finish has to send it.
        if (rc == 0) rc = load.finish();
        ASSERT_EQ(rc, -1);
        EXPECT_EQ(tran.SQLCode, -1);
        EXPECT_EQ(tran.SQLErrText.rfind("BULK_T row 7321: ", 0), 0u) << tran.SQLErrText;
        EXPECT_NE(tran.SQLErrText.find("ORA-12899"), std::string::npos) << tran.SQLErrText;
        EXPECT_EQ(tran.SQLDBCode, 12899);
    }
    // The batch before the failing one is pending; Rollback takes it away too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BULK_T"), "5000");
    ASSERT_EQ(tran.Rollback(), 0) << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BULK_T"), "0");

    // A clash of keys, and the transaction goes on working.
    exec("INSERT INTO BULK_T (ID) VALUES (3)");
    // ID 3 is already in the table, so the load's third row clashes. Rows 1, 2 and 4 of the failed
    // batch must go as well: the later insert of ID 4 succeeds, and the final count of 2 is IDs 3
    // and 4.
    BulkInsert again(tran, "BULK_T", {"ID"});
    for (long i = 1; i <= 4; ++i) ASSERT_EQ(again.add({i}), 0);
    ASSERT_EQ(again.finish(), -1);
    EXPECT_EQ(tran.SQLErrText.rfind("BULK_T row 3: ORA-00001", 0), 0u) << tran.SQLErrText;
    EXPECT_EQ(tran.SQLDBCode, 1);
    exec("INSERT INTO BULK_T (ID) VALUES (4)");
    ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BULK_T"), "2");
}

TEST_P(BulkLoad, RowsStayPendingUntilCommit) {
    make_table();
    // The table itself must be committed first, or the second connection could not see it to count
    // its rows.
    exec("COMMIT");
    BulkInsert load(tran, "BULK_T", {"ID"});
    for (long i = 1; i <= 10; ++i) ASSERT_EQ(load.add({i}), 0);
    ASSERT_EQ(load.finish(), 0) << tran.SQLErrText;
    EXPECT_EQ(tran.SQLNRows, 10);
    Transaction other;
    same_login(other);
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
    // Starting at -1 shows that the 0 checked below was really fetched.
    long count = -1;
    ASSERT_EQ(other.SelectInto("SELECT COUNT(*) FROM BULK_T", {}, {&count}), 0) << other.SQLErrText;
    EXPECT_EQ(count, 0);
    ASSERT_EQ(tran.Commit(), 0);
    ASSERT_EQ(other.SelectInto("SELECT COUNT(*) FROM BULK_T", {}, {&count}), 0);
    EXPECT_EQ(count, 10);
}

// The rows a load holds belong to no connection: connected again to the
// same database, the load writes them there.
TEST_P(BulkLoad, RowsHeldOverAReconnectAreWrittenOnTheNewConnection) {
    make_table();
    exec("COMMIT");
    BulkInsert load(tran, "BULK_T", {"ID"});
    // Three rows do not fill a batch, so they are still held in the load when the connection
    // closes. The failed finish must keep them: after the reconnect they go out together with row
    // 4, hence the 4 in SQLNRows.
    for (long i = 1; i <= 3; ++i) ASSERT_EQ(load.add({i}), 0) << tran.SQLErrText;
    ASSERT_EQ(tran.Disconnect(), 0) << tran.SQLErrText;
    EXPECT_EQ(load.finish(), -1);  // not connected
    ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    ASSERT_EQ(load.add({4}), 0) << tran.SQLErrText;
    ASSERT_EQ(load.finish(), 0) << tran.SQLErrText;
    EXPECT_EQ(tran.SQLNRows, 4);
    ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BULK_T"), "4");
}

TEST_P(BulkLoad, WrongRowsAndNamesAreRefusedBeforeAnythingIsWritten) {
    make_table();
    struct Case {
        const char* table;
        std::vector<std::string> columns;
        Binds row;
        const char* error;  // the text begins so
    };
    const Case cases[] = {
        {"BULK_T", {"ID", "TXT"}, {1}, "BULK_T row 1: 1 values for 2 columns"},
        {"BULK_T; DROP TABLE BULK_T", {"ID"}, {1}, "BULK_T; DROP TABLE BULK_T: not a plain"},
        {"BULK_T", {"ID) VALUES (1); --"}, {1}, "BULK_T: not a plain column name"},
        {"NO_SUCH_T", {"ID"}, {1}, "NO_SUCH_T: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        BulkInsert load(tran, c.table, c.columns);
        // A bad row or name may be refused by add or only by finish, so finish is called just when
        // add reported nothing.
        long rc = load.add(c.row);
        if (rc == 0) rc = load.finish();
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(tran.SQLErrText.rfind(c.error, 0), 0u) << tran.SQLErrText;
    }
    // This count also shows that the table survived the name with DROP TABLE in it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BULK_T"), "0");
}

// The text format itself, which needs no server to check.
TEST(CopyRow, EscapesWhatTheTextFormatGivesAMeaning) {
    struct Case {
        Binds row;
        const char* line;
    };
    // Tabs part the values, a newline ends the row, and null and the empty string both become \N.
    // A text that reads \N itself has its backslash doubled, so it cannot be taken for a null.
    const Case cases[] = {
        {{1, "a"}, "1\ta\n"},
        {{rt::Value(), std::string()}, "\\N\t\\N\n"},
        {{"tab\tnl\ncr\rbs\\"}, "tab\\tnl\\ncr\\rbs\\\\\n"},
        {{"\\N", "\\."}, "\\\\N\t\\\\.\n"},
        {{2.5, -0.125, rt::Value(12345678901LL)}, "2.5\t-0.125\t12345678901\n"},
        {{rt::DateTime{1999, 12, 31, 23, 59, 58}}, "1999-12-31 23:59:58\n"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_TRUE(server::copy_row(out, c.row, err)) << err;
        EXPECT_EQ(out, c.line);
    }
    std::string out = "kept\n", err;
    // The explicit length 6 keeps the character after the NUL in the string; built from the
    // literal alone it would end at "nul".
    EXPECT_FALSE(server::copy_row(out, {std::string("nul\0in", 6)}, err));
    EXPECT_NE(err.find("NUL"), std::string::npos);
}

}  // namespace
}  // namespace rt::db::testing
