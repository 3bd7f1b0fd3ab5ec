#include "vargen/vargen_text.h"

#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/db/sql_fragment.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/registry.h"

namespace telv_var {

namespace {

// Each seeding adds what NOT IN ( SELECT key FROM level table ) would let
// through, NULL rules included (a level row with an empty key lets nothing
// through; an empty master key passes only into an empty level table), but
// as anti-joins on the level table's index: a server plans NOT IN as a
// hashed subplan only while the key list fits its work memory and rescans
// the level table per master row above that.
// clang-format off
constexpr const char* kSeedDistrict =
    R"sql(INSERT INTO KAVO2K_DISTVAR ( DISTCODE ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT '0001' ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE NOT EXISTS ( SELECT 1 FROM KAVO2K_DISTVAR WHERE KAVO2K_DISTVAR.AC_YEAR = "KAVO2K_MASTER"."AC_YEAR" ) AND NOT EXISTS ( SELECT 1 FROM KAVO2K_DISTVAR WHERE KAVO2K_DISTVAR.AC_YEAR IS NULL ) AND ( "KAVO2K_MASTER"."AC_YEAR" IS NOT NULL OR NOT EXISTS ( SELECT 1 FROM KAVO2K_DISTVAR ) ) )sql";
constexpr const char* kSeedBlock =
    R"sql(INSERT INTO KAVO2K_BLKVAR ( BLKCD ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT "KAVO2K_MASTER"."BLKCD" ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE NOT EXISTS ( SELECT 1 FROM KAVO2K_BLKVAR WHERE KAVO2K_BLKVAR.BLKCD = "KAVO2K_MASTER"."BLKCD" ) AND NOT EXISTS ( SELECT 1 FROM KAVO2K_BLKVAR WHERE KAVO2K_BLKVAR.BLKCD IS NULL ) AND ( "KAVO2K_MASTER"."BLKCD" IS NOT NULL OR NOT EXISTS ( SELECT 1 FROM KAVO2K_BLKVAR ) ) )sql";
constexpr const char* kSeedSchool =
    R"sql(INSERT INTO "KAVO2K_SCHVAR" ( "SCHCODE" ,"AC_YEAR" ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT "KAVO2K_MASTER"."SCHCODE" ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE NOT EXISTS ( SELECT 1 FROM KAVO2K_SCHVAR WHERE KAVO2K_SCHVAR.SCHCODE = "KAVO2K_MASTER"."SCHCODE" ) AND NOT EXISTS ( SELECT 1 FROM KAVO2K_SCHVAR WHERE KAVO2K_SCHVAR.SCHCODE IS NULL ) AND ( "KAVO2K_MASTER"."SCHCODE" IS NOT NULL OR NOT EXISTS ( SELECT 1 FROM KAVO2K_SCHVAR ) ) )sql";
constexpr const char* kSeedCluster =
    R"sql(INSERT INTO KAVO2K_CLSVAR ( CLCODE ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT "KAVO2K_MASTER"."CLCODE" ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE "KAVO2K_MASTER"."CLCODE" Is Not Null And NOT EXISTS ( SELECT 1 FROM KAVO2K_CLSVAR WHERE KAVO2K_CLSVAR.CLCODE = "KAVO2K_MASTER"."CLCODE" ) AND NOT EXISTS ( SELECT 1 FROM KAVO2K_CLSVAR WHERE KAVO2K_CLSVAR.CLCODE IS NULL ) )sql";
// clang-format on

constexpr Level kLevels[] = {
    {1, "D", "District Level", "Kavo2k_DistVar", "Ue_Dist_Level",
     "D I R U 2 0 0 1 -  A n a l y s i s - District level",
     "Error in preparing district level variables.", kSeedDistrict},
    {2, "B", "Block Level", "Kavo2k_BlkVar", "Ue_Block_Level",
     "D I R U 2 0 0 1 -  A n a l y s i s - Block level",
     "Error in preparing block level variables.", kSeedBlock},
    {3, "S", "School Level", "Kavo2k_SchVar", "Ue_Sch_Level",
     "D I R U 2 0 0 1 -  A n a l y s i s - School level",
     "Error in preparing school level variables.", kSeedSchool},
    {4, "C", "Cluster Level", "Kavo2k_ClsVar", "Ue_Cluster_Level",
     "D I R U 2 0 0 1 -  A n a l y s i s - Cluster level",
     "Error in preparing cluster level variables.", kSeedCluster},
};

// The pieces of one level's UPDATE; a table T of the table list enters the
// key condition as rest_before + T + "." + rest_after.
struct Pieces {
    const char* head;
    // Stands between the column name and the expression and opens the sub-select.
    const char* before_expression;
    // Closes what before_expression opened, so the two must be changed together: " = (Select Nvl(
    // " needs ", 0 ) From ".
    const char* after_expression;
    // The level table's side of the key comparison; the population or other pair supplies the
    // right side.
    const char* key_condition;
    const char* population_before;  // null: the level cannot use that table
    const char* population_after;
    const char* other_before;
    const char* other_after;
    // Ties the year of the source table to the year of the row being updated.
    const char* year_condition;
    // Whether rows holding 0 in a picked field are dropped as well as those holding NULL.
    bool non_zero_filter;
};

// Any number other than 1 to 3 gets the cluster pieces, so callers must pass the ilevel of a real
// Level.
const Pieces& pieces_of(int ilevel) {
    // The district code is the first four characters of a block or school code, so SchCode 0001234
    // belongs to DistCode 0001.
    static constexpr Pieces kDistrict{"Update Kavo2k_DistVar Set Kavo2k_DistVar.",
                                      " = (Select ",
                                      " From ",
                                      " Kavo2k_DistVar.DistCode = ",
                                      " SubStr( ",
                                      "BlkCd, 1, 4 ) And ",
                                      " SubStr( ",
                                      "SchCode, 1, 4 ) And ",
                                      " Kavo2k_DistVar.Ac_Year = ",
                                      true};
    // The outer Nvl is needed although each field has its own: a Sum over no rows is NULL, and
    // this stores 0 instead.
    static constexpr Pieces kBlock{"Update Kavo2k_BlkVar Set Kavo2k_BlkVar.",
                                   " = (Select Nvl( ",
                                   ", 0 ) From ",
                                   " Kavo2k_BlkVar.BlkCd = ",
                                   " SubStr( ",
                                   "BlkCd, 1, 2 ) And ",
                                   " SubStr( ",
                                   "SchCode, 1, 2 ) And ",
                                   " Kavo2k_BlkVar.Ac_Year = ",
                                   true};
    // School rows are matched on the whole SchCode and read without a Sum, so the sub-select must
    // yield one row at most for each school and year. The two null pointers mark the population
    // table as unusable here.
    static constexpr Pieces kSchool{"Update Kavo2k_SchVar Set Kavo2k_SchVar.",
                                    " = (Select Nvl( ",
                                    ", 0 ) From ",
                                    " Kavo2k_SchVar.SchCode = ",
                                    nullptr,
                                    nullptr,
                                    "",
                                    "SchCode And ",
                                    " Kavo2k_SchVar.Ac_Year = ",
                                    false};
    static constexpr Pieces kCluster{"Update Kavo2k_ClsVar Set Kavo2k_ClsVar.",
                                     " = (Select Nvl( ",
                                     ", 0 ) From ",
                                     " Kavo2k_ClsVar.ClCode = ",
                                     " SubStr( ",
                                     "BlkCd, 1, 2 ) And ",
                                     " ",
                                     "ClCode And ",
                                     " Kavo2k_ClsVar.Ac_Year = ",
                                     true};
    switch (ilevel) {
        case 1:
            return kDistrict;
        case 2:
            return kBlock;
        case 3:
            return kSchool;
        default:
            return kCluster;
    }
}

// The text without its last n characters (empty when shorter).
std::string cut(const std::string& s, size_t n) {
    return s.size() > n ? s.substr(0, s.size() - n) : std::string();
}

}  // namespace

// The pointer leads into the static table of levels, so it stays valid for the whole run and may
// be kept in event handlers.
const Level* level_of_letter(const std::string& parm) {
    for (const Level& l : kLevels)
        if (parm == l.letter) return &l;
    return nullptr;
}

const Level* level_of(int ilevel) {
    for (const Level& l : kLevels)
        if (l.ilevel == ilevel) return &l;
    return nullptr;
}

std::string result_statement(const Level& level) {
    return std::string("Select * From ") + level.table;
}

// For table T and column A, level 2 gives " Sum( Nvl( T.A ,0 ) ) " and level 3 gives " Nvl( T.A ,0
// ) ". The blanks at both ends keep terms apart when they are inserted one after another. An
// unknown level gives an empty text.
std::string field_term(int ilevel, const std::string& table, const std::string& column) {
    const std::string field = rt::Trim(table) + "." + rt::Trim(column);
    if (ilevel == 3) return " Nvl( " + field + " ,0 ) ";
    if (ilevel == 1 || ilevel == 2 || ilevel == 4) return " Sum( Nvl( " + field + " ,0 ) ) ";
    return {};
}

bool is_population_table(const std::string& table) {
    return rt::Upper(rt::Trim(table)) == "KAVO2K_POPULATION";
}

std::string table_key(const std::string& table) {
    return rt::Upper(rt::Trim(table));
}

namespace {

using rt::db::SqlToken;
using rt::db::SqlTokenKind;

const std::set<std::string>& aggregates() {
    static const std::set<std::string> names{"SUM", "AVG", "COUNT", "MIN", "MAX"};
    return names;
}

// The functions an expression may call: the aggregates and the Oracle
// functions that the database layer gives both drivers.
const std::set<std::string>& expression_functions() {
    static const std::set<std::string> names{
        "SUM",    "AVG",      "COUNT", "MIN",    "MAX",     "NVL",       "NVL2",
        "DECODE", "GREATEST", "LEAST", "CONCAT", "SUBSTR",  "INSTR",     "LENGTH",
        "TRIM",   "LTRIM",    "RTRIM", "UPPER",  "LOWER",   "INITCAP",   "LPAD",
        "RPAD",   "REPLACE",  "ROUND", "TRUNC",  "MOD",     "ABS",       "POWER",
        "SQRT",   "SIGN",     "CEIL",  "FLOOR",  "TO_CHAR", "TO_NUMBER", "TO_DATE"};
    return names;
}

bool is_op(const SqlToken& t, const char* op) {
    return t.kind == SqlTokenKind::Operator && t.text == op;
}

// Index of the next token that is no blank, or tokens.size().
size_t next_sig(const std::vector<SqlToken>& t, size_t i) {
    while (i < t.size() && t[i].kind == SqlTokenKind::Space) ++i;
    return i;
}

// Index of the ")" that closes the "(" at i, or t.size().
size_t closing(const std::vector<SqlToken>& t, size_t i) {
    int depth = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (is_op(t[k], "(")) ++depth;
        if (is_op(t[k], ")") && --depth == 0) return k;
    }
    return t.size();
}

// True when the word at i is a table name followed by "." and a column,
// with nothing between.
bool qualified_at(const std::vector<SqlToken>& t, size_t i) {
    return t[i].kind == SqlTokenKind::Word && i + 2 < t.size() && is_op(t[i + 1], ".") &&
           t[i + 2].kind == SqlTokenKind::Word;
}

// What the field references of a token range name.
struct Names {
    bool population = false;  // a field of the population table
    bool other = false;       // a field of another table, or a bare name
};

Names names_in(const std::vector<SqlToken>& t, size_t from, size_t to) {
    Names n;
    for (size_t k = from; k < to; ++k) {
        if (t[k].kind != SqlTokenKind::Word) continue;
        if (qualified_at(t, k)) {
            (is_population_table(t[k].text) ? n.population : n.other) = true;
            k += 2;
        } else if (next_sig(t, k + 1) < t.size() && is_op(t[next_sig(t, k + 1)], "(")) {
            continue;  // a function
        } else {
            n.other = true;
        }
    }
    return n;
}

std::string join_tokens(const std::vector<SqlToken>& t, size_t from, size_t to) {
    std::string s;
    for (size_t k = from; k < to; ++k) s += t[k].text;
    return s;
}

// The table of a field-list item ("TABLE.COLUMN").
std::string table_of_field(const std::string& field) {
    return field.substr(0, field.find('.'));
}

// The per-field filters of the Part's rule, for the fields chosen.
std::string field_filters(const Pieces& p, const std::vector<std::string>& fields,
                          bool population) {
    std::string where_str2;
    for (const std::string& item : fields) {
        const std::string f = rt::Trim(item);
        if (is_population_table(table_of_field(f)) != population) continue;
        where_str2 += f + " Is Not Null And ";
        if (p.non_zero_filter) where_str2 += f + " <> 0 And ";
    }
    return where_str2;
}

// The conditions that tie a table to the level row.
std::string level_conditions(const Pieces& p, const std::string& t) {
    std::string where = p.key_condition;
    if (is_population_table(t))
        where += p.population_before + t + "." + p.population_after;
    else
        where += p.other_before + t + "." + p.other_after;
    return where + p.year_condition + t + "." + "Ac_Year And ";
}

// The expression with each aggregate over population fields alone made a
// sub-select of the population rows of the level row; "" and a refusal when
// an aggregate or a term outside one mixes the two kinds of rows.
std::string split_population(const Pieces& p, const std::string& expression,
                             const std::string& population, const std::vector<std::string>& fields,
                             std::string& refusal) {
    const std::vector<SqlToken> t = rt::db::sql_tokens(expression);
    std::string out;
    size_t plain_from = 0;  // start of the text outside aggregates not yet copied
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != SqlTokenKind::Word || !aggregates().count(rt::Upper(t[i].text))) continue;
        const size_t open = next_sig(t, i + 1);
        if (open >= t.size() || !is_op(t[open], "(")) continue;
        const size_t close = closing(t, open);
        if (close >= t.size()) continue;  // the database reports it
        const Names inner = names_in(t, open + 1, close);
        if (inner.population && inner.other) {
            refusal =
                "Population fields and fields of other tables can not be combined inside one "
                "aggregate: each aggregate is computed over the rows of its own table.";
            return {};
        }
        if (names_in(t, plain_from, i).population) break;
        out += join_tokens(t, plain_from, i);
        const std::string aggregate = join_tokens(t, i, close + 1);
        if (inner.population) {
            const std::string where =
                level_conditions(p, population) + field_filters(p, fields, true);
            out += "(Select " + aggregate + " From " + population + " Where " + cut(where, 4) + ")";
        } else {
            out += aggregate;
        }
        plain_from = close + 1;
        i = close;
    }
    if (names_in(t, plain_from, t.size()).population) {
        refusal =
            "Population fields can be combined with fields of other tables only inside an "
            "aggregate (Sum, Avg, Count, Min, Max) of their own.";
        return {};
    }
    return out + join_tokens(t, plain_from, t.size());
}

}  // namespace

