#pragma once
// SyntaxFromSQL: a report definition generated from a SELECT.
//
// The SELECT is described through the database (no rows fetched). The
// definition lists one header text "<column>_t" per column, then the columns,
// in SELECT order, so that "DataWindow.Objects" names all header texts first
// and then all columns. The presentation text is a list of clauses such as
//   Style( Type = Grid ) Column( Border = 5 ) Column(Color = 255,0,0 )
//   Text( Border = 6 ) DataWindow( Units = 2 )
// read without regard to case or blanks; an empty or blank text gives the
// default (tabular).

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/report/definition.h"
#include "runtime/report/row_source.h"

namespace rt::db {
class Transaction;
}

namespace rt::report {

struct Presentation {
    Style style = Style::Tabular;
    Units units = Units::Layout;
    std::optional<int> column_border, text_border;
    std::optional<int64_t> column_color, text_color;
    std::optional<int64_t> report_color;  // DataWindow(Color = ...)
};

// False with "Line 1 Column C: ..." in `error` when a clause is not understood.
bool parse_presentation(const std::string& text, Presentation& out, std::string& error);

// The generated definition text; empty with the error in `error` when the
// SELECT cannot be described (the database's own text) or the presentation
// is not understood. `error` is emptied on success.
std::string SyntaxFromSQL(RowSource& source, const std::string& select,
                          const std::string& presentation, std::string& error);
std::string SyntaxFromSQL(rt::db::Transaction& tr, const std::string& select,
                          const std::string& presentation, std::string& error);

// The definition itself, for callers that want the model rather than the text.
bool definition_from_sql(RowSource& source, const std::string& select,
                         const std::string& presentation, Definition& out, std::string& error);

}  // namespace rt::report
