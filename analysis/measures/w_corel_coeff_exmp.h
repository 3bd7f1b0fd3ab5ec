#pragma once
// Correlation Coefficient: Pearson's coefficient of two NUMBER columns of an
// analysis table, over all its rows or one academic year.

#include <array>
#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_corel_coeff_exmp : public rt::Window {
  public:
    w_corel_coeff_exmp();

    rt::StaticText* st_result;
    rt::CommandButton* cb_col2;
    rt::CommandButton* cb_col1;
    rt::SingleLineEdit* sle_col2;
    rt::SingleLineEdit* sle_col1;
    rt::DropDownListBox* ddlb_yr;
    rt::CheckBox* cbx_1;
    rt::ListBox* lb_clm;
    rt::DropDownListBox* ddlb_1;
    rt::CommandButton* cb_cls;
    rt::CommandButton* cb_ok;

    int16_t clmn = 0;
    std::array<std::string, 2> fld_val1;
    std::string m_tbl_nam;

  private:
    void choose_table();
    void press_ok();
};

}  // namespace telva_win
