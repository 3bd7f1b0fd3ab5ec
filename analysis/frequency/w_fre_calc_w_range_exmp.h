#pragma once
// The two-way frequency window: the rows of an analysis table counted for
// every pair of a class range of one column and one of a second column,
// shown as the crosstab dw_fre_calc.

#include <string>
#include <vector>

#include "analysis/frequency/freq_common.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_fre_calc_w_range_exmp : public rt::Window {
  public:
    w_fre_calc_w_range_exmp();

    rt::CommandButton* cb_prnt;
    rt::DropDownListBox* ddlb_yr;
    rt::CheckBox* cbx_1;
    rt::DataWindow* dw_1;
    rt::CommandButton* cb_del;
    rt::SingleLineEdit* sle_2;
    rt::SingleLineEdit* sle_1;
    rt::CommandButton* cb_ok;
    rt::ListBox* lb_rng_fld2;
    rt::StaticText* st_4;
    rt::ListBox* lb_rng_fld1;
    rt::StaticText* st_3;
    rt::CommandButton* cb_add;
    rt::CommandButton* cb_prn;
    rt::ListBox* lb_cloumn;
    rt::DropDownListBox* ddlb_1;

  private:
    void pick_table();
    void take_input();
    void pick_column();
    void del();
    void compute();
    static std::string read_ranges(rt::ListBox* lb, std::vector<CountRange>& out);
    std::string count_pairs_into(const std::string& table, const std::string& first,
                                 const std::string& second, const std::vector<CountRange>& r1,
                                 const std::vector<CountRange>& r2) const;
    void show(const std::string& table, const std::string& first, const std::string& second,
              bool saved);
    void reset();
    void clear_input();

    int16_t i = 0;
    int16_t flag = 0;
    int km = 0;
    std::string k_l1, k_l2;
    std::string fld[2];
    std::string m_tbl_nam;
};

}  // namespace telva_win
