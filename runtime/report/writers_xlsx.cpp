/*
 * Writes the report's rows to a single worksheet through libxlsxwriter. The sheet's limits are
 * checked before a workbook exists; then headings and cells are written strictly from the top
 * down, as the constant-memory mode requires. The first error is kept together with its errno and
 * stops the loops, but the workbook is closed in either case. Only after that are leftover
 * descriptors closed and the message chosen.
 */
#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>

#include "runtime/report/detail/cell_text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/writers_support.h"
#include "runtime/report/report.h"

namespace rt::report::detail {

namespace {

using Access = ReportAccess;

// Excel: one sheet written row by row through libxlsxwriter in its
// constant-memory mode, so a large report never sits in memory whole.

constexpr uint32_t kSheetRows = LXW_ROW_MAX;   // 1,048,576
constexpr size_t kSheetColumns = LXW_COL_MAX;  // 16,384
// Used only in the message; the library does the length check itself.
constexpr size_t kCellChars = 32767;           // the most a sheet cell holds

// Works from the right: 1048576 first becomes 1048,576 and then 1,048,576, while 999 is left
// alone.
std::string with_commas(uint64_t n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(i, ",");
    return s;
}

// The reason for a failed workbook call: the system's when it set one
// (a full disk), else the library's.
std::string xlsx_error(lxw_error e, int err) {
    return err ? error_text(err) : std::string(lxw_strerror(e));
}

// When closing a workbook fails (a full disk), libxlsxwriter leaves its
// worksheet's temporary file open, and so its space taken, until the program
// ends. The folder is this save's own: whatever is still open in it is that.
void close_files_left_open_in(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        // The added slash keeps a neighbouring folder whose name merely begins with the same
        // characters from matching.
        if (ec || target.compare(0, dir.size() + 1, dir + "/") != 0) continue;
        int fd = -1;
        const std::string name = e.path().filename().string();
        std::from_chars(name.data(), name.data() + name.size(), fd);
        // Descriptors 0 to 2 are the standard streams and stay open; a name that is no number
        // leaves fd at -1.
        if (fd > 2) ::close(fd);
    }
}

}  // namespace

SaveResult write_xlsx(const Report& r, const std::string& path, const std::string& tmpdir,
                      bool headings, std::string* detail) {
    const auto& d = r.definition();
    const ColumnStore& st = r.store();
    const size_t n = d.columns.size();
    // The heading row counts towards the limit, so with headings at most 1,048,575 report rows
    // fit.
    const uint64_t rows = Access::primary_rows(r).size() + (headings ? 1 : 0);
    if (rows > kSheetRows || n > kSheetColumns) {
        if (detail)
            *detail = rows > kSheetRows
                          ? "the report has " + with_commas(rows) +
                                " rows and a sheet holds at most " + with_commas(kSheetRows)
                          : "the report has " + with_commas(n) +
                                " columns and a sheet holds at most " + with_commas(kSheetColumns);
        return SaveResult::WriteError;
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The library puts its temporary files here, and close_files_left_open_in searches the same
    // folder after a failure.
    options.tmpdir = const_cast<char*>(tmpdir.c_str());
    // Lets the zip container grow past the 4 GB limit of the plain format.
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, "Sheet1") : nullptr;
    if (!sheet) {
        if (book) workbook_close(book);
        if (detail) *detail = error_text(errno ? errno : ENOMEM);
        return SaveResult::FileError;
    }
    lxw_error failed = LXW_NO_ERROR;
    int failed_errno = 0;
    std::string text, cell;
    auto write_text = [&](lxw_row_t row, lxw_col_t col, std::string_view v) {
        // Cleaning drops NUL bytes, so c_str() below hands over the whole text. A text that is
        // empty after it leaves the cell unwritten.
        text.clear();
        append_clean(text, v);
        if (text.empty()) return;
        // Cleared first so that an older errno is not taken for the reason of this call.
        errno = 0;
        lxw_error e = worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
        // The message is made here because only here are the row and column known; both are given
        // counting from 1, headings included.
        if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            failed = e;
            if (detail)
                *detail = "the text in row " + with_commas(row + 1) + ", column " +
                          with_commas(col + 1) + " is longer than a sheet cell holds (" +
                          with_commas(kCellChars) + " characters)";
        } else if (e != LXW_NO_ERROR) {
            failed = e;
            failed_errno = errno;
        }
    };
    lxw_row_t xrow = 0;
    if (headings) {
        for (size_t c = 0; c < n && !failed; ++c)
            write_text(0, static_cast<lxw_col_t>(c), heading(r, c));
        ++xrow;
    }
    for (uint32_t idx : Access::primary_rows(r)) {
        if (failed) break;
        for (size_t c = 0; c < n && !failed; ++c) {
            if (st.is_null(idx, c)) continue;
            const auto col = static_cast<lxw_col_t>(c);
            ColumnKind k = st.kind(c);
            if (k == ColumnKind::Integer || k == ColumnKind::Real) {
                double v = k == ColumnKind::Integer ? static_cast<double>(st.get_int(idx, c))
                                                    : st.get_real(idx, c);
                // A sheet has no infinite numbers; the cell shows the text instead.
                if (std::isnan(v)) continue;
                // NaN has already been skipped, leaving its cell empty.
                if (std::isinf(v)) {
                    write_text(xrow, col, number_to_text(v));
                    continue;
                }
                errno = 0;
                lxw_error e = worksheet_write_number(sheet, xrow, col, v, nullptr);
                if (e != LXW_NO_ERROR) failed = e, failed_errno = errno;
            } else {
                // Every other kind of column goes into the sheet as text.
                cell.clear();
                append_cell(cell, st, idx, c);
                write_text(xrow, col, cell);
            }
        }
        // Sheet rows are numbered by position; idx is the row's place in the store and need not be
        // in order.
        ++xrow;
    }
    errno = 0;
    lxw_error closed = workbook_close(book);
    // An error from closing counts only when nothing failed before it, so the first cause is the
    // one reported.
    if (!failed && closed != LXW_NO_ERROR) failed = closed, failed_errno = errno;
    if (failed) {
        close_files_left_open_in(tmpdir);
        // The message about an overlong text, with its row and column, is kept; for other failures
        // the system's or the library's reason replaces what is there.
        if (detail && (detail->empty() || failed != LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED))
            *detail = xlsx_error(failed, failed_errno);
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

}  // namespace rt::report::detail
