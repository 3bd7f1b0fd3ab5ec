#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "runtime/base/text.h"
#include "runtime/db/detail/sql_status.h"
#include "runtime/db/sqlite/driver.h"

namespace rt::db::sqlite {

using detail::set_fail;

namespace {

bool file_exists(const std::string& path, bool* is_dir = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (is_dir) *is_dir = S_ISDIR(st.st_mode);
    return true;
}

// Telvane's mark in a database file's header (SQLite's application id):
// create_database sets it, Connect looks for it.
constexpr uint32_t kApplicationId = 0x54764C6E;  // "TvLn"

// What the first bytes of a database file say, read before the engine opens
// it, so that a file that is no Telvane database is refused untouched.
struct FileHeader {
    bool empty = false;
    bool sqlite = false;  // begins with SQLite's magic text
    bool wal = false;     // written in WAL mode
    uint32_t app_id = 0;
};

FileHeader read_header(const std::string& path) {
    FileHeader h;
    unsigned char b[100] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return h;
    size_t got = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    h.empty = got == 0;
    h.sqlite = got == sizeof b && std::memcmp(b, "SQLite format 3", 16) == 0;
    h.wal = h.sqlite && b[18] == 2 && b[19] == 2;
    h.app_id = uint32_t(b[68]) << 24 | uint32_t(b[69]) << 16 | uint32_t(b[70]) << 8 | b[71];
    return h;
}

// The file name as an SQLite URI opening it as unchanging: how a WAL
// database on a medium or in a folder this user cannot write is read.
std::string immutable_uri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

// Why `path` cannot be opened as a database file before the engine touches
// it (missing, a folder, empty, no database); empty when it can. `code` is
// SQLite's code for the failure.
std::string refuse_file(const std::string& path, const FileHeader& header, long& code) {
    bool is_dir = false;
    code = SQLITE_CANTOPEN;
    if (!file_exists(path, &is_dir)) return "Database file not found: " + path;
    if (is_dir) return "Not a database file: " + path + " is a folder.";
    code = SQLITE_NOTADB;
    if (header.empty) return path + " is not a Telvane database: the file is empty.";
    if (!header.sqlite) return path + " is not a Telvane database: file is not a database.";
    return {};
}

// Fails the connect with the engine's text for `what` and closes `db`.
long fail_open(Transaction& t, sqlite3*& db, const std::string& what, const std::string& path) {
    std::string m = db ? sqlite3_errmsg(db) : "out of memory";
    long code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    return set_fail(t, what + path + ": " + m, code);
}

const char* kProbe = "SELECT count(*) FROM sqlite_schema";

// The first read of a file's schema while other users make and drop tables:
// the engine retries a changed schema only a few times on its own, so a
// connect beside busy writers could fail with "database schema has changed"
// although nothing is wrong with the file. Bounded: about a second at most.
int probe_schema(sqlite3* db) {
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 200; ++attempt) {
        rc = sqlite3_exec(db, kProbe, nullptr, nullptr, nullptr);
        if ((rc & 0xff) != SQLITE_SCHEMA) break;
        sqlite3_sleep(5);
    }
    return rc;
}

// Opens the engine on the file and reads its schema, which proves the file
// is a database (a corrupt or foreign file fails here rather than at the
// first statement). Null after setting the failure on `t`.
sqlite3* open_engine(Transaction& t, const std::string& path, const FileHeader& header) {
    // No URI names and no creation: the DSN is a plain file name. A
    // connection belongs to the user-interface thread alone, so SQLite's own
    // locking of every call (a tenth of a large fetch) is left out.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        fail_open(t, db, "Cannot open the database ", path);
        return nullptr;
    }
    // Before the first read: another program checkpointing or closing holds
    // the file for a moment, and the schema read must wait it out too.
    sqlite3_busy_timeout(db, t.busy_timeout_ms);
    rc = probe_schema(db);
    // A WAL file that this user may only read, in a folder where the engine
    // cannot make its index file, is read as unchanging, unless a log of
    // changes lies beside it that only a writer could replay.
    std::error_code ec;
    if (rc != SQLITE_OK && header.wal && sqlite3_db_readonly(db, "main") == 1 &&
        (!std::filesystem::exists(path + "-wal", ec) ||
         std::filesystem::file_size(path + "-wal", ec) == 0)) {
        sqlite3_close_v2(db);
        db = nullptr;
        rc = sqlite3_open_v2(
            immutable_uri(path).c_str(), &db,
            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            fail_open(t, db, "Cannot open the database ", path);
            return nullptr;
        }
        sqlite3_busy_timeout(db, t.busy_timeout_ms);
        rc = probe_schema(db);
    }
    if (rc != SQLITE_OK) {
        fail_open(t, db, "Cannot use the database ", path);
        return nullptr;
    }
    return db;
}

// Files made before the mark existed are known by the data dictionary.
bool is_telvane(sqlite3* db, const FileHeader& header) {
    if (header.app_id == kApplicationId) return true;
    sqlite3_stmt* st = nullptr;
    bool dictionary = sqlite3_prepare_v2(db,
                                         "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                         "upper(name) = 'QRYCOL'",
                                         -1, &st, nullptr) == SQLITE_OK &&
                      sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return dictionary;
}

// The connection's settings: Oracle's names and texts, the file's journal.
void configure(sqlite3* db, const FileHeader& header) {
    sqlite3_extended_result_codes(db, 1);
    // "x" must be a name, never a text that happens to fit.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The journal mode stays as the file has it (create_database makes WAL
    // files); the lighter syncing is safe in WAL mode only.
    if (header.wal && !sqlite3_db_readonly(db, "main"))
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
}

}  // namespace

bool create_database(const std::string& path, std::string* error) {
    auto fail = [&](std::string m) {
        if (error) *error = std::move(m);
        return false;
    };
    if (path.empty()) return fail("No database file named.");
    if (file_exists(path)) return fail("The database file exists already: " + path);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // New files are WAL, so that readers and one writer work side by side,
    // and carry Telvane's mark.
    const std::string init = "PRAGMA journal_mode=WAL; PRAGMA application_id=" +
                             std::to_string(static_cast<int32_t>(kApplicationId));
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, init.c_str(), nullptr, nullptr, nullptr);
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) return fail("Cannot create the database file " + path + ": " + msg);
    return true;
}

std::unique_ptr<detail::Driver> open(Transaction& t, const std::string& path) {
    // Nothing is written into a file that is no Telvane database: the header
    // is read before the engine opens it.
    const FileHeader header = read_header(path);
    long code = 0;
    if (std::string why = refuse_file(path, header, code); !why.empty()) {
        set_fail(t, why, code);
        return nullptr;
    }
    sqlite3* db = open_engine(t, path, header);
    if (!db) return nullptr;
    if (!is_telvane(db, header)) {
        sqlite3_close_v2(db);
        set_fail(t, path + " is not a Telvane database: it has no Telvane tables.", SQLITE_NOTADB);
        return nullptr;
    }
    configure(db, header);
    auto driver =
        std::make_unique<SqliteDriver>(db, path, rt::Upper(t.LogID.empty() ? t.UserID : t.LogID));
    std::string err;
    if (!dialect::install(driver->db, &driver->owner, err)) {
        set_fail(t, "Cannot prepare the database connection: " + err);
        return nullptr;
    }
    return driver;
}

}  // namespace rt::db::sqlite
