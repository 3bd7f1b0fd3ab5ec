#include "vargen/vargen_text.h"

#include <cctype>

#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/registry.h"

namespace telv_var {

namespace {

// clang-format off
constexpr const char* kSeedDistrict =
    R"sql(INSERT INTO KAVO2K_DISTVAR ( DISTCODE ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT '0001' ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE "KAVO2K_MASTER"."AC_YEAR" NOT IN ( SELECT KAVO2K_DISTVAR.AC_YEAR FROM KAVO2K_DISTVAR ) )sql";
constexpr const char* kSeedBlock =
    R"sql(INSERT INTO KAVO2K_BLKVAR ( BLKCD ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT "KAVO2K_MASTER"."BLKCD" ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE "KAVO2K_MASTER"."BLKCD" NOT IN ( SELECT KAVO2K_BLKVAR.BLKCD FROM KAVO2K_BLKVAR ) )sql";
constexpr const char* kSeedSchool =
    R"sql(INSERT INTO "KAVO2K_SCHVAR" ( "SCHCODE" ,"AC_YEAR" ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT "KAVO2K_MASTER"."SCHCODE" ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE "KAVO2K_MASTER"."SCHCODE" NOT IN ( SELECT KAVO2K_SCHVAR.SCHCODE FROM KAVO2K_SCHVAR ) )sql";
constexpr const char* kSeedCluster =
    R"sql(INSERT INTO KAVO2K_CLSVAR ( CLCODE ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 ,DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT "KAVO2K_MASTER"."CLCODE" ,"KAVO2K_MASTER"."AC_YEAR" ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 FROM "KAVO2K_MASTER" WHERE "KAVO2K_MASTER"."CLCODE" Is Not Null And "KAVO2K_MASTER"."CLCODE" NOT IN ( SELECT KAVO2K_CLSVAR.CLCODE FROM KAVO2K_CLSVAR ) )sql";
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
    const char* before_expression;
    const char* after_expression;
    const char* key_condition;
    const char* population_before;  // null: the level cannot use that table
    const char* population_after;
    const char* other_before;
    const char* other_after;
    const char* year_condition;
    bool non_zero_filter;
};

const Pieces& pieces_of(int ilevel) {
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

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

}  // namespace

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

std::string field_term(int ilevel, const std::string& table, const std::string& column) {
    const std::string field = rt::Trim(table) + "." + rt::Trim(column);
    if (ilevel == 3) return " Nvl( " + field + " ,0 ) ";
    if (ilevel == 1 || ilevel == 2 || ilevel == 4) return " Sum( Nvl( " + field + " ,0 ) ) ";
    return {};
}

bool is_population_table(const std::string& table) {
    return rt::Upper(rt::Trim(table)) == "KAVO2K_POPULATION";
}

std::string generation_statement(const Level& level, const Generation& g) {
    const Pieces& p = pieces_of(level.ilevel);
    std::string mysql = p.head + rt::Trim(g.name);
    mysql += p.before_expression + rt::Trim(g.expression) + p.after_expression;

    std::string from_str;
    for (const std::string& t : g.tables) from_str += t + ", ";
    mysql += cut(from_str, 2);

    std::string where_str = " Where ";
    for (const std::string& t : g.tables) {
        where_str += p.key_condition;
        if (is_population_table(t)) {
            if (!p.population_before) return {};
            where_str += p.population_before + t + "." + p.population_after;
        } else {
            where_str += p.other_before + t + "." + p.other_after;
        }
        where_str += p.year_condition + t + "." + "Ac_Year And ";
    }
    std::string where_str2;
    for (const std::string& item : g.fields) {
        const std::string f = rt::Trim(item);
        where_str2 += f + " Is Not Null And ";
        if (p.non_zero_filter) where_str2 += f + " <> 0 And ";
    }
    where_str = cut(where_str + where_str2, 4) + ") ";
    return mysql + where_str;
}

std::string expression_refusal(const std::string& expression) {
    int depth = 0;
    const size_t n = expression.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = expression[i];
        if (c == '\'' || c == '"') {
            // A literal or quoted name runs to its closing quote (doubled
            // quotes stay inside); what is inside is no SQL.
            size_t j = i + 1;
            for (; j < n; ++j) {
                if (expression[j] != c) continue;
                if (j + 1 < n && expression[j + 1] == c) {
                    ++j;
                    continue;
                }
                break;
            }
            if (j >= n) return "A quote in the expression is not closed.";
            i = j;
            continue;
        }
        if (c == ';')
            return "The expression may not contain \";\": it must be one arithmetic expression.";
        if ((c == '-' && i + 1 < n && expression[i + 1] == '-') ||
            (c == '/' && i + 1 < n && expression[i + 1] == '*'))
            return "The expression may not contain comments (\"--\" or \"/*\").";
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0) break;
        if (is_word_char(c)) {
            size_t j = i;
            while (j < n && is_word_char(expression[j])) ++j;
            const std::string word = rt::Upper(expression.substr(i, j - i));
            if (word == "SELECT" || word == "FROM")
                return "The expression may not read other tables (\"" +
                       expression.substr(i, j - i) + "\"): use the fields of the list.";
            if (word == "IN") {
                // "In ( list )" compares with values; "In name" reads a table.
                size_t k = j;
                while (k < n && std::isspace(static_cast<unsigned char>(expression[k]))) ++k;
                if (k >= n || expression[k] != '(')
                    return "The expression may not read other tables (\"" +
                           expression.substr(i, j - i) + "\"): use the fields of the list.";
            }
            i = j - 1;
        }
    }
    if (depth != 0) return "The parentheses of the expression do not match.";
    return {};
}

}  // namespace telv_var
