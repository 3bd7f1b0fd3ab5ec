// The checks of SQL that windows paste into statements of their own: the
// variable-generation expression and the query builder's values. Input:
// the expression, then two values, one a line. Whatever the text, an
// accepted one leaves nothing open to SQLite's own tokenizer; and the
// UPDATE made with an accepted expression writes only its own column,
// reads only the level table and the picked table, and gives every level
// row the same value whether or not the picked table also holds rows of
// codes that no level row has (the key condition holds).

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "query/query_text.h"
#include "runtime/base/names.h"
#include "runtime/db/dialect.h"
#include "tests/fuzz/fuzz_check.h"
#include "vargen/vargen_text.h"

namespace {

struct Fixture {
    std::string dir;
    std::string owner = "FUZZ";
    sqlite3* db = nullptr;

    Fixture() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/telvane_fuzz_XXXXXX";
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        dir = pattern;
        FUZZ_CHECK(sqlite3_open((dir + "/pasted.db").c_str(), &db) == SQLITE_OK, "open");
        std::string err;
        FUZZ_CHECK(rt::db::dialect::install(db, &owner, err), err);
        run("CREATE TABLE KAVO2K_BLKVAR (BLKCD TEXT, AC_YEAR TEXT, DV1 NUMBER, DV2 NUMBER);"
            "CREATE TABLE D (SCHCODE TEXT, AC_YEAR TEXT, CLCODE TEXT, N NUMBER, M NUMBER);"
            "CREATE TABLE O (X NUMBER);"
            "INSERT INTO KAVO2K_BLKVAR VALUES ('01', '2000-01', 0, 5), ('02', '2000-01', 0, 6);"
            "INSERT INTO D VALUES ('01000010001', '2000-01', '010001', 3, 4),"
            " ('01000010002', '2000-01', '010001', 7, 0),"
            " ('02000030003', '2000-01', '020003', 2, 9);"
            // The same rows under a block no level row holds.
            "INSERT INTO D SELECT '99' || substr(SCHCODE, 3), AC_YEAR, CLCODE, N, M FROM D;"
            "INSERT INTO O VALUES (777);");
    }
    ~Fixture() {
        sqlite3_close(db);
        std::filesystem::remove_all(dir);
    }
    bool run(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string level_rows() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT group_concat(BLKCD || '/' || AC_YEAR || '/' || quote(DV1) || "
                           "'/' || quote(DV2), ';') FROM (SELECT * FROM KAVO2K_BLKVAR ORDER BY "
                           "BLKCD)",
                           -1, &st, nullptr);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
};

// What the statement may touch: write DV1 of the level table, read that
// table and the picked one, call functions.
int authorize(void* broken, int action, const char* a, const char* b, const char*, const char*) {
    auto is = [](const char* s, const char* name) { return s && rt::same_name(s, name); };
    bool ok = false;
    switch (action) {
        case SQLITE_UPDATE:
            ok = is(a, "KAVO2K_BLKVAR") && is(b, "DV1");
            break;
        case SQLITE_READ:
            ok = is(a, "KAVO2K_BLKVAR") || is(a, "D");
            break;
        case SQLITE_SELECT:
        case SQLITE_FUNCTION:
            ok = true;
            break;
        default:
            break;
    }
    if (!ok)
        *static_cast<std::string*>(broken) =
            std::to_string(action) + " " + (a ? a : "") + " " + (b ? b : "");
    return SQLITE_OK;
}

// An accepted piece closes whatever it opens, in SQLite's reading too.
void check_closed(const std::string& piece) {
    FUZZ_CHECK(sqlite3_complete(("SELECT " + piece + " ;").c_str()) == 1, piece);
}

void check_expression(Fixture& f, const std::string& expression) {
    const telv_var::TableColumns columns{{"D", {"SCHCODE", "AC_YEAR", "CLCODE", "N", "M"}}};
    if (!telv_var::expression_refusal(expression, columns).empty()) return;
    check_closed(expression);
    const telv_var::Generation g{"Dv1", expression, {"D"}, {"D.N"}};
    const telv_var::GenerationStatement st =
        telv_var::generation_statement(*telv_var::level_of(2), g);
    FUZZ_CHECK(st.refusal.empty(), st.refusal);
    const std::string sql = rt::db::dialect::rewrite(st.sql).sql;

    std::string broken;
    sqlite3_set_authorizer(f.db, authorize, &broken);
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(f.db, sql.c_str(), -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    sqlite3_set_authorizer(f.db, nullptr, nullptr);
    FUZZ_CHECK(broken.empty(), "touches " + broken + ": " + sql);
    if (rc != SQLITE_OK) return;  // the database refuses it, as the window reports

    const std::string before = f.level_rows();
    FUZZ_CHECK(f.run("BEGIN"), "begin");
    const bool with_ok = f.run(sql);
    const std::string with = f.level_rows();
    f.run("ROLLBACK");
    FUZZ_CHECK(f.run("BEGIN; DELETE FROM D WHERE SCHCODE LIKE '99%'"), "begin");
    const bool without_ok = f.run(sql);
    const std::string without = f.level_rows();
    f.run("ROLLBACK");
    FUZZ_CHECK(f.level_rows() == before, "rolled back");
    FUZZ_CHECK(with_ok == without_ok, sql);
    if (with_ok) FUZZ_CHECK(with == without, sql + "\n" + with + "\n" + without);
}

void check_values(const std::string& v1, const std::string& v2) {
    const bool ok1 = telv_qry::pasted_value_error(v1).empty();
    const bool ok2 = telv_qry::pasted_value_error(v2).empty();
    if (ok1) check_closed(v1);
    if (ok2) check_closed(v2);
    if (ok1 && ok2)
        check_closed("1 FROM D WHERE " + telv_qry::condition_sql_line("D", "N", "N", " >", v1) +
                     " And " + telv_qry::condition_sql_line("D", "M", "N", " <", v2) +
                     " ORDER BY 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    const std::vector<std::string> parts = fuzz_parts(data, size, 3);
    check_expression(fixture, parts[0]);
    check_values(parts[1], parts[2]);
    return 0;
}
