#pragma once
// The frequency window without ranges: rows of an analysis table counted per
// academic year and value of one column, state-wide or per district, shown
// in a grid and printed centred on letter paper.
#include <cstdint>
#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_fre_calc_wo_range : public rt::Window {
  public:
    w_fre_calc_wo_range();
    rt::CommandButton* cb_2;
    rt::CheckBox* cbx_1;
    rt::CommandButton* cb_add;
    rt::CommandButton* cb_ok;
    rt::ListBox* lb_sel_clmns;
    rt::DropDownListBox* ddlb_1;
    rt::DataWindow* dw_1;
    rt::ListBox* lb_clmns;

  private:
    void pick_table();
    void count();
    void print();

    int16_t a = 0;
    std::string m_tbl_nam;
};

}  // namespace telva_win