GenerationStatement generation_statement(const Level& level, const Generation& g) {
    const Pieces& p = pieces_of(level.ilevel);
    const char* refused =
        "Population Data can not be selected in School Level Variable generation.";
    std::vector<std::string> schools;
    std::string population;
    for (const std::string& t : g.tables) {
        if (!is_population_table(t))
            schools.push_back(t);
        else if (!p.population_before)
            return {{}, refused};
        else if (population.empty())
            population = t;
    }

    std::string expression = rt::Trim(g.expression);
    std::vector<std::string> from_tables = g.tables;
    std::vector<std::string> filtered = g.fields;
    const bool split = !population.empty() && !schools.empty();
    if (split) {
        std::string refusal;
        expression = split_population(p, expression, population, g.fields, refusal);
        if (!refusal.empty()) return {{}, refusal};
        from_tables = schools;
        filtered.clear();
        for (const std::string& f : g.fields)
            if (!is_population_table(table_of_field(rt::Trim(f)))) filtered.push_back(f);
    }

    std::string mysql = p.head + rt::Trim(g.name);
    mysql += p.before_expression + expression + p.after_expression;

    std::string from_str;
    for (const std::string& t : from_tables) from_str += t + ", ";
    mysql += cut(from_str, 2);

    std::string where_str = " Where ";
    if (schools.size() <= 1 || split) {
        // One table, or only population items: each tied to the level row.
        for (const std::string& t : from_tables) where_str += level_conditions(p, t);
    } else {
        // The first school table is tied to the level row and the others to
        // it, by school and year: without that the sub-select would pair
        // every school row of one table with every one of the next.
        const std::string& first = from_tables.front();
        where_str += level_conditions(p, first);
        for (size_t i = 1; i < from_tables.size(); ++i) {
            const std::string& t = from_tables[i];
            where_str += " " + t + ".SchCode = " + first + ".SchCode And " + t +
                         ".Ac_Year = " + first + ".Ac_Year And ";
        }
    }
    std::string where_str2;
    for (const std::string& item : filtered) {
        const std::string f = rt::Trim(item);
        where_str2 += f + " Is Not Null And ";
        if (p.non_zero_filter) where_str2 += f + " <> 0 And ";
    }
    where_str = cut(where_str + where_str2, 4) + ") ";
    return {mysql + where_str, {}};
}

