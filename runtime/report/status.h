#pragma once
// rt::report::Status: how the report's last operation that can fail ended.
// Create, SetDataObject, Retrieve, Update, SetSort, SetFilter, Modify, save_as
// and load_report_file each record one; the platform-shaped answers (Create's
// 1/-1 and error text, Modify's "Line 1 Column C: ..." text, save_as's
// SaveResult) are read off it.

#include <string>

namespace rt::report {

enum class StatusCode {
    Ok,
    BadDefinition,  // a definition text that does not parse (Create, SetDataObject)
    NoDefinition,   // the report has no definition, or no update table
    NoTransaction,  // Retrieve or Update without a row source
    Database,       // the database refused a statement; the text is its own
    BadName,        // an update table or column name that cannot go into a statement
    BadCriterion,   // a sort or filter criterion that does not parse
    Cancelled,      // the user cancelled the criteria prompt (no text)
    BadProperty,    // a Modify text that is refused
    FileError,      // a file that cannot be opened or created
    WriteError,     // a file that cannot be written completely
    BadFile,        // a report file that is truncated or foreign
    BadCrosstab,    // a crosstab block that does not fit its source columns or rows
};

struct Status {
    StatusCode code = StatusCode::Ok;
    std::string text;  // empty when ok

    bool ok() const { return code == StatusCode::Ok; }
};

}  // namespace rt::report
