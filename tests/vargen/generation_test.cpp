// The generation UPDATE on the demo schema, on the file and on a server:
// several tables count each school-year once, the population table gives
// the ratio of the level's totals, and a commit that fails undoes the
// UPDATE and says so.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "tests/runtime/db/server_fixture.h"
#include "vargen/run_generation.h"
#include "vargen/vargen_text.h"

namespace var_generation_test {
namespace {

// Each test here runs on both drivers against a database that SetUp fills with demo data for 40
// schools and commits. A test seeds the level table first, since an UPDATE fills only rows that
// exist, then has generation_statement build the SQL and run_generation execute and commit it. The
// stored columns are then checked by queries written by hand, so that the statement builder and
// the check share no text. Because run_generation ends the transaction, rows seeded or marked
// before it are committed together with the UPDATE.
class Generation : public rt::db::testing::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns only from that function, so this one
        // has to stop by itself before it uses a tran that may not be connected.
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(telvane_data::create_schema(tran, &error)) << error;
        telvane_data::DemoOptions opt;
        opt.schools = 40;
        opt.seed = 3;
        ASSERT_TRUE(telvane_data::generate_demo(tran, opt, &error)) << error;
        // The commit lets other connections see the schema and rows, and keeps them when a later
        // failure rolls back.
        ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
    }
    // Runs what the window runs for a level, tables, fields and expression.
    void generate(const char* letter, const telv_var::Generation& g) {
        // The result is dereferenced directly, so letter must be exactly "D", "B", "S" or "C".
        const telv_var::Level* level = telv_var::level_of_letter(letter);
        const telv_var::GenerationStatement st = telv_var::generation_statement(*level, g);
        ASSERT_EQ(st.refusal, "");
        // An empty result means that the UPDATE ran and was committed; otherwise it carries the
        // caption and text of the error.
        const auto failed = telv_var::run_generation(tran, st.sql);
        ASSERT_FALSE(failed) << failed->caption << ": " << failed->text << "\n" << st.sql;
    }
    // Runs raw SQL beside the program's connection: triggers the dialect
    // layer has no reason to carry.
    void raw(const std::string& file_sql, const std::string& server_sql) {
        if (on_server()) {
            ASSERT_EQ(rt::db::testing::server_admin(db_, server_sql), "");
            return;
        }
        // This is a second handle on the same file, so tran must hold no open write transaction
        // when the script changes the schema. sqlite3_exec runs all the statements of one string
        // in turn, which the trigger script needs.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "test.db").string().c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        const int rc = sqlite3_exec(db, file_sql.c_str(), nullptr, nullptr, &msg);
        // The message is copied before it is freed, and the handle is closed before the assertion,
        // which on failure would leave the function with it still open.
        const std::string err = msg ? msg : "";
        sqlite3_free(msg);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << err;
    }
};
TELVANE_BOTH_DRIVERS(Generation);

