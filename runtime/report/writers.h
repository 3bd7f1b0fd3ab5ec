#pragma once
// Save-as writers. Each returns a result code and leaves the message to the
// caller (`reason`, when given, receives the system's reason for a failure);
// the outcome is also recorded in the report's status().
//
// CSV follows RFC 4180 (fields with a comma, quote or line break are quoted,
// quotes doubled), and a text cell that a spreadsheet would take for a
// formula (beginning with = + - @, a tab or a carriage return, and not a plain
// number) gets a leading apostrophe; tab-separated text writes tabs and line
// breaks inside a value as blanks, HTML writes one table, Excel writes an
// xlsx workbook with one sheet (at most 1,048,576 rows), PDF prints every
// page through the page renderer, and the report file holds the definition
// and all rows so that load_report_file reads them back exactly. The text
// formats and Excel write valid UTF-8: invalid bytes become U+FFFD and NUL
// bytes are left out. With `headings`, the first line (row) holds the column
// names. The primary rows are written in their present order; PDF shows what
// the report shows.
//
// The file is written beside the target under a name of its own and moved
// over the target only when complete, so a failed save (a full disk, no
// permission) keeps the older file; `reason` then says why in the system's
// words ("No space left on device"), without a closing full stop.

#include <string>

namespace rt::report {

class Report;

enum class SaveAsType { CSV, Text, HTML, Excel, PDF, ReportFile };
enum class SaveResult { Success = 1, FileError = -1, WriteError = -2, NoReport = -3 };

SaveResult save_as(const Report& report, const std::string& path, SaveAsType type, bool headings,
                   std::string* reason = nullptr);

// The CSV text of the report (the writer's output), for the clipboard and tests.
std::string csv_text(const Report& report, bool headings, char separator = ',');

// Reads a report file into `report` (definition and rows). False with a
// message in `error` (and in the report's status()) for a missing, truncated
// or foreign file; the report's definition and rows are then unchanged.
bool load_report_file(const std::string& path, Report& report, std::string& error);

// The type of a file extension (csv, txt, htm/html, xlsx/xls, pdf, psr), for dialogs.
bool save_type_from_extension(const std::string& path, SaveAsType& out);

}  // namespace rt::report
