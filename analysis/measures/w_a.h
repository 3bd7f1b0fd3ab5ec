#pragma once
// Chi Square: a two-way table of three columns of a table (column variable,
// row variable, NUMBER value column) shown as a crosstab, and the chi-square
// statistic of that table with its degrees of freedom.

#include <array>
#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_a : public rt::Window {
  public:
    w_a();

    rt::DataWindow* dw_1;
    rt::DropDownListBox* ddlb_1;
    rt::ListBox* lb_1;
    rt::ListBox* lb_2;
    rt::CommandButton* cb_chk;
    rt::CommandButton* cb_inf;
    rt::CommandButton* cb_rst;
    rt::CommandButton* cb_cls;

    int16_t tim_flg = 0;
    std::array<std::string, 3> sql_ele;
    std::string m_tbl_nam;

  private:
    void postopen();
    void choose_table();
    void record_pick();
    void compute();
    void reset();
    int recorded_ = 0;  // picks kept so far, for the next double-click
};

}  // namespace telva_win