std::string expression_refusal(const std::string& expression, const TableColumns& columns) {
    const rt::db::FragmentFault fault = rt::db::fragment_fault(expression);
    if (fault != rt::db::FragmentFault::None)
        return "The expression goes into the statement as written and must be complete in "
               "itself: " +
               rt::db::fragment_fault_text(fault);

    auto refuse = [](const std::string& what) {
        return "The expression may hold only numbers, quoted texts, operators, parentheses, the "
               "fields of the picked tables and the functions " +
               std::string(
                   "Sum, Avg, Count, Min, Max, Nvl, Nvl2, Decode, Greatest, Least, "
                   "Concat, SubStr, InStr, Length, Trim, LTrim, RTrim, Upper, Lower, "
                   "InitCap, LPad, RPad, Replace, Round, Trunc, Mod, Abs, Power, Sqrt, "
                   "Sign, Ceil, Floor, To_Char, To_Number, To_Date: \"") +
               what + "\" is none of them.";
    };
    // A "." alone is what a field term holds when the dictionary had no
    // names for its label; the names beside it are checked on their own.
    static const std::set<std::string> operators{"+", "-", "*", "/", "^", "%",  "||", "(",  ")",
                                                 ",", ".", "=", "<", ">", "<=", ">=", "<>", "!="};
    auto column_of_any = [&](const std::string& name) {
        for (const auto& [table, cols] : columns)
            if (cols.count(name)) return true;
        return false;
    };
    const std::vector<SqlToken> t = rt::db::sql_tokens(expression);
    for (size_t i = 0; i < t.size(); ++i) {
        switch (t[i].kind) {
            case SqlTokenKind::Space:
            case SqlTokenKind::Number:
            case SqlTokenKind::String:
                break;
            case SqlTokenKind::Operator:
                if (!operators.count(t[i].text)) return refuse(t[i].text);
                break;
            case SqlTokenKind::Word: {
                const std::string word = rt::Upper(t[i].text);
                if (qualified_at(t, i)) {
                    const auto table = columns.find(table_key(t[i].text));
                    if (table == columns.end() || !table->second.count(rt::Upper(t[i + 2].text)))
                        return refuse(t[i].text + "." + t[i + 2].text);
                    i += 2;
                    break;
                }
                const size_t next = next_sig(t, i + 1);
                if (next < t.size() && is_op(t[next], "(")) {
                    if (!expression_functions().count(word)) return refuse(t[i].text);
                    break;
                }
                if (!column_of_any(word)) return refuse(t[i].text);
                break;
            }
            default:
                return refuse(t[i].text);
        }
    }
    return {};
}

}  // namespace telv_var
