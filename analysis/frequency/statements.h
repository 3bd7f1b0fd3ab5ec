#pragma once
// The statements of the frequency windows, the name dialog and the register
// window, built here so that the windows and a test send the same texts.
// Names pasted into them are checked by the windows first.

#include <cstddef>
#include <string>

#include "runtime/base/text.h"

namespace telva_win {

// The numeric labels of an analysis table (bound by its name).
inline constexpr char kLabelsSql[] =
    "SELECT PBC_LABL FROM QRYCOL WHERE ( PBC_TNAM =LTRIM ( RTRIM ( ? ) ) ) AND ( PBC_TYPE ='N' ) ";
// The column of a label (bound as listed).
inline constexpr char kColumnOfLabelSql[] = " SELECT PBC_CNAM FROM QRYCOL WHERE PBC_LABL = ?";
// The registered result tables, and the register row of a saved one (bound
// with the blank the windows put before its name) and its removal.
inline constexpr char kRegisteredSql[] = "SELECT DISTINCT tab_name FROM tbl ";
inline constexpr char kRegisterSql[] =
    "INSERT INTO TBL ( tab_name, cre_date ) VALUES ( ?, SYSDATE )";
inline constexpr char kUnregisterSql[] = "DELETE FROM TBL WHERE LTRIM(RTRIM(TAB_NAME)) = ?";
// Every visible table, for a free temporary name; whether one name is taken.
inline constexpr char kCatalogueTablesSql[] = "SELECT DISTINCT TABLE_NAME FROM ALL_TAB_COLUMNS ";
inline constexpr char kNameTakenSql[] = "SELECT count(*) FROM ALL_TAB_COLUMNS WHERE table_name = ?";

inline std::string years_sql(const std::string& table) {
    return " SELECT DISTINCT AC_YEAR FROM " + table;
}
inline std::string drop_sql(const std::string& table) {
    return "Drop Table " + table;
}
// A temporary result table: its name and its column list.
inline std::string create_temporary_sql(const std::string& name, const std::string& columns) {
    return "Create table " + name + columns;
}

// One-way result tables: saved under a name or temporary, filled range by
// range, shown.
inline std::string one_way_saved_sql(const std::string& table, const std::string& column) {
    return "Create table " + table + " (Range VARCHAR2(15) NOT NULL ," + column +
           " VARCHAR2(30) NOT NULL, Frequency number(10) ) ";
}
inline std::string one_way_temporary_columns(const std::string& column) {
    return " (Range VARCHAR(15) NOT NULL ," + column +
           " VARCHAR(30) NOT NULL, Frequency integer )  ";
}
// The counts of `ranges` ranges of `column` in one pass (bound low and high
// of each range, then the year when `by_year`).
inline std::string one_way_count_sql(const std::string& column, const std::string& table,
                                     std::size_t ranges, bool by_year) {
    std::string sql = " SELECT ";
    for (std::size_t r = 0; r < ranges; ++r)
        sql += std::string(r > 0 ? ", " : "") + "count(CASE WHEN ( " + column + " >= ?) AND  (" +
               column + "<= ?) THEN 1 END)";
    sql += " FROM " + table;
    if (by_year) sql += " WHERE ( AC_YEAR = ? )";
    return sql;
}
inline std::string one_way_insert_sql(const std::string& table, const std::string& column) {
    return "INSERT INTO " + table + " ( Range, " + column + ", Frequency ) VALUES ( ?, ?, ? )";
}
inline std::string one_way_show_sql(const std::string& table) {
    return " SELECT Range , Frequency  FROM " + table;
}

// Two-way result tables.
inline std::string two_way_columns(const std::string& first, const std::string& second) {
    return " ( " + first + " VARCHAR2(15) NOT NULL , " + second +
           " VARCHAR2(15) NOT NULL, fre NUMBER(10) ) ";
}
inline std::string two_way_saved_sql(const std::string& table, const std::string& first,
                                     const std::string& second) {
    return "Create Table " + table + two_way_columns(first, second);
}
inline std::string two_way_insert_sql(const std::string& table, const std::string& first,
                                      const std::string& second) {
    return "INSERT INTO " + table + " ( " + first + "," + second + ",fre ) VALUES ( ?, ?, ? )";
}
inline std::string two_way_show_sql(const std::string& first, const std::string& second,
                                    const std::string& table) {
    return " SELECT " + first + " , " + second + " , FRE  FROM " + table;
}

// The counts without ranges: by year, or by district and year.
inline std::string counts_by_year_sql(const std::string& table, const std::string& column) {
    return " SELECT ac_year, " + column + ", count(*) Total_Schools" + " FROM " + table +
           " group by ac_year, " + column;
}
inline std::string counts_by_district_sql(const std::string& table, const std::string& column) {
    const std::string code = rt::Upper(table) == "B_DPOPUL" ? "BLKCD" : "schcode";
    return " SELECT substr(" + code + ",1,4) District_Code,ac_year ," + column +
           ", count(*) Total_Schools" + " FROM " + table + " group by substr(" + code +
           ",1,4),ac_year," + column;
}

}  // namespace telva_win
