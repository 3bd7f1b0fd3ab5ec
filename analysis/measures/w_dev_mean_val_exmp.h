#pragma once
// Deviation from Mean Value: the mean deviation of one NUMBER column of an
// analysis table, over all its rows or one academic year.

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_dev_mean_val_exmp : public rt::Window {
  public:
    w_dev_mean_val_exmp();

    rt::DropDownListBox* ddlb_yr;
    rt::CheckBox* cbx_1;
    rt::ListBox* lb_clmn;
    rt::DropDownListBox* ddlb_1;
    rt::CommandButton* cb_cls;
    rt::CommandButton* cb_ok;

    std::string m_tbl_nam;

  private:
    void choose_table();
    void compute();
};

}  // namespace telva_win
