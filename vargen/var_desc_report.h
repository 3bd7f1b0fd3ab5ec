#pragma once
// The stored report definitions of the telv_var library.

namespace telv_var {

// Registers Dw_Var_Desc by name.
void register_reports();

}  // namespace telv_var