TEST_P(Generation, TwoSchoolTablesCountEachSchoolYearOnce) {
    // The fixture must have blocks of several schools, or a cross join of
    // the two tables would give the same sums.
    ASSERT_NE(scalar("Select Count(*) From (Select BlkCd, Ac_Year From Kavo2k_Master Group By "
                     "BlkCd, Ac_Year Having Count(*) > 1) g"),
              "0");
    struct Case {
        const char* letter;
        const char* table;
        const char* key;  // the first table's tie to the level row v
        bool nvl;         // the statement makes an empty value 0
    };
    // District and block codes are the first four and two characters of the school code; clusters
    // and schools have a column of their own in the master.
    const Case cases[] = {
        {"D", "Kavo2k_DistVar", "SubStr( m.SchCode, 1, 4 ) = v.DistCode", false},
        {"B", "Kavo2k_BlkVar", "SubStr( m.SchCode, 1, 2 ) = v.BlkCd", true},
        {"C", "Kavo2k_ClsVar", "m.ClCode = v.ClCode", true},
        {"S", "Kavo2k_SchVar", "m.SchCode = v.SchCode", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        // A school row takes the fields as they are, while the other levels sum over many schools
        // and so need the aggregate around each field.
        const bool school = std::string(c.letter) == "S";
        const std::string term_m = school ? " Nvl( Kavo2k_Master.TCHPOSN ,0 ) "
                                          : " Sum( Nvl( Kavo2k_Master.TCHPOSN ,0 ) ) ";
        const std::string term_e = school ? " Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) "
                                          : " Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ) ";
        exec(telv_var::level_of_letter(c.letter)->seed_sql);
        // The -1 marks a row that the UPDATE did not reach, since no sum of these counts gives it.
        exec(std::string("Update ") + c.table + " Set Dv7 = -1");
        // The join decides the result. Take two schools with 2 and 3 teachers and 10 and 20 boys,
        // one row each per table: tied by school and year they give 5 + 30 = 35, while a cross
        // join makes four pairs and gives 10 + 60 = 70.
        generate(c.letter, {"Dv7",
                            term_m + "+" + term_e,
                            {"Kavo2k_Master", "kavo2kv_enrolage"},
                            {"Kavo2k_Master.TCHPOSN", "kavo2kv_enrolage.TOTBOYS"}});
        // The filters repeat those of the statement: school level drops only NULL, the other
        // levels drop zeros too.
        const std::string filters = school ? " And m.TchPosn Is Not Null And e.TotBoys Is Not Null"
                                           : " And m.TchPosn <> 0 And e.TotBoys <> 0";
        std::string expected =
            std::string("Select ") +
            (school ? "m.TchPosn + e.TotBoys" : "Sum( m.TchPosn ) + Sum( e.TotBoys )") +
            " From Kavo2k_Master m, kavo2kv_enrolage e Where e.SchCode = "
            "m.SchCode And e.Ac_Year = m.Ac_Year And " +
            c.key + " And m.Ac_Year = v.Ac_Year" + filters;
        if (c.nvl) expected = "Nvl( (" + expected + "), 0 )";
        // Nvl on both sides is needed because a comparison with NULL is never true: a stored NULL
        // against an expected 35 becomes -1 <> 35 and is counted.
        EXPECT_EQ(scalar(std::string("Select Count(*) From ") + c.table +
                         " v Where Nvl( Dv7, -1 ) <> Nvl( (" + expected + "), -1 )"),
                  "0");
        // Without this the comparison above would also pass on a table where nothing but zeros was
        // expected and stored.
        EXPECT_NE(scalar(std::string("Select Count(*) From ") + c.table + " Where Dv7 > 0"), "0");
    }
}

TEST_P(Generation, PopulationBesideASchoolTableGivesTheRatioOfTheBlockTotals) {
    exec(telv_var::level_of_letter("B")->seed_sql);
    generate("B",
             {"Dv8",
              " Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ) / Sum( Nvl( KAVO2K_POPULATION.TOT610B "
              ",0 ) ) * 100",
              {"KAVO2K_POPULATION", "kavo2kv_enrolage"},
              {"KAVO2K_POPULATION.TOT610B", "kavo2kv_enrolage.TOTBOYS"}});
    // Each total comes from its own sub-select, so neither table's rows multiply the other's: 50
    // boys against populations of 40 and 60 give 50 / 100 * 100 = 50. When one side has no rows
    // its sum is NULL, not 0, and the outer Nvl makes the ratio 0 without a division by zero.
    const std::string ratio =
        "Nvl( (Select Sum( e.TotBoys ) From kavo2kv_enrolage e Where SubStr( e.SchCode, 1, 2 ) = "
        "v.BlkCd And e.Ac_Year = v.Ac_Year And e.TotBoys <> 0) / (Select Sum( p.Tot610B ) From "
        "Kavo2k_Population p Where SubStr( p.BlkCd, 1, 2 ) = v.BlkCd And p.Ac_Year = v.Ac_Year "
        "And p.Tot610B <> 0) * 100, 0 )";
    // The margin leaves room for a value rounded to two decimals, which is off by at most 0.005:
    // 33.3333 kept as 33.33 differs by 0.0033.
    EXPECT_EQ(
        scalar("Select Count(*) From Kavo2k_BlkVar v Where Abs( Dv8 - " + ratio + " ) > 0.006"),
        "0");
    EXPECT_NE(scalar("Select Count(*) From Kavo2k_BlkVar Where Dv8 > 0"), "0");
}

// What the expression check lets through stays one value of the sub-select
// on either driver: no other column of the level table moves.
TEST_P(Generation, AcceptedExpressionsSetTheirOwnColumnOnly) {
    exec(telv_var::level_of_letter("B")->seed_sql);
    // Dv12 is the witness: the third expression below holds the text ",Dv12 = 0" inside a quoted
    // literal, and a driver that ended the literal at the doubled quote would read on into it.
    exec("Update Kavo2k_BlkVar Set Dv12 = 42");
    const telv_var::TableColumns columns{
        {"KAVO2KV_ENROLAGE", {"SCHCODE", "AC_YEAR", "CLCODE", "TOTBOYS", "TOTGIRLS"}}};
    // These cover a column without its table, a minus before a negative number, which the blank
    // keeps from being a comment, and a literal with a doubled quote.
    const char* expressions[] = {
        " Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ) ",
        "Round( Sum( TOTBOYS ) * 100.5 / Greatest( Count( * ), 1 ), 2 ) - (1 - -3)",
        "Length( 'a'')-- ,Dv12 = 0' ) + Max( Nvl( TOTGIRLS, 0 ) )",
        "Decode( Max( kavo2kv_enrolage.TOTBOYS ), 0, 1, 2 ) * 2",
    };
    for (const char* e : expressions) {
        SCOPED_TRACE(e);
        ASSERT_EQ(telv_var::expression_refusal(e, columns), "");
        const telv_var::GenerationStatement st = telv_var::generation_statement(
            *telv_var::level_of_letter("B"),
            {"Dv11", e, {"kavo2kv_enrolage"}, {"kavo2kv_enrolage.TOTBOYS"}});
        const auto failed = telv_var::run_generation(tran, st.sql);
        EXPECT_FALSE(failed) << (failed ? failed->text : "") << "\n" << st.sql;
        // Nvl makes a Dv12 that was set to NULL count as moved, just like one set to 0.
        EXPECT_EQ(scalar("Select Count(*) From Kavo2k_BlkVar Where Nvl( Dv12, 0 ) <> 42"), "0");
    }
}

TEST_P(Generation, AFailedCommitUndoesTheUpdateAndSaysWhy) {
    exec(telv_var::level_of_letter("B")->seed_sql);
    exec("Update Kavo2k_BlkVar Set Dv9 = 5");
    // Dv9 = 5 must be committed to survive the rollback that follows, and the open transaction
    // would block the other connection from creating its trigger.
    exec("COMMIT");
    // A check that only the commit makes, as a full disk fails only there.
    raw("CREATE TABLE guard_parent (k INTEGER PRIMARY KEY);"
        "CREATE TABLE guard_child (k INTEGER REFERENCES guard_parent (k) DEFERRABLE INITIALLY "
        "DEFERRED);"
        "CREATE TRIGGER guard AFTER UPDATE ON KAVO2K_BLKVAR BEGIN INSERT INTO guard_child "
        "VALUES (99); END;",
        "CREATE FUNCTION guard() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
        "'no room left for the variable'; END $$;"
        "CREATE CONSTRAINT TRIGGER guard AFTER UPDATE ON kavo2k_blkvar DEFERRABLE INITIALLY "
        "DEFERRED FOR EACH ROW EXECUTE FUNCTION guard();");
    const telv_var::GenerationStatement st = telv_var::generation_statement(
        *telv_var::level_of_letter("B"), {"Dv9",
                                          " Sum( Nvl( kavo2kv_enrolage.TOTBOYS ,0 ) ) ",
                                          {"kavo2kv_enrolage"},
                                          {"kavo2kv_enrolage.TOTBOYS"}});
    // Every updated row leaves a check that fails at COMMIT, so the UPDATE itself succeeds. SQLite
    // keeps the transaction open after such a failed COMMIT, so the undoing depends on an explicit
    // rollback.
    const auto failed = telv_var::run_generation(tran, st.sql);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->caption, "Error in Commit");
    EXPECT_NE(failed->text.find(on_server() ? "no room left" : "FOREIGN KEY"), std::string::npos)
        << failed->text;
    // Undone, not left pending for the next commit of the session.
    EXPECT_EQ(scalar("Select Count(*) From Kavo2k_BlkVar Where Dv9 <> 5"), "0");
    // Had the UPDATE been left pending, this commit would write it, and the second connection,
    // which sees committed rows only, would find it.
    exec("COMMIT");
    rt::db::Transaction other;
    same_login(other);
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
    rt::NString n;
    ASSERT_EQ(other.SelectInto("Select Count(*) From Kavo2k_BlkVar Where Dv9 <> 5", {}, {&n}), 0);
    EXPECT_EQ(*n, "0");
    other.Disconnect();
}

}  // namespace
}  // namespace var_generation_test
