#pragma once
// The statements the stored-query runner sends as they are: its list of
// queries, the stored parts of the chosen one (bound by number) and the
// delete of a user-defined one (bound by number).

namespace telv_cst {

inline constexpr char kQueryListSql[] = "Select Distinct Qry_ID ,Qry_Desc From Kavo2k_CustomQry ";
inline constexpr char kQueryPartsSql[] =
    "Select Qry_Statmnt, Qry_Cond, Qry_Group From Kavo2k_CustomQry Where Qry_Id = ?";
inline constexpr char kDeleteQuerySql[] = "Delete From Kavo2k_CustomQry Where Qry_Id = ?";

}  // namespace telv_cst
