#pragma once
// The embedded file's driver (SQLite underneath, statements rewritten by
// dialect.cpp, helped by the Oracle functions of functions.cpp). Internal to the
// db tier: open.cpp connects, session.cpp runs the statements.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/db/detail/driver.h"
#include "runtime/db/dialect.h"

namespace rt::db::sqlite {

// Opens the Telvane database file `path` for `t` (its login names the owner
// that ALL_TAB_COLUMNS shows). Null after setting the failure on `t`;
// nothing is created or written into a file that is no Telvane database.
std::unique_ptr<detail::Driver> open(Transaction& t, const std::string& path);

// An empty database file in WAL mode with Telvane's mark; false with a text
// when it exists already or cannot be made.
bool create_database(const std::string& path, std::string* error);

class SqliteDriver final : public detail::Driver {
  public:
    SqliteDriver(sqlite3* db, std::string path, std::string owner);
    // Closing without Disconnect is an abnormal end: the engine rolls back.
    ~SqliteDriver() override;

    long execute(Transaction& t, std::string_view sql, const Binds& binds) override;
    long select_into(Transaction& t, std::string_view sql, const Binds& binds,
                     std::initializer_list<Target> targets) override;
    std::unique_ptr<detail::DriverCursor> open_cursor(Transaction& t, std::string_view sql,
                                                      const Binds& binds) override;
    long prepare(Transaction& t, std::string_view sql) override;
    bool describe(Transaction& t, std::string_view sql, std::vector<ColumnInfo>& columns,
                  std::string& error) override;
    long retrieve(Transaction& t, std::string_view sql, const Binds& binds,
                  const std::function<bool(const RowReader&)>& on_row,
                  std::vector<ColumnInfo>* columns) override;
    long script(Transaction& t, std::string_view text) override;
    std::unique_ptr<detail::BulkBatch> bulk(const std::string& table,
                                            const std::vector<std::string>& columns) override;
    long commit(Transaction& t) override;
    long rollback(Transaction& t) override;
    long disconnect(Transaction& t) override;

    sqlite3* db = nullptr;
    std::string path;
    // Shown as OWNER in ALL_TAB_COLUMNS; the installed table reads it
    // through its address, so the driver does not move.
    std::string owner;
    // Compiled statements of ExecuteImmediate/SelectInto by their text, so a
    // script that runs one statement with new values many times compiles it once.
    struct Cached {
        sqlite3_stmt* stmt;
        dialect::StatementKind kind;
        bool in_use;
    };
    std::unordered_map<std::string, Cached> cache;

    void clear_cache() {
        for (auto& [text, c] : cache) sqlite3_finalize(c.stmt);
        cache.clear();
    }
};

}  // namespace rt::db::sqlite
