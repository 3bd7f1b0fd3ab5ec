#pragma once
// The texts of variable generation: the level model, the seeding statements,
// the field terms of the expression builder, the generation UPDATE and the
// check of a typed expression. Pure functions, so the window stays thin and
// the statements are easy to check.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace rt::db {
class Transaction;
}

namespace telv_var {

// One level of the school hierarchy; `ilevel` 1 district, 2 block, 3 school,
// 4 cluster.
struct Level {
    int ilevel;
    const char* letter;        // the open parameter
    const char* name;          // in the title and the success message
    const char* table;         // the level table, as the statements write it
    const char* event;         // the generation event
    const char* seed_caption;  // the box of a failed seeding
    const char* commit_error;  // the box of a failed COMMIT after seeding
    const char* seed_sql;      // the seeding INSERT ... SELECT
};

// The level of an open parameter (exact, case-sensitive), null for none.
const Level* level_of_letter(const std::string& parm);
// The level of an `ilevel`, null for 0 or an unknown value.
const Level* level_of(int ilevel);

// The statements of the window that are not built from what the user picks:
// the field list, the field picker's lookup by label (bound trimmed, in upper
// case), the description of a variable, the save of one description (bound
// as typed), and the columns of a picked table (bound as its table key).
inline constexpr char kFieldLabelsSql[] =
    "Select Distinct Pbc_Labl From Kavo2k_Query Where Pbc_Type ='N' ";
inline constexpr char kFieldLookupSql[] =
    "Select Pbc_CNam, Pbc_TNam From Kavo2k_Query Where Upper( Trim( Pbc_Labl ) ) = ?";
inline constexpr char kDescriptionSql[] =
    "Select VarDesc From Kavo2k_TmpVar Where Upper( Trim( VarNam ) ) = ?";
inline constexpr char kSaveDescriptionSql[] =
    "Update Kavo2k_TmpVar Set VarDesc = ? Where Upper( Trim( VarNam ) ) = Upper( Trim( ? ) )";
inline constexpr char kTableColumnsSql[] =
    "Select Column_Name From All_Tab_Columns Where Table_Name = ?";

// "Select * From " and the level table.
std::string result_statement(const Level& level);

// The term the field picker inserts: summed at district, block and cluster
// level, plain at school level.
std::string field_term(int ilevel, const std::string& table, const std::string& column);

// What the generation UPDATE is built from.
struct Generation {
    std::string name;                 // the variable name as chosen
    std::string expression;           // as typed
    std::vector<std::string> tables;  // the table list, items as held
    std::vector<std::string> fields;  // the field list, items as held
};

// The UPDATE of one level, or why it cannot be made (shown under the
// caption "Variable Generation..."; nothing runs).
struct GenerationStatement {
    std::string sql;
    std::string refusal;
};

// A single table gives the statement as it always was. Further tables are
// joined to the first by school code and year, so that each school-year
// counts once. The population table, which has no school code, is summed
// apart: each aggregate over its fields alone becomes a sub-select of the
// population rows of the level row, the rest runs over the joined school
// tables; an aggregate (or a bare term) that mixes both is refused.
GenerationStatement generation_statement(const Level& level, const Generation& g);

// True for the population table, in any case and with surrounding blanks.
bool is_population_table(const std::string& table);

// The columns of each picked table: keyed by the table name (trimmed, in
// upper case), the column names in upper case.
using TableColumns = std::map<std::string, std::set<std::string>>;

// The key under which TableColumns holds a table.
std::string table_key(const std::string& table);

// Why a typed expression cannot go into the statement ("" when it can). It
// is pasted as SQL, so it is read as the database reads it and must consist
// of numbers, quoted texts, operators, parentheses, the columns of the
// picked tables (bare or as table.column) and the functions of a fixed list
// (the aggregates and the Oracle functions of the database layer): nothing
// that could end the value, read another table or change another column.
std::string expression_refusal(const std::string& expression, const TableColumns& columns);

}  // namespace telv_var
