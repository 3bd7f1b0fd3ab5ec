#pragma once
// The one-way frequency window: the rows of an analysis table counted over
// typed class ranges of one numeric column, into a saved or temporary result
// table shown as a two-column report.

#include <string>
#include <vector>

#include "analysis/frequency/freq_common.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_fre_calc_exmp : public rt::Window {
  public:
    w_fre_calc_exmp();

    rt::DataWindow* dw_1;
    rt::DropDownListBox* ddlb_yr;
    rt::CheckBox* cbx_1;
    rt::SingleLineEdit* sle_1;
    rt::ListBox* lb_range;
    rt::ListBox* lb_2;
    rt::ListBox* lb_1;
    rt::DropDownListBox* ddlb_1;
    rt::CommandButton* cb_prn;
    rt::CommandButton* cb_del;
    rt::CommandButton* cb_add;
    rt::CommandButton* cb_ok;

  private:
    void pick_table();
    void take_input();
    void del();
    void compute();
    std::string read_ranges(std::vector<CountRange>& ranges) const;
    std::string count_ranges(const std::string& table, const std::string& column,
                             const std::vector<CountRange>& ranges) const;
    void show(const std::string& table, const std::string& column);

    int a = 0;
    int km = 0;
    std::string k_l1, k_l2;
    int resp = 0;
    std::string m_tbl_nam;
};

}  // namespace telva_win
