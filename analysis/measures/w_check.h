#pragma once
// Prepare Table: a two-way table of counts made from two columns of an
// analysis table, saved under a name the user gives and registered, for the
// chi-square and percentile windows.

#include <array>
#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_check : public rt::Window {
  public:
    w_check();

    rt::CommandButton* cb_ext;
    rt::DropDownListBox* ddlb_1;
    rt::CommandButton* cb_ok;
    rt::DataWindow* dw_1;

    std::string m_tbl_nam;
    int16_t col_no = 0;
    std::array<std::string, 4> col_name;

  private:
    void choose_table();
    void pick_column();
    void prepare();
};

}  // namespace telva_win
