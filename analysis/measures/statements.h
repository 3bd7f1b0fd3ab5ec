#pragma once
// The statements of the statistical-measure windows, built here so that the
// windows and a test send the same texts. Names pasted into them are checked
// by the windows first; values are bound.

#include <string>

#include "analysis/frequency/statements.h"  // drop_sql, shared with the frequency windows

namespace telva_win {

// The register of result tables: its size and its names (with and without
// DISTINCT, as each window reads it).
inline constexpr char kRegisterCountSql[] = "Select Count ( *) From Tbl ";
inline constexpr char kRegisteredNamesSql[] = "SELECT DISTINCT TAB_NAME FROM TBL ";
inline constexpr char kRegisteredListSql[] = "SELECT TAB_NAME FROM TBL ";
// The register row of a prepared table (bound with a blank before its name).
inline constexpr char kPreparedRegisterSql[] =
    " INSERT INTO tbl( tab_name, cre_date)  VALUES ( ?,   sysdate )  ";
// The columns of a table (bound by name), all of them or the numbers only,
// and the type of one column (bound by table and column).
inline constexpr char kColumnsSql[] =
    "SELECT DISTINCT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE ( TABLE_NAME =LTRIM ( RTRIM ( ? ) ) ) ";
inline constexpr char kNumberColumnsSql[] =
    "SELECT Distinct COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE ( TABLE_NAME =LTRIM ( RTRIM ( ? ) ) ) "
    "AND ( DATA_TYPE ='NUMBER' ) ";
inline constexpr char kColumnTypeSql[] =
    "SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE (TABLE_NAME = ?) AND (COLUMN_NAME =?)";

inline std::string measure_years_sql(const std::string& table) {
    return "SELECT DISTINCT AC_YEAR FROM " + table;
}
inline std::string whole_table_sql(const std::string& table) {
    return "SELECT * FROM " + table;
}

// The chi-square crosstab: two grouping columns and the value column.
inline std::string crosstab_sql(const std::string& first, const std::string& second,
                                const std::string& value, const std::string& table) {
    return " SELECT " + first + "," + second + "," + value + " FROM " + table;
}

// The prepared table of two columns and a count: made, its sizes read, its
// groups read and stored row by row (bound first, second, count).
inline std::string prepare_create_sql(const std::string& table, const std::string& first,
                                      const std::string& second) {
    return "Create table " + table + " (" + first + " VARCHAR2(30) NOT NULL ," + second +
           " VARCHAR2(30) NOT NULL, Value NUMBER(10) )  ";
}
inline std::string distinct_count_sql(const std::string& column, const std::string& table,
                                      bool blank_before_paren) {
    return "SELECT COUNT(DISTINCT " + column + (blank_before_paren ? " " : "") + ") FROM " + table;
}
inline std::string prepare_groups_sql(const std::string& first, const std::string& second,
                                      const std::string& table) {
    return "SELECT " + first + "," + second + ", count(*)  FROM " + table + " WHERE " + first +
           " IS NOT NULL AND " + second + " IS NOT NULL  GROUP BY " + first + "," + second +
           " ORDER BY " + first + " ASC ";
}
inline std::string prepare_insert_sql(const std::string& table, const std::string& first,
                                      const std::string& second) {
    return "INSERT INTO " + table + "(" + first + "," + second + " ,Value) VALUES (?, ?, ?) ";
}

// The mean deviation: the mean and count, then the sum of the deviations
// (bound the mean); `where` is "" or " WHERE AC_YEAR = ?".
// Kept as the system has it: a null counts as 0, averaged, counted and
// measured from the mean like any other row.
inline std::string mean_sql(const std::string& column, const std::string& table,
                            const std::string& where) {
    return "SELECT AVG(NVL(" + column + ",0)) , COUNT(NVL(" + column + ",0)) FROM " + table + where;
}
inline std::string mean_deviation_sql(const std::string& column, const std::string& table,
                                      const std::string& where) {
    return "SELECT SUM(ABS(NVL(" + column + ",0) - ?)) FROM " + table + where;
}
// The correlation over the terms x and y: their means, then the sums of the
// products and squares (bound mean x, mean y, mean x, mean y).
inline std::string correlation_means_sql(const std::string& x, const std::string& y,
                                         const std::string& table, const std::string& where) {
    return "SELECT AVG(" + x + "), AVG(" + y + ") FROM " + table + where;
}
inline std::string correlation_sums_sql(const std::string& x, const std::string& y,
                                        const std::string& table, const std::string& where) {
    return "SELECT SUM((" + x + " - ?) * (" + y + " - ?)), SQRT(SUM(POWER(" + x +
           " - ?, 2)) * SUM(POWER(" + y + " - ?, 2))) FROM " + table + where;
}

}  // namespace telva_win
