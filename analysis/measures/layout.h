#pragma once
// The layout of a table shown from "SELECT * FROM" a table: each header and
// its column side by side at one common width, every column in the tab
// order, a grey report with both scroll bars.

namespace rt {
class DataWindow;
}

namespace telva_win {

void uf_dw_modify_per(rt::DataWindow& u_dw);

// uf_dw_modify_per by name.
void register_layout();

}  // namespace telva_win
