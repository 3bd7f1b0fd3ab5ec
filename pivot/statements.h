#pragma once
// The statements the pivot window sends as they are: the list of pivots and
// the report definition of one (bound by its number).

namespace telv_pvt {

inline constexpr char kPivotListSql[] = "Select Pivot_Id ,Pivot_Desc From Kavo2k_Pivot ";
inline constexpr char kPivotDefinitionSql[] =
    "Select Pivot_Dw From Kavo2k_Pivot Where Pivot_Id = ?";

}  // namespace telv_pvt
