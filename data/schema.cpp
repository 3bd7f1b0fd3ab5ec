// Schema and system rows: the embedded scripts run through the transaction.

#include <string>
#include <string_view>
#include <vector>

#include "data/demo.h"
#include "data/embedded.h"
#include "runtime/db/transaction.h"

namespace telvane_data {

namespace {

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// An empty view counts as blank, so callers can drop missing and whitespace-only text with one
// test.
bool only_blanks(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// The result is a view into the caller's buffer, not a copy, so it must not outlive the text
// behind s.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    // On all-blank input b has already reached the end, and the e > b test stops this scan at
    // once, giving an empty view.
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// Inserts the rows of a dictionary file: table, column, type, table id,
// label, comment, separated by tabs; lines starting with '#' are comments.
bool load_dictionary(rt::db::Transaction& tran, std::string_view table, std::string_view tsv,
                     std::string* error) {
    // A placeholder can stand for a value but not for a table name, so the name is joined into the
    // text while the row values are bound.
    const std::string sql = "INSERT INTO " + std::string(table) +
                            " (PBC_TNAM, PBC_CNAM, PBC_TYPE, PBC_MNUOPT, PBC_LABL, PBC_CMNT)"
                            " VALUES (?, ?, ?, ?, ?, ?)";
    size_t pos = 0;
    int line_no = 0;
    while (pos < tsv.size()) {
        size_t end = tsv.find('\n', pos);
        if (end == std::string_view::npos) end = tsv.size();
        std::string_view line = tsv.substr(pos, end - pos);
        pos = end + 1;
        // Counted before the skip below, so comments and blank lines are included and an error
        // gives the line's real position in the text.
        ++line_no;
        if (line.empty() || line[0] == '#' || only_blanks(line)) continue;
        std::vector<std::string> f;
        size_t p = 0;
        while (true) {
            size_t t = line.find('\t', p);
            // When no tab is left, t is npos and substr takes the rest of the line. A line ending
            // in a tab therefore still yields a last, empty field, which lets a row have an empty
            // comment and pass the count of 6.
            f.emplace_back(line.substr(p, t == std::string_view::npos ? t : t - p));
            if (t == std::string_view::npos) break;
            p = t + 1;
        }
        if (f.size() != 6) {
            set_error(error, std::string(table) + " line " + std::to_string(line_no) +
                                 ": expected 6 fields");
            return false;
        }
        rt::db::Binds binds{f[0], f[1], f[2], std::stol(f[3]), f[4], f[5]};
        if (tran.ExecuteImmediate(sql, binds) != 0) {
            set_error(error, std::string(table) + " row '" + f[4] + "': " + tran.SQLErrText);
            return false;
        }
    }
    return true;
}

}  // namespace

// A semicolon ends a statement only as the last non-blank character of a line and outside quotes,
// so "A; B;" on one line stays a single statement. The quote state carries over from line to line.
std::vector<std::string> split_statements(std::string_view script) {
    std::vector<std::string> out;
    std::string current;
    bool in_quote = false;
    size_t pos = 0;
    while (pos < script.size()) {
        size_t end = script.find('\n', pos);
        if (end == std::string_view::npos) end = script.size();
        std::string_view line = script.substr(pos, end - pos);
        pos = end + 1;
        // Inside an open quote a line starting with "--" is part of the text value and must be
        // kept.
        if (!in_quote && trim(line).substr(0, 2) == "--") continue;
        for (char c : line) {
            if (c == '\'') in_quote = !in_quote;  // '' inside a text toggles twice
        }
        std::string_view t = trim(line);
        if (!in_quote && !t.empty() && t.back() == ';') {
            // rfind cuts the closing semicolon and the blanks after it. A line holding just ";"
            // with nothing pending adds no statement.
            current.append(line.substr(0, line.rfind(';')));
            if (!only_blanks(current)) out.emplace_back(trim(current));
            current.clear();
        } else {
            current.append(line);
            current.push_back('\n');
        }
    }
    // The last statement may lack its semicolon.
    if (!only_blanks(current)) out.emplace_back(trim(current));
    return out;
}

// Stops at the first failing statement without rolling back or committing; that choice stays with
// the caller.
bool run_script(rt::db::Transaction& tran, std::string_view script, std::string* error) {
    for (const std::string& stmt : split_statements(script)) {
        if (tran.ExecuteImmediate(stmt) != 0) {
            // The message quotes at most 80 bytes of the statement, with line breaks flattened to
            // keep it on one line.
            std::string head = stmt.substr(0, 80);
            for (char& c : head) {
                if (c == '\n') c = ' ';
            }
            set_error(error, head + "...: " + tran.SQLErrText);
            return false;
        }
    }
    return true;
}

bool create_schema(rt::db::Transaction& tran, std::string* error) {
    return run_script(tran, embedded::schema_sql, error) &&
           run_script(tran, embedded::indexes_sql, error);
}

// Either all three steps succeed and are committed together, or the first failure skips the rest
// and rolls back. The message is already copied into error before Rollback runs.
bool seed_system_rows(rt::db::Transaction& tran, std::string* error) {
    bool ok = run_script(tran, embedded::system_rows_sql, error) &&
              load_dictionary(tran, "KAVO2K_QUERY", embedded::dictionary_tsv, error) &&
              load_dictionary(tran, "QRYCOL", embedded::qrycol_tsv, error);
    if (!ok) {
        tran.Rollback();
        return false;
    }
    if (tran.Commit() != 0) {
        set_error(error, "commit of the system rows: " + tran.SQLErrText);
        return false;
    }
    return true;
}

}  // namespace telvane_data
